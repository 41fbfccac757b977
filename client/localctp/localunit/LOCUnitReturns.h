#pragma once

#include "model/LOCInvestorPositionModel.h"

#include <QString>

class LOCTradeCommandBase;
class LOCTradeProcessUnit;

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
    explicit LOCUnitReturns(LOCTradeProcessUnit &unit);

    // Applies and frees the command when it is a return; false leaves it
    // to the caller.
    bool dispatch(LOCTradeCommandBase *command);
    // Asks for the position's figures (margin, the broker's split of the
    // lots) unless a query for it waits already.
    void queryPositionOf(const QString &instrumentId);

private:
    bool processOnRtnErrOrder(LOCTradeCommandBase *command);
    bool processOnRtnOrderCancel(LOCTradeCommandBase *command);
    bool processOnRtnOrder(LOCTradeCommandBase *command);
    bool processOnRtnPosition(LOCTradeCommandBase *command);
    bool processOnRtnTrade(LOCTradeCommandBase *command);
    bool processOnRtnErrCancel(LOCTradeCommandBase *command);
    LOCInvestorPositionModel heldPosition(const LOCInvestorPositionModel &moved) const;
    void revalueOptionPosition(const QString &instrumentId);

    LOCTradeProcessUnit &unit;
};
