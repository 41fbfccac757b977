#pragma once

#include <vector>

// A conditional order fires, the trade engine takes its request, and the
// account's link drops before the broker said a word of it; the next login's
// list does not hold it. The days, as the engine is told them, are 0 (none
// yet), 1 (the firing's day) or 2 (the next trading day). Only the broker's
// day dates the firing and the list: the market server may have no day yet,
// or (an overseas account) be a day ahead of the broker.
struct FiringDayCase
{
    const char *name;
    // The market server's and the broker's day when the order fires.
    int marketDay;
    int brokerDay;
    // The broker's day of the next login, whose list settles the firing.
    int listDay;
    // The request never reached the broker (its day's list lacks it), so the
    // order works again and fires anew; else it may have traded and stays
    // triggered.
    bool firesAgain;
};

inline std::vector<FiringDayCase> firingDayCases()
{
    return {
        {"one day everywhere", 1, 1, 1, true},
        {"the market without a day yet", 0, 1, 1, true},
        {"the market a day ahead of an overseas broker", 2, 1, 2, false},
        {"the broker's day not known at the firing", 1, 0, 1, true},
        {"the next trading day's list", 1, 1, 2, false},
    };
}
