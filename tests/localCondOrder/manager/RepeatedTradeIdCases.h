#pragma once

#include <vector>

// Fills across two trading days whose trade ids repeat, as exchanges number
// fills afresh every day. Each case begins with a DCE buy of m2405 on
// 20240103, answered live; the account's link is lost at the close, and the
// next login brings another DCE buy with the same trade id.
struct RepeatedTradeIdCase
{
    const char *name;
    const char *instrument;
    const char *tradingDay;
    // In the login's list of fills rather than live after the login.
    bool inLoginList;
    // A fill not answered before (else the first day's fill listed again).
    bool isNew;
};

inline std::vector<RepeatedTradeIdCase> repeatedTradeIdCases()
{
    return {
        {"p2405 in the next night session, live", "p2405", "20240104", false, true},
        {"p2405 in the next night session, in the login's list", "p2405", "20240104", true, true},
        {"m2405 again the next day, in the login's list", "m2405", "20240104", true, true},
        {"the day's own fill listed again", "m2405", "20240103", true, false},
    };
}
