#pragma once

#include "localctp/localunit/LOCUnitOutside.h"
#include "model/LOCInvestorPositionModel.h"

#include <QString>

class LOCAccountBook;
class LOCTradeCommandBase;
class LOCUnitAnnouncer;
class LOCUnitFollowUps;
class LOCUnitLedger;
class LOCUnitLifecycle;
class LOCUnitLoginTexts;
class LOCValuationNews;

// The broker's returns as a trading unit's thread announces them: an
// order's report, its cancellation, a refused order or cancel, a fill, a
// position's change, each as the account's book took it (the adapter
// applied it there as it came); the valuation follows, and the funds and
// the position's figures are asked again where they moved.
//
// Threads: the unit's thread.
class LOCUnitReturns
{
public:
    // What a return is announced with: the book that took it (and its
    // ledger, which knows the fills told), the valuation that follows, who
    // tells (announcer, with the account's name for the user's log) and
    // what follows (followUps).
    struct Parts
    {
        const LOCUnitLifecycle &lifecycle;
        const LOCUnitLoginTexts &texts;
        const LOCAccountBook &book;
        const LOCUnitLedger &ledger;
        LOCValuationNews &valuation;
        const LOCUnitAnnouncer &announcer;
        // The user's log view.
        const LOCUnitOutside::UserLog &userLog;
        LOCUnitFollowUps &followUps;
    };

    explicit LOCUnitReturns(const Parts &parts);

    // Applies and frees the command when it is a return; false leaves it
    // to the caller.
    bool dispatch(LOCTradeCommandBase *command);

private:
    bool processOnRtnErrOrder(LOCTradeCommandBase *command);
    bool processOnRtnOrderCancel(LOCTradeCommandBase *command);
    bool processOnRtnOrder(LOCTradeCommandBase *command);
    bool processOnRtnPosition(LOCTradeCommandBase *command);
    bool processOnRtnTrade(LOCTradeCommandBase *command);
    bool processOnRtnErrCancel(LOCTradeCommandBase *command);
    LOCInvestorPositionModel heldPosition(const LOCInvestorPositionModel &moved) const;

    const Parts parts;
};
