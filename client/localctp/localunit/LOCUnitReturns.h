#pragma once

#include "model/LOCInvestorPositionModel.h"

#include <QString>

class LOCTradeCommandBase;
class LOCTradeProcessUnit;

// The broker's returns as a trading unit's thread applies them to the
// account's book: an order's report, its cancellation, a refused order or
// cancel, a fill, a position's change; each announced as the book took it,
// and the funds and the position's figures asked again where they moved.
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
    // What a position return does: a key new to the book (queried again
    // for its margin), one the book holds (queried unless a query waits
    // already), one the book loses.
    void addReturnedPosition(const LOCInvestorPositionModel &position);
    void mergeReturnedPosition(const LOCInvestorPositionModel &position, int index);
    void removePositionAt(int index);
    void revalueOptionPosition(const QString &instrumentId);

    LOCTradeProcessUnit &unit;
};
