#include "localctp/localunit/LOCUnitRequestsInFlight.h"

#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCUnitRequestSender.h"

namespace {

QString pendingInstrumentOf(const LOCTradeCommandBase *query)
{
    switch (query->commandType) {
    case LOCTradeCommandType_ReqQryInstrumentMarginRate:
        return static_cast<const LOCTradeCommandReqQryInstrumentMarginRate *>(query)->instrumentId;
    case LOCTradeCommandType_ReqQryInstrumentCommissionRate:
        return static_cast<const LOCTradeCommandReqQryInstrumentCommissionRate *>(query)->instrumentId;
    default:
        return QString();
    }
}

} // namespace

void LOCUnitRequestsInFlight::completeCommand(LOCTradeCommandBase *command, int result)
{
    if (result != LOCTradeCommandResult_Success)
        command->result = result;
    // A command the unit made for itself (a funds query per fill, a position
    // query per position return) is freed at once: the unit's thread runs no
    // event loop, so a deferred delete would wait for the thread's end.
    if (command->callbackWrapper)
        command->callbackWrapper->complete();
    else
        delete command;
}

void LOCUnitRequestsInFlight::setPending(Slot which, LOCTradeCommandBase *command)
{
    LOCTradeCommandBase *&slot = slotOf(which);
    // A replaced request will never be matched: its requester learns that
    // now instead of never.
    if (LOCTradeCommandBase *replaced = slot)
        completeCommand(replaced, LOCTradeCommandResult_UnitNotRunning);
    slot = command;
}

LOCTradeCommandBase *LOCUnitRequestsInFlight::takePending(Slot which, int requestType,
                                                         const LOCTradeCommandBase &answer,
                                                         const QString &instrumentId)
{
    LOCTradeCommandBase *&slot = slotOf(which);
    LOCTradeCommandBase *pending = slot;
    if (!pending || pending->commandType != requestType)
        return nullptr;
    if (pending->requestId != 0 && answer.requestId != 0) {
        if (pending->requestId != answer.requestId)
            return nullptr;
    } else if (!instrumentId.isEmpty()
               && LOCUnitRequestSender::withoutExchange(instrumentId)
                      != LOCUnitRequestSender::withoutExchange(pendingInstrumentOf(pending))) {
        // Without ids: an answer without an instrument (an error answer)
        // goes to the request of its type; one with an instrument only to
        // the request of that instrument.
        return nullptr;
    }
    slot = nullptr;
    return pending;
}

bool LOCUnitRequestsInFlight::giveUpOwnQuery(int requestType, int requestId)
{
    LOCTradeCommandBase *pending = currentQuery;
    if (!pending || pending->callbackWrapper || pending->commandType != requestType || pending->requestId != requestId)
        return false;
    currentQuery = nullptr;
    completeCommand(pending, LOCTradeCommandResult_Success);
    return true;
}

void LOCUnitRequestsInFlight::clear()
{
    for (LOCTradeCommandBase **slot : {&currentQuery, &pendingConfirm}) {
        if (LOCTradeCommandBase *pending = *slot) {
            *slot = nullptr;
            completeCommand(pending, LOCTradeCommandResult_UnitNotRunning);
        }
    }
}
