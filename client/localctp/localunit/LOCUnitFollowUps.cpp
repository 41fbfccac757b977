#include "localctp/localunit/LOCUnitFollowUps.h"

#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "localctp/localunit/LOCUnitAnnouncer.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"
#include "localctp/localunit/LOCUnitQueryLane.h"
#include "localctp/localunit/LOCUnitStatementKeeper.h"
#include "localctp/localunit/LOCValuationNews.h"
#include "model/AccountLedger.h"
#include "model/LOCRtnErrOrderType.h"
#include "model/PriceText.h"
#include "util/LogManagerData.h"

#include <easylogging++.h>

namespace {

const char *figureName(LOCStaleFigures::Figure figure)
{
    return figure == LOCStaleFigures::Funds ? "资金" : "持仓";
}

// An order as the log view names it: "rb2405 买 开仓 3790 2手".
QString orderText(const LOCOrderModel &order)
{
    const char *side = order.direction == LOCTradeDirectionType_Buy ? "买" : "卖";
    const char *offset = order.offset == LOCTradeOffsetType_Open         ? "开仓"
                         : order.offset == LOCTradeOffsetType_CloseToday ? "平今"
                                                                          : "平仓";
    return QString("%1 %2 %3 %4 %5手")
        .arg(order.instrumentId, QString(side), QString(offset), PriceText::of(order.instrumentId, order.limitPrice))
        .arg(order.volume);
}

} // namespace

LOCUnitFollowUps::LOCUnitFollowUps(const Parts &parts)
    : parts(parts)
{
}

void LOCUnitFollowUps::dayChanged(const QString &tradingDay, const QStringList &instruments,
                                  const LOCNewDayBook &rolled)
{
    parts.valuation.dayRolled();
    const QString accountName = parts.texts.accountName();
    const QString text =
        QString("账号%1进入新的交易日%2：昨日的报单和成交移出当日列表，今仓转为昨仓").arg(accountName, tradingDay);
    parts.userLog(LogLevelWarning, text);
    LOG(WARNING) << text;
    parts.announcer.tradingDayChanged(tradingDay, rolled);
    // A unit that no longer runs, or is stopping, asks nothing: the next
    // login judges the statement and brings the figures of its day.
    if (!parts.lifecycle.running() || parts.lifecycle.exitRequested())
        return;
    parts.statement.judgeDay(AccountLedger::dayNumber(tradingDay));
    // The broker's figures of the new day: funds, and each position's margin
    // and its own split of the lots.
    noteMoneyMoved();
    for (const QString &instrumentId : instruments)
        queryPositionOf(instrumentId);
}

void LOCUnitFollowUps::followCancelRefusal(int errorId, const QString &errorMsg)
{
    if (errorId != LOCCancelOrderNotFound)
        return;
    // The broker no longer holds the order: its day may have ended it, or
    // its end never reached the book. Its order list tells.
    LOG(INFO) << QString("撤单被拒绝(%1)，查询账户%2的报单列表").arg(errorMsg, parts.texts.tradeID());
    parts.queries.askOrders();
    noteMoneyMoved();
}

void LOCUnitFollowUps::ordersEnded(const QList<LOCOrderModel> &ended)
{
    sayEnded(ended);
    for (const LOCOrderModel &order : ended)
        parts.announcer.orderCancelled(order);
    if (!ended.isEmpty())
        noteMoneyMoved();
}

void LOCUnitFollowUps::ordersEndedAtLogin(const QList<LOCOrderModel> &ended)
{
    sayEnded(ended);
    if (!ended.isEmpty())
        noteMoneyMoved();
}

void LOCUnitFollowUps::sayEnded(const QList<LOCOrderModel> &ended)
{
    if (ended.isEmpty())
        return;
    // The account by its number, as the trader knows it.
    const QString accountName = parts.texts.accountName();
    for (const LOCOrderModel &order : ended) {
        const QString text = QString("账户%1的报单%2（%3）已不在柜台的报单列表中，按已撤单处理")
                                 .arg(accountName, order.orderKey, orderText(order));
        parts.userLog(LogLevelWarning, text);
        LOG(WARNING) << text;
    }
}

void LOCUnitFollowUps::ordersResumed(const QList<LOCOrderModel> &resumed)
{
    if (resumed.isEmpty())
        return;
    const QString accountName = parts.texts.accountName();
    for (const LOCOrderModel &order : resumed) {
        const QString text = QString("账号%1的报单 %2 曾因柜台的报单列表中已无此报单而按已撤单处理，"
                                     "柜台现又报告了此报单：%3，已成交%4手，请核对账户的委托和持仓")
                                 .arg(accountName, orderText(order), order.statusMessage)
                                 .arg(order.volumeTraded);
        parts.userLog(LogLevelWarning, text);
        LOG(WARNING) << text;
    }
    noteMoneyMoved();
}

void LOCUnitFollowUps::askBrokersDay(const QString &marketDay)
{
    const QString accountName = parts.texts.accountName();
    LOG(INFO) << QString("行情的交易日%1晚于账户%2的交易日%3，查询资金以确认柜台的交易日")
                     .arg(marketDay, accountName)
                     .arg(parts.dayKeeper.day());
    noteMoneyMoved();
}

void LOCUnitFollowUps::noteMoneyMoved()
{
    if (!parts.lifecycle.running())
        return;
    // A query still waiting answers after this change anyway; one in flight
    // may have been answered before it, so another waits behind it.
    if (parts.queries.askFunds())
        return;
    // Read before the log line, never inside it: the logger holds its lock
    // while the line is built.
    const QString accountName = parts.texts.accountName();
    LOG(INFO) << QString("无需添加账户%1的查询账户命令").arg(accountName);
}

void LOCUnitFollowUps::figuresNotTaken(LOCStaleFigures::Figure figure)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!staleFigures.notTaken(figure, now))
        return;
    LOG(ERROR) << QString("账户%1的%2应答不是账户当日的，%2自%3起不是最新，以递增的间隔重新查询")
                      .arg(parts.texts.tradeID(), figureName(figure), now.toString("hh:mm:ss"));
    parts.announcer.figuresNotCurrent(figure == LOCStaleFigures::Funds, now);
}

void LOCUnitFollowUps::figuresTaken(LOCStaleFigures::Figure figure)
{
    QDateTime since;
    if (!staleFigures.taken(figure, &since))
        return;
    LOG(ERROR) << QString("账户%1的%2已是最新（自%3起曾不是最新）")
                      .arg(parts.texts.tradeID(), figureName(figure), since.toString("hh:mm:ss"));
    parts.announcer.figuresNotCurrent(figure == LOCStaleFigures::Funds, QDateTime());
}

void LOCUnitFollowUps::queryPositionOf(const QString &instrumentId)
{
    if (parts.queries.askPosition(instrumentId))
        LOG(DEBUG) << QString("开始添加LOCTradeCommandReqQryInvestorPosition命令");
    else
        LOG(INFO) << QString("无需添加持仓%1的查询（保证金）命令").arg(instrumentId);
}
