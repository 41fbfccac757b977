/*
 * Receives the broker adapter's callbacks and turns them into command objects for the unit's
 * command sink, so that the work itself is done when the commands are taken. The login answer is
 * the exception and goes straight to the login intake. What the broker reports unasked, such as
 * order and trade returns, a lost connection or a new day, is queued at the back and keeps its
 * order of arrival. Query answers mostly pass through queueAnswer, which puts them in front unless
 * a change of trading day has to run first.
 */
#include "localctp/localunit/LOCUnitBrokerReceiver.h"

#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCTradeCommandExit.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnErrOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrder.h"
#include "localctp/localunit/LOCTradeCommandOnRtnOrderCancel.h"
#include "localctp/localunit/LOCTradeCommandOnRtnPosition.h"
#include "localctp/localunit/LOCTradeCommandOnRtnTrade.h"
#include "localctp/localunit/LOCTradeCommandOnTradingDay.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentCommissionRate.h"
#include "localctp/localunit/LOCTradeCommandRspQryInstrumentMarginRate.h"
#include "localctp/localunit/LOCTradeCommandRspQryInvestorPosition.h"
#include "localctp/localunit/LOCTradeCommandRspQryOrder.h"
#include "localctp/localunit/LOCTradeCommandRspQrySettlementInfo.h"
#include "localctp/localunit/LOCTradeCommandRspQryTradingAccount.h"
#include "localctp/localunit/LOCTradeCommandRspSettlementInfoConfirm.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "localctp/localunit/LOCUnitCommandSink.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginIntake.h"

#include <easylogging++.h>

namespace {

// The text must hold %1 to %8 in the order status, instrument, direction, offset, price, volume,
// remaining volume, order key, as each later arg fills the lowest marker left. Direction and
// offset are logged as their enum numbers, and the 'g' format writes a price of 3500.0 as 3500.
QString orderLine(const char *text, const LOCOrderModel &order)
{
    return QString(text)
        .arg(order.statusMessage, order.instrumentId)
        .arg(int(order.direction))
        .arg(int(order.offset))
        .arg(order.limitPrice, 0, 'g')
        .arg(order.volume)
        .arg(order.volumeRemaining)
        .arg(order.orderKey);
}

} // namespace

LOCUnitBrokerReceiver::LOCUnitBrokerReceiver(const Parts &parts)
    : parts(parts)
{
}

// Gate for answers that are of use only to a running unit. Callers ask before they make the
// command, so on false there is nothing to free. The state is read once and may have changed by
// the time the command is taken.
bool LOCUnitBrokerReceiver::answerAwaited(const char *idleText) const
{
    if (parts.lifecycle.running())
        return true;
    LOG(DEBUG) << QString(idleText);
    return false;
}

void LOCUnitBrokerReceiver::onRspUserLogin(LOCCTPObjectBase *, int sessionId, int frontId, int maxOrderRef,
                                           LOCLoginAccountInfo info, int errorId)
{
    // Handled within the callback, with no command queued. A failed login comes this way too, told
    // apart by errorId. The info is moved on, so it must not be read here afterwards.
    parts.login.take(sessionId, frontId, maxOrderRef, std::move(info), errorId);
}

void LOCUnitBrokerReceiver::onFrontDisconnected(LOCCTPObjectBase *, int)
{
    // The state is set before the exit command is queued, so the unit is already marked as
    // disconnecting when the command can first be taken. At the back of the queue, the exit lets
    // the returns that came before it go first.
    parts.lifecycle.setUnitState(LOCUnitLifecycle::UnitState_Disconnecting);
    parts.commands.pushCommand(new LOCTradeCommandExit, false);
}

void LOCUnitBrokerReceiver::onRspSettlementInfoConfirm(LOCCTPObjectBase *, LOCSettlementInfoConfirm confirm,
                                                       int errorId, QString errorMsg)
{
    if (!answerAwaited("在非运行期间收到核算单确认的返回消息"))
        return;
    auto *command = new LOCTradeCommandRspSettlementInfoConfirm;
    command->settlementInfoConfirm = confirm;
    // A refused confirmation is queued just like an accepted one; errorId and errorMsg travel
    // along to tell them apart.
    queueAnswer(command, errorId, errorMsg);
}

void LOCUnitBrokerReceiver::onRspQrySettlementInfo(LOCCTPObjectBase *, LOCSettlementInfo info, int errorId,
                                                   QString errorMsg)
{
    if (!answerAwaited("在非运行期间收到核算单确认的返回消息"))
        return;
    auto *command = new LOCTradeCommandRspQrySettlementInfo;
    // The command runs after this callback has returned, so it has to carry the statement itself.
    command->settlementInfo = info;
    queueAnswer(command, errorId, errorMsg);
}

void LOCUnitBrokerReceiver::onRspQryTradingAccount(LOCCTPObjectBase *, LOCTradingAccountModel tradingAccount,
                                                   int errorId, QString errorMsg)
{
    if (!answerAwaited("在非运行期间收到查询账户的返回消息"))
        return;
    auto *command = new LOCTradeCommandRspQryTradingAccount;
    command->tradingAccount = tradingAccount;
    queueAnswer(command, errorId, errorMsg);
}

void LOCUnitBrokerReceiver::onRspQryInvestorPosition(LOCCTPObjectBase *, LOCAccountBook::MergedPositions positions,
                                                     int errorId, QString errorMsg)
{
    // Queued in whatever state the unit is. The account book takes a query's answer on the
    // adapter's thread before the unit's thread announces it, so the command carries positions in
    // the book's own merged type.
    auto *command = new LOCTradeCommandRspQryInvestorPosition;
    command->positions = positions;
    queueAnswer(command, errorId, errorMsg);
}

void LOCUnitBrokerReceiver::onRspQryInstrumentMarginRate(LOCCTPObjectBase *, LOCInstrumentMarginRateModel marginRate,
                                                         int errorId, QString errorMsg)
{
    if (!answerAwaited("在非运行期间收到查询保证金率的返回消息"))
        return;
    auto *command = new LOCTradeCommandRspQryInstrumentMarginRate;
    command->marginRate = marginRate;
    queueAnswer(command, errorId, errorMsg);
}

void LOCUnitBrokerReceiver::OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *,
                                                             LOCInstrumentCommissionRateModel commissionRate,
                                                             int errorId, QString errorMsg)
{
    if (!answerAwaited("在非运行期间收到查询手续费率的返回消息"))
        return;
    auto *command = new LOCTradeCommandRspQryInstrumentCommissionRate;
    command->commissionRate = commissionRate;
    queueAnswer(command, errorId, errorMsg);
}

void LOCUnitBrokerReceiver::onRtnErrOrder(LOCCTPObjectBase *, const LOCOrderModel order, LOCRtnErrOrderType errType,
                                          int errorId, QString errorMsg)
{
    // Logged on arrival, before queueing, so the log shows when the adapter reported the order
    // however long the command waits.
    LOG(INFO) << orderLine("收到onRtnErrOrder，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7, ID:%8",
                           order);
    auto *command = new LOCTradeCommandOnRtnErrOrder;
    command->order = order;
    command->errType = errType;
    // The error fields are set here and not through queueAnswer, because this is a return: it
    // answers no request id and must not overtake earlier returns of the same order.
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::onRtnOrderCancel(LOCCTPObjectBase *, const LOCOrderModel order)
{
    LOG(INFO) << orderLine(
        "收到onRtnOrderCancel，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7 , ID:%8", order);
    // Carries neither an error nor a change type; the command's class alone sets a cancellation
    // apart from an ordinary order return.
    auto *command = new LOCTradeCommandOnRtnOrderCancel;
    command->order = order;
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::onRtnOrder(LOCCTPObjectBase *, const LOCOrderModel order,
                                       LOCOrderModelChangeType changeType)
{
    LOG(INFO) << orderLine("收到onRtnOrder，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7, ID:%8",
                           order);
    auto *command = new LOCTradeCommandOnRtnOrder;
    command->order = order;
    // The adapter has already decided what kind of change this is, so the receiver passes the
    // decision on and needs no record of earlier orders.
    command->changeType = changeType;
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::onRtnPosition(LOCCTPObjectBase *, const LOCInvestorPositionModel position,
                                          LOCPositionModelChangeType changeType)
{
    LOG(INFO) << QString("收到onRtnPosition，合约:%1, 方向:%2, 总持仓:%3")
                     .arg(position.instrumentId)
                     .arg(int(position.direction))
                     .arg(position.position);
    // Waits its turn at the back: put in front, it could overtake an earlier return for the same
    // position, whose older figures would then be applied last.
    auto *command = new LOCTradeCommandOnRtnPosition;
    command->position = position;
    command->changeType = changeType;
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel trade)
{
    LOG(INFO) << QString("收到onRtnTrade，合约:%1, 方向:%2, 开平:%3, 价格:%4, 数量:%5")
                     .arg(trade.instrumentId)
                     .arg(int(trade.direction))
                     .arg(int(trade.offset))
                     .arg(trade.price, 0, 'g')
                     .arg(trade.volume);
    // Shares the back of the queue with the order returns, so a trade and the order return before
    // it are queued in the sequence the adapter delivered them.
    auto *command = new LOCTradeCommandOnRtnTrade;
    command->trade = trade;
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::onRtnErrCancel(LOCCTPObjectBase *, const LOCOrderModel order, LOCRtnErrOrderType errType,
                                           int errorId, QString errorMsg)
{
    LOG(INFO) << orderLine("收到onRtnErrCancel，状态: %1, 合约:%2, 方向:%3, 开平:%4, 价格:%5, 数量:%6, 未成交数量:%7, ID:%8",
                           order);
    // Same fields as in onRtnErrOrder but a command class of its own, so a refused cancellation is
    // not taken for a refused order.
    auto *command = new LOCTradeCommandOnRtnErrCancel;
    command->order = order;
    command->errType = errType;
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::onTradingDayChanged(LOCCTPObjectBase *, QString tradingDay)
{
    auto *command = new LOCTradeCommandOnTradingDay;
    command->tradingDay = tradingDay;
    // The keeper hears of the day before the command is queued. The other way round, another
    // thread could take the command before the keeper knew the day, and queueAnswer relies on the
    // keeper to place the answers that follow.
    parts.dayKeeper.adapterDay(AccountLedger::dayNumber(tradingDay));
    // Behind the returns before it and ahead of those after it, which are of
    // the new day.
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::marketDayMoved(const QString &tradingDay)
{
    // In any state: a unit still logging in takes it once it runs (and
    // reads the manager's latest day then too); one whose cycle ended frees
    // it.
    auto *command = new LOCTradeCommandOnTradingDay;
    command->tradingDay = tradingDay;
    // Sets this command apart from the one onTradingDayChanged queues, which leaves the flag
    // alone. The keeper is not told here, as adapterDay is for a day the adapter itself has met.
    command->prompted = true;
    parts.commands.pushCommand(command, false);
}

void LOCUnitBrokerReceiver::onRspQryOrder(LOCCTPObjectBase *, LOCAccountBook::MergedOrders orders, int errorId,
                                          QString errorMsg)
{
    // Leaves without a log line, unlike the answers that go through answerAwaited.
    if (!parts.lifecycle.running())
        return;
    auto *command = new LOCTradeCommandRspQryOrder;
    command->orders = orders;
    // Filled in here because queueAnswer could put the list in front. With returns R1 and R2
    // waiting, the queue has to become R1, R2, list; with the list first, the older R1 and R2
    // would be applied on top of it.
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    // Behind the returns that came before it: the list is newer than they.
    parts.commands.pushCommand(command, false);
}

// Callers fill in their own payload first and must not touch the command afterwards, since another
// thread may already have taken it. The second argument of pushCommand asks for the front: when
// answerWaitsBehindDay gives true, the negation makes it false and the answer goes to the back;
// otherwise it goes ahead of the waiting returns.
void LOCUnitBrokerReceiver::queueAnswer(LOCTradeCommandRspBase *command, int errorId, const QString &errorMsg)
{
    // Read while the adapter's callback is still running; by the time the command is taken, a
    // different request may be the one being answered.
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    // Answers go to the front, but one of a new day the adapter met first
    // in it (funds, positions) would be taken into yesterday's books, and
    // the day's change would then roll what it brought: it waits behind the
    // change, and behind the returns of the day before.
    parts.commands.pushCommand(command, !parts.dayKeeper.answerWaitsBehindDay());
}
