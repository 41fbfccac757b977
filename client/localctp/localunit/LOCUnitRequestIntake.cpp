/*
 * Takes requests from callers, checks whether the unit can accept them, and turns each into a
 * command for the unit's thread. The path is the same throughout: check the state, build the
 * command, attach the callback, then queue it through queueRequest(). Orders and cancels must also
 * pass the settlement confirmation check. A refusal from these checks reports its result through
 * the callback and returns false before a command is made. A true return means the request was
 * accepted, not that the broker has answered; the outcome comes through the callback.
 */
#include "localctp/localunit/LOCUnitRequestIntake.h"

#include "localctp/localunit/LOCTradeCommandReqOrderAction.h"
#include "localctp/localunit/LOCTradeCommandReqOrderInsert.h"
#include "localctp/localunit/LOCTradeCommandReqQryDayOrMonthSettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandReqQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandReqSettlementInfoConfirm.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCUnitCommandSink.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"
#include "localctp/localunit/LOCUnitRequestSender.h"
#include "localctp/localunit/LOCUnitStatement.h"

#include <easylogging++.h>

namespace {

// Command is named explicitly because no command object exists yet: the type alone tells the
// wrapper which request is being refused. It returns false so that callers can refuse and return
// in one statement.
template <class Command>
bool refuse(int result, const LOCTradeCommandCallback &callback)
{
    LOCCallbackWrapper::refuse<Command>(result, callback);
    return false;
}

// A request is taken only while the unit runs; otherwise it is refused at
// once with -1.
template <class Command>
bool acceptedInState(int state, const char *stateText, const LOCTradeCommandCallback &callback)
{
    if (state == LOCUnitLifecycle::UnitState_Running)
        return true;
    // The text must contain %1, which takes the state's number. The same text serves
    // queueRequest() later, so both refusals read alike.
    LOG(ERROR) << QString(stateText).arg(state);
    return refuse<Command>(LOCTradeCommandResult_UnitNotRunning, callback);
}

} // namespace

LOCUnitRequestIntake::LOCUnitRequestIntake(const Parts &parts)
    : parts(parts)
{
}

// The callback must be attached before this call: afterwards the command may already have been
// carried out or be in the hands of the unit's thread, so callers do not touch it again.
bool LOCUnitRequestIntake::queueRequest(LOCTradeCommandBase *command, const char *stateText)
{
    // Tried first, and a command dealt with here must not be queued as well, or it would run
    // twice.
    if (parts.sender.executedAtOnce(command))
        return true;
    // Accepted as the unit ran, but its loop has ended since.
    if (parts.commands.pushCommand(command, false))
        return true;
    // The state is read afresh, as it may differ from the one that let the request in.
    LOG(ERROR) << QString(stateText).arg(parts.lifecycle.unitState());
    return false;
}

// Returns true when the request must be refused. The text needs a %1 for the user id, which is
// empty once the login texts have been cleared.
bool LOCUnitRequestIntake::awaitsConfirmation(const char *text) const
{
    if (!parts.statement.settlementConfirmRequired())
        return false;
    // Read before the log line, never inside it: the logger holds its lock
    // while the line is built.
    const QString user = parts.texts.userId();
    LOG(ERROR) << QString(text).arg(user);
    return true;
}

// There is no confirmation check here: this request is what lifts that block, so it has to pass
// while confirmation is still due.
bool LOCUnitRequestIntake::reqSettlementInfoConfirm(LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法确认核算单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqSettlementInfoConfirm>(parts.lifecycle.unitState(), stateText, callback))
        return false;
    auto *command = new LOCTradeCommandReqSettlementInfoConfirm;
    // The callback is moved only now, after the state check, which still needs it intact to report
    // a refusal.
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

bool LOCUnitRequestIntake::reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge,
                                                    LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法下单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqQryInstrumentMarginRate>(parts.lifecycle.unitState(), stateText, callback))
        return false;
    // Like the other queries, this one is allowed while a settlement confirmation is outstanding;
    // only placing and cancelling orders wait for it.
    auto *command = new LOCTradeCommandReqQryInstrumentMarginRate;
    command->instrumentId = instrumentId;
    command->hedge = hedge;
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

bool LOCUnitRequestIntake::reqQryInstrumentCommissionRate(const QString &instrumentId,
                                                        LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法下单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqQryInstrumentCommissionRate>(parts.lifecycle.unitState(), stateText, callback))
        return false;
    auto *command = new LOCTradeCommandReqQryInstrumentCommissionRate;
    command->instrumentId = instrumentId;
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

bool LOCUnitRequestIntake::reqQryDayOrMonthSettlementInfo(const QString &tradingDay, LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法确认结算单信息，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqQryDayOrMonthSettlementInfo>(parts.lifecycle.unitState(), stateText, callback))
        return false;
    auto *command = new LOCTradeCommandReqQryDayOrMonthSettlementInfo;
    // The day is passed on as given, without a check of its form here.
    command->tradingDay = tradingDay;
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

bool LOCUnitRequestIntake::reqOrderInsert(const QString &instrumentId, LOCTradeDirectionType direction,
                                        LOCTradeOffsetType offset, double price, int volume, int orderRef,
                                        LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge,
                                        LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法下单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqOrderInsert>(parts.lifecycle.unitState(), stateText, callback))
        return false;
    // The state is checked first, so a unit that is stopped and also unconfirmed reports
    // UnitNotRunning. SettlementUnconfirmed therefore tells the caller that the unit runs and only
    // the confirmation is lacking.
    if (awaitsConfirmation("无法下单，当前unit尚需要手动确认核算单。账户为:%1"))
        return refuse<LOCTradeCommandReqOrderInsert>(LOCTradeCommandResult_SettlementUnconfirmed, callback);
    auto *command = new LOCTradeCommandReqOrderInsert;
    command->instrumentId = instrumentId;
    command->direction = direction;
    command->offset = offset;
    command->price = price;
    command->volume = volume;
    command->orderRef = orderRef;
    command->priceType = priceType;
    command->hedge = hedge;
    // All fields are filled before the command leaves this method, since another thread may read
    // it as soon as it is queued.
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}

bool LOCUnitRequestIntake::reqOrderAction(const QString &orderKey, LOCTradeCommandCallback callback)
{
    const char *const stateText = "无法撤单，当前unit的状态为:%1";
    if (!acceptedInState<LOCTradeCommandReqOrderAction>(parts.lifecycle.unitState(), stateText, callback))
        return false;
    // A cancel is held back just like a new order, even for an order that is already in the book.
    if (awaitsConfirmation("无法撤单，当前unit尚需要手动确认核算单。账户为:%1"))
        return refuse<LOCTradeCommandReqOrderAction>(LOCTradeCommandResult_SettlementUnconfirmed, callback);
    auto *command = new LOCTradeCommandReqOrderAction;
    command->orderKey = orderKey;
    {
        // The braces end the reading before the command is queued, so the book is not held while
        // the sender or the unit's thread takes over.
        const LOCAccountBook::Reading books(parts.book);
        for (const LOCOrderModel &order : books->orders) {
            // The caller gives only the order key, so the instrument is looked up in the book. The
            // first match ends the search. If none matches, the request is not refused here: it
            // goes on with instrumentId as the command was constructed.
            if (order.orderKey == orderKey) {
                command->instrumentId = order.instrumentId;
                break;
            }
        }
    }
    LOCCallbackWrapper::attach(command, std::move(callback));
    return queueRequest(command, stateText);
}
