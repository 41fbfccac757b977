/*
 * Each return is matched by its type to a handler, which passes it on to the account's parts, and
 * the command is freed afterwards. The handlers leave the book as it is: they read it for the
 * position or order a return speaks of and hand the news to the valuation, the announcer, the
 * user's log and the follow-ups. The order of these steps matters where one part reads what
 * another has just changed, as with a position that is valued before it is announced. A handler's
 * false means a failure to log, not a command left over.
 */
#include "localctp/localunit/LOCUnitReturns.h"

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrderCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnPosition.h"
#include "localctp/localunit/LOCTradeCommandOnRtnTrade.h"
#include "localctp/localunit/LOCUnitAnnouncer.h"
#include "localctp/localunit/LOCUnitFollowUps.h"
#include "localctp/localunit/LOCUnitLedger.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"
#include "localctp/localunit/LOCValuationNews.h"
#include "model/PriceText.h"
#include "util/LogManagerData.h"

#include <easylogging++.h>

namespace {

// The user log's record of a refused order or cancellation.
QString orderErrorRecord(const char *text, const QString &accountName, const LOCOrderModel &order,
                         const QString &errorMsg)
{
    // A direction other than '0' reads as a sale, and an offset other than '0' and '3' as a plain
    // close, so an unexpected code still gives a complete record.
    const char *side = order.direction == LOCTradeDirectionType('0') ? "买" : "卖";
    const char *offset = order.offset == LOCTradeOffsetType('0')   ? "开仓"
                         : order.offset == LOCTradeOffsetType('3') ? "平今"
                                                                    : "平仓";
    // The text must carry %1 to %7: the five strings fill %1 to %5 in one pass, the volume takes
    // %6 and the message %7. The message goes in last, so a percent sign followed by a digit
    // inside it is not taken for a place to fill.
    return QString(text)
        .arg(accountName, order.instrumentId, QString(side), QString(offset),
             PriceText::of(order.instrumentId, order.limitPrice))
        .arg(order.volume)
        .arg(errorMsg);
}

} // namespace

// Copying the parts copies references, so the objects behind them must outlive this one.
LOCUnitReturns::LOCUnitReturns(const Parts &parts)
    : parts(parts)
{
}

// False comes back only when no entry has the command's type; the command is then untouched and
// still the caller's. A handler that fails changes neither the result nor the ownership: a fill
// that arrives before the unit runs is logged as failed, freed, and reported as dispatched.
bool LOCUnitReturns::dispatch(LOCTradeCommandBase *command)
{
    using Process = bool (LOCUnitReturns::*)(LOCTradeCommandBase *);
    struct Entry
    {
        int type;
        Process operation;
        const char *failureText;
    };
    // Each handler casts the command to its own class without a check, so an entry must pair a
    // type with the handler that casts to that type's class. A new kind of return needs its entry
    // here, otherwise dispatch hands it back.
    static const Entry table[] = {
        {LOCTradeCommandType_OnRtnErrOrder, &LOCUnitReturns::processOnRtnErrOrder, "LOCTradeCommandOnRtnErrOrder处理失败"},
        {LOCTradeCommandType_OnRtnOrderCancel, &LOCUnitReturns::processOnRtnOrderCancel,
         "LOCTradeCommandOnRtnOrderCancel处理失败"},
        {LOCTradeCommandType_OnRtnOrder, &LOCUnitReturns::processOnRtnOrder, "LOCTradeCommandOnRtnOrder处理失败"},
        {LOCTradeCommandType_OnRtnPosition, &LOCUnitReturns::processOnRtnPosition, "LOCTradeCommandOnRtnPosition处理失败"},
        {LOCTradeCommandType_OnRtnTrade, &LOCUnitReturns::processOnRtnTrade, "LOCTradeCommandOnRtnTrade处理失败"},
        {LOCTradeCommandType_OnRtnErrCancel, &LOCUnitReturns::processOnRtnErrCancel,
         "LOCTradeCommandOnRtnErrCancel处理失败"},
    };
    for (const Entry &entry : table) {
        if (entry.type != command->commandType)
            continue;
        if (!(this->*entry.operation)(command))
            LOG(ERROR) << QString(entry.failureText);
        // The handlers work on references into the command, such as its order or position, so it
        // can be freed only once they are done.
        delete command;
        return true;
    }
    return false;
}

// The position as the book holds it now, with the figures the valuation
// gave it since the fill moved it; the fill's own copy when a later fill
// closed it meanwhile.
LOCInvestorPositionModel LOCUnitReturns::heldPosition(const LOCInvestorPositionModel &moved) const
{
    LOCInvestorPositionModel held;
    // The lookup goes by instrument and direction: a long and a short of one instrument are
    // separate positions.
    return parts.book.positionOf(moved.instrumentId, moved.direction, held) ? held : moved;
}

bool LOCUnitReturns::processOnRtnPosition(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnPosition *>(command);
    const LOCInvestorPositionModel &position = rtn->position;
    switch (rtn->changeType) {
    case LOCPositionModelChangeType_New:
    case LOCPositionModelChangeType_Update: {
        const bool added = rtn->changeType == LOCPositionModelChangeType_New;
        // The valuation goes first, so that the copy heldPosition takes from the book below
        // already has the figures this call gave it. The other way round, the announcement would
        // show the position as it was before.
        parts.valuation.positionReturned(position.instrumentId, added);
        // Reported at once: the query that brings the broker's margin waits
        // its turn among the account's queries, a second or more, and the
        // volumes a fill moved must not wait for it.
        parts.announcer.positionsChanged({heldPosition(position)},
                                         added ? POSITION_MODEL_CHANGE_TYPE_ADD : POSITION_MODEL_CHANGE_TYPE_UPDATE);
        parts.followUps.queryPositionOf(position.instrumentId);
        return true;
    }
    // The command's own copy is announced here, since the book is not expected to hold the
    // position any more, and no figures are asked for it.
    case LOCPositionModelChangeType_Remove:
        parts.valuation.positionRemoved();
        parts.announcer.positionsChanged({position}, POSITION_MODEL_CHANGE_TYPE_DELETE);
        return true;
    // Other change types count as handled: nothing is announced and dispatch logs no failure.
    default:
        return true;
    }
}

bool LOCUnitReturns::processOnRtnOrder(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnOrder *>(command);
    parts.followUps.noteMoneyMoved();
    // Only a new order is announced as an addition. A resumed one is announced as an update like
    // the rest, and is then handed to the follow-ups as well.
    parts.announcer.orderUpdated(rtn->order, rtn->changeType == LOCOrderModelChangeType_New
                                                 ? ORDER_MODEL_CHANGE_TYPE_ADD
                                                 : ORDER_MODEL_CHANGE_TYPE_UPDATE);
    if (rtn->changeType == LOCOrderModelChangeType_Resumed)
        parts.followUps.ordersResumed({rtn->order});
    return true;
}

bool LOCUnitReturns::processOnRtnTrade(LOCTradeCommandBase *command)
{
    const LOCTradeModel &trade = static_cast<LOCTradeCommandOnRtnTrade *>(command)->trade;
    // The book holds the fill; whether it was told to the account before
    // (a login's list, a replay) is the ledger's.
    if (!parts.ledger->takeFill(trade)) {
        // A fill told before ends here with true, so dispatch does not log a second error for it.
        LOG(ERROR) << QString("在tradeMap中已经存在tradeID为%1的成交记录").arg(trade.tradeIdOfFill);
        return true;
    }
    // Announced before the unit's state is checked: the ledger has just taken the fill, so a
    // second arrival would be dropped as known and the fill would go untold.
    parts.announcer.fill(trade);
    if (!parts.lifecycle.running()) {
        LOG(ERROR) << QString("收到了未登录成功的成交数据，退出本次处理:%1").arg(parts.lifecycle.unitState());
        return false;
    }
    parts.followUps.noteMoneyMoved();
    return true;
}

bool LOCUnitReturns::processOnRtnErrOrder(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnErrOrder *>(command);
    // Outside the running state a refusal reaches neither the user's log nor the announcer.
    if (!parts.lifecycle.running()) {
        LOG(DEBUG) << QString("在非登录状态接收到了报单错误:%1").arg(parts.lifecycle.unitState());
        return false;
    }
    const QString accountName = parts.texts.accountName();
    const LOCOrderModel &order = rtn->order;
    const QString record = orderErrorRecord("账号%1的下单发生错误(CTP报单)。%2 %3 %4 %5 %6。%7", accountName, order,
                                            rtn->errorMsg);
    // All three kinds write the same record but part afterwards. An order refused by the exchange
    // counts as a movement of money and has its own announcement; the other two are announced as
    // errors with their kind and leave the funds alone.
    switch (rtn->errType) {
    case LOCRtnErrOrderType_RtnOrder:
        // Refused by the exchange, as the book took it.
        parts.userLog(LogLevelError, record);
        parts.followUps.noteMoneyMoved();
        parts.announcer.orderRefusedByExchange(rtn->errorId, rtn->errorMsg, order);
        break;
    case LOCRtnErrOrderType_RspOrderInsert:
    case LOCRtnErrOrderType_ErrRtnOrderInsert:
        parts.userLog(LogLevelError, record);
        parts.announcer.orderError(rtn->errType, rtn->errorId, rtn->errorMsg, order);
        break;
    default:
        break;
    }
    return true;
}

bool LOCUnitReturns::processOnRtnOrderCancel(LOCTradeCommandBase *command)
{
    // Cancelled, as the book took it.
    const LOCOrderModel &order = static_cast<LOCTradeCommandOnRtnOrderCancel *>(command)->order;
    parts.followUps.noteMoneyMoved();
    parts.announcer.orderCancelled(order);
    return true;
}

bool LOCUnitReturns::processOnRtnErrCancel(LOCTradeCommandBase *command)
{
    const auto *rtn = static_cast<LOCTradeCommandOnRtnErrCancel *>(command);
    // The follow-ups hear of the refusal before the order is looked up, so they learn of it even
    // when the book does not know the order and the handler stops below.
    parts.followUps.followCancelRefusal(rtn->errorId, rtn->errorMsg);
    if (!parts.book.hasOrder(rtn->order.orderKey)) {
        LOG(ERROR) << QString("无法找到取消操作失败的挂单数据:%1").arg(rtn->order.orderKey);
        return false;
    }
    const QString accountName = parts.texts.accountName();
    parts.userLog(
        LogLevelError,
        orderErrorRecord("账号%1的撤单发生错误(CTP报单)。%2 %3 %4 %5 %6。%7", accountName, rtn->order, rtn->errorMsg));
    parts.announcer.orderError(rtn->errType, rtn->errorId, rtn->errorMsg, rtn->order);
    return true;
}
