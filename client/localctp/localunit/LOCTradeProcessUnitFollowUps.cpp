// What follows an event of the account at LOCTradeProcessUnit, each in one
// place: a new trading day (the one "day changed" event, the broker's figures
// of the day, the statement judged again), a cancel the broker answered
// "order not found" (the order list asked for, the orders it no longer
// knows ended), and funds or positions the adapter could not take (asked
// again at a growing pause, said once when it starts and once when it ends).
// The unit's thread, or whoever holds its turn.
#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCTradeCommandRspQryOrder.h"
#include "util/LogManager.h"

#include <easylogging++.h>

#include <QSet>

#include <memory>

namespace {

// The broker's answer to a cancel of an order it does not hold (CTP's
// ErrorID 25 "撤单找不到相应报单").
constexpr int kCancelOrderNotFound = 25;

const char *figureName(LOCStaleFigures::Figure figure)
{
    return figure == LOCStaleFigures::Funds ? "资金" : "持仓";
}

} // namespace

void LOCTradeProcessUnit::dayChanged(const QString &tradingDay, const QStringList &instruments,
                                     const LOCNewDayBook &rolled)
{
    positionsDirty = true;
    QString accountName;
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        accountName = accountModel.accountName;
    }
    const QString text =
        QString("账号%1进入新的交易日%2：昨日的报单和成交移出当日列表，今仓转为昨仓").arg(accountName, tradingDay);
    LogManager::instance()->addLog(LogLevelWarning, text);
    LOG(WARNING) << text;
    if (signalsAllowed())
        emit manager->signalLOCTraderTradingDayChanged(tradeID, tradingDay, rolled);
    judgeStatementAgain(AccountLedger::dayNumber(tradingDay));
    // The broker's figures of the new day: funds, and each position's margin
    // and its own split of the lots.
    noteMoneyMoved();
    for (const QString &instrumentId : instruments)
        queryPositionOf(instrumentId);
}

void LOCTradeProcessUnit::judgeStatementAgain(int tradingDay)
{
    // The confirmation held is of the day before: the new day's statement
    // awaits its own, as at a login of the day, and orders wait for it.
    const bool required = settlementConfirmRequiredFor(ctpObjectType, settlementInfoConfirm, settlementContent,
                                                       tradingDay);
    if (!required)
        return;
    settlementConfirmRequired = true;
    LOG(WARNING) << QString("账户%1进入新的交易日%2，核算单需要重新确认").arg(tradeID).arg(tradingDay);
    if (queryLane.markStatement(LOCQuerySchedule::nowUs()))
        LOG(DEBUG) << QString("开始添加新交易日的核算单查询命令");
    manager->notifySettlementInfoConfirmInit(tradeID, settlementInfoConfirm, true);
}

void LOCTradeProcessUnit::followCancelRefusal(int errorId, const QString &errorMsg)
{
    if (errorId != kCancelOrderNotFound)
        return;
    // The broker no longer holds the order: its day may have ended it, or
    // its end never reached the book. Its order list tells.
    LOG(INFO) << QString("撤单被拒绝(%1)，查询账户%2的报单列表").arg(errorMsg, tradeID);
    queryLane.markOrders(LOCQuerySchedule::nowUs());
    noteMoneyMoved();
}

LOCRequestOutcome LOCTradeProcessUnit::processReqQryOrder(LOCTradeCommandBase *command)
{
    return sendQuery(command, "无法查询报单，当前状态为:%1", "查询报单错误", "开始执行reqQryOrder命令", false,
                     [](LOCCTPObjectBase &adapter) { return adapter.reqQryOrder(QString()); });
}

void LOCTradeProcessUnit::onRspQryOrder(LOCCTPObjectBase *, QList<LOCOrderModel> orders, int errorId,
                                        QString errorMsg)
{
    if (unitState != UnitState_Running)
        return;
    auto *command = new LOCTradeCommandRspQryOrder;
    command->orders = orders;
    command->requestId = LOCRequestIds::answering();
    command->errorId = errorId;
    command->errorMsg = errorMsg;
    // Behind the returns that came before it: the list is newer than they.
    pushCommand(command, false);
}

bool LOCTradeProcessUnit::processOnRspQryOrder(LOCTradeCommandBase *command)
{
    auto *answer = static_cast<LOCTradeCommandRspQryOrder *>(command);
    if (answer->errorId == LOCTraderCallbackBase::AnswerNotTaken)
        queryLane.notTaken(LOCTradeCommandType_ReqQryOrder, answer->requestId, LOCQuerySchedule::nowUs());
    else
        queryAnswered(LOCTradeCommandType_ReqQryOrder, answer->requestId, answer->errorId != 0);
    if (answer->errorId == 0 && unitState == UnitState_Running) {
        for (LOCOrderModel order : answer->orders) {
            order.status = LOCAccountBook::derivedOrderStatus(order);
            LOCOrderModel booked;
            const LOCAccountBook::OrderReport report = book.takeOrderReport(
                order, LOCAccountBook::Report_AddUnknown | LOCAccountBook::Report_TakePrice, &booked);
            if (report == LOCAccountBook::OrderReport_Updated || report == LOCAccountBook::OrderReport_Added)
                manager->notifyTraderOrderUpdate(tradeID, booked,
                                                 report == LOCAccountBook::OrderReport_Added
                                                     ? ORDER_MODEL_CHANGE_TYPE_ADD
                                                     : ORDER_MODEL_CHANGE_TYPE_UPDATE);
        }
        endOrdersTheBrokerLacks(answer->orders);
    }
    // Only the unit asks for the order list: no requester waits for it.
    if (LOCTradeCommandBase *request =
            takePending(m_currentProcessQueryCommand, LOCTradeCommandType_ReqQryOrder, *answer, QString()))
        completeCommand(request, LOCTradeCommandResult_Success);
    delete answer;
    return true;
}

void LOCTradeProcessUnit::endOrdersTheBrokerLacks(const QList<LOCOrderModel> &listed)
{
    QSet<QString> known;
    for (const LOCOrderModel &order : listed)
        known.insert(order.orderKey);
    QList<LOCOrderModel> ended;
    for (LOCOrderModel order : book.ordersCopy()) {
        if (!isWorking(order.status) || known.contains(order.orderKey))
            continue;
        // The broker lists every order of its day: one it lacks works no
        // more (its day ended it), whatever the book last heard.
        order.status = LOCTradeOrderStatusType_Canceled;
        order.statusMessage = QString("柜台的报单列表中已无此报单");
        LOCOrderModel merged;
        if (book.takeOrderReport(order, LOCAccountBook::Report_KnownOnly, &merged) == LOCAccountBook::OrderReport_Updated)
            ended.append(merged);
    }
    for (const LOCOrderModel &order : ended) {
        LOG(WARNING) << QString("账户%1的报单%2已不在柜台的报单列表中，按已撤单处理").arg(tradeID, order.orderKey);
        if (signalsAllowed())
            emit manager->signalLOCTraderOrderAction(tradeID, order);
    }
    if (!ended.isEmpty())
        noteMoneyMoved();
}

void LOCTradeProcessUnit::figuresNotTaken(LOCStaleFigures::Figure figure)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!staleFigures.notTaken(figure, now))
        return;
    LOG(ERROR) << QString("账户%1的%2应答不是账户当日的，%2自%3起不是最新，以递增的间隔重新查询")
                      .arg(tradeID, figureName(figure), now.toString("hh:mm:ss"));
    if (signalsAllowed())
        emit manager->signalLOCTraderFiguresNotCurrent(tradeID, figure == LOCStaleFigures::Funds, now);
}

void LOCTradeProcessUnit::figuresTaken(LOCStaleFigures::Figure figure)
{
    QDateTime since;
    if (!staleFigures.taken(figure, &since))
        return;
    LOG(ERROR) << QString("账户%1的%2已是最新（自%3起曾不是最新）")
                      .arg(tradeID, figureName(figure), since.toString("hh:mm:ss"));
    if (signalsAllowed())
        emit manager->signalLOCTraderFiguresNotCurrent(tradeID, figure == LOCStaleFigures::Funds, QDateTime());
}
