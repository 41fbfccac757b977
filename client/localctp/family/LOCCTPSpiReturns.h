#pragma once

// The order flow of LOCCTPSpi: order and trade returns, made models of and
// applied to the account's book (LOCAccountBook), with the key maps that
// name a fill's order and the fills parked until it is known, the returns
// held during the login, and their reports to the trading unit, each
// carrying what the book did.
//
// The trading day of the book: the day a login's lists are of, and a later
// day met while the account stays logged in. Every record a broker of the
// domestic kinds sends carries its trading day. The first of a later day,
// whatever brings it (an order or trade return, the funds answer, a
// position answer or the order list), is the book's one roll
// (LOCAccountBook::rollTo) before it is taken, and is told to the trading
// unit, which tells the one "day changed" event. The overseas kind rolls
// with a login only (Traits::rollsTradingDay).

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPAnswerRules.h"
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/family/LOCCTPSpiFields.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "model/AccountLedger.h"
#include "model/LOCOrderModel.h"
#include "model/LOCOrderModelChangeType.h"
#include "model/LOCTradeModel.h"
#include "model/PriceText.h"

#include <QMap>
#include <QString>

#include <easylogging++.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

template <class Traits>
class LOCCTPSpiReturns : private LOCCTPSpiFields
{
public:
    using Adapter = LOCCTPAdapter<Traits>;

    explicit LOCCTPSpiReturns(LOCCTPSpi<Traits> &owner)
        : spi(owner)
    {
    }

    // A return changes the book in the ready state only. During the login
    // it postpones the login's later queries (the quiet wait) and, once a
    // list has been answered, is held for the hand-over to the ready state,
    // which applies it to the lists that lack it.
    void OnRtnOrder(typename Traits::OrderField *record);
    void OnRtnTrade(typename Traits::TradeField *record);

    // The login's lists, as bits (LOCAccountBook::LoginLists).
    static constexpr int NoLists = LOCAccountBook::NoLists;
    static constexpr int PositionsList = LOCAccountBook::PositionsList;
    static constexpr int OrdersList = LOCAccountBook::OrdersList;
    static constexpr int TradesList = LOCAccountBook::TradesList;
    static constexpr int AllLists = LOCAccountBook::AllLists;

    // A fill that came before its order, parked under its order reference,
    // with the lists it is to be applied to.
    struct ParkedFill
    {
        typename Traits::TradeField record;
        int lists;
    };

    // An order or trade return of the login, with the lists it is to be
    // applied to.
    struct HeldReturn
    {
        bool isFill;
        typename Traits::OrderField order;
        typename Traits::TradeField fill;
        int lists;
    };

    // A record of the ready state dated dayText (a return, or the funds or
    // a position answer): false for one of a day before the book's (books
    // that are gone); one of a later day rolls the book to it first and
    // tells the unit. The caller holds returnsMutex.
    bool takeBrokerDay(const QString &dayText);
    // The day the login's lists are of, its lists made those of that day;
    // at the hand-over to the ready state. The caller holds returnsMutex.
    int settleLoginDay();
    void replayHeldReturns();
    static LOCTradeModel fillOf(const typename Traits::TradeField &record);
    // The returns held during the login, for the reset of a failure or stop
    // ending (LOCCTPSpi::clearSPI).
    void clear();

    // Every order and trade return runs under returnsMutex from start to
    // end, and so does the hand-over to the ready state: a return of the
    // login is either kept in heldReturns and applied by the hand-over, or
    // comes after it. listsAnswered (LoginLists) tells which login lists
    // were answered before a return came; written by the answers, on the
    // API's thread like the returns.
    std::mutex returnsMutex;
    std::vector<HeldReturn> heldReturns;
    std::atomic<int> listsAnswered{NoLists};

private:
    static void takeParkedFills(std::vector<ParkedFill> &waiting, const QString &exchangeOrderId, bool ownSession,
                                std::vector<ParkedFill> &taken);
    void orderReturn(const typename Traits::OrderField &record, int lists);
    void fillReturn(const typename Traits::TradeField &record, int lists);
    void holdDuringLogin(const typename Traits::OrderField *order, const typename Traits::TradeField *fill);
    void logOrderReturn(const typename Traits::OrderField &record, const QString &key) const;
    LOCAccountBook::OrderReturn orderReturnOf(const typename Traits::OrderField &record, const QString &key) const;
    void makeKnown(LOCOrderModel &order, const typename Traits::OrderField &record) const;
    void registerExchangeOrderId(const typename Traits::OrderField &record, const QString &key,
                                 std::vector<ParkedFill> &released);
    void reportOrderReturn(LOCAccountBook::OrderOutcome outcome, const LOCOrderModel &order);
    QString orderKeyOfFill(const typename Traits::TradeField &record) const;
    void reportFill(const LOCAccountBook::BookedFill &booked);

    LOCCTPSpi<Traits> &spi;
    // Exchange and its order id (LOCFillsCountedByLists::exchangeOrderId) resp.
    // order reference (of this session's orders) -> order key, and the fills
    // that came before their order, by order reference, in arrival order;
    // guarded by returnsMutex.
    QMap<QString, QString> dicSysidSfrId;
    QMap<QString, QString> dicOrderRefSfrId;
    QMap<QString, std::vector<ParkedFill>> dicOrderRefTrades;
};

template <class Traits>
void LOCCTPSpiReturns<Traits>::OnRtnOrder(typename Traits::OrderField *record)
{
    if (!spi.ctpObject)
        return;
    if (record == nullptr || record->InstrumentID[0] == 0) {
        LOG(ERROR) << QString("收到的OrderField为nullptr或者对应的合约ID为空");
        return;
    }
    std::lock_guard<std::mutex> returns(returnsMutex);
    const int state = spi.ctpObject->state.load();
    if (state == Adapter::StateLoggingIn) {
        holdDuringLogin(record, nullptr);
        return;
    }
    if (state != Adapter::StateReady) {
        LOG(ERROR) << QString("在未登录状态时进入了onRtnOrder处理，当前状态为:%1").arg(state);
        return;
    }
    orderReturn(*record, AllLists);
}

template <class Traits>
void LOCCTPSpiReturns<Traits>::OnRtnTrade(typename Traits::TradeField *record)
{
    if (!spi.ctpObject || record == nullptr)
        return;
    LOG(INFO) << QString("收到的%1: instrument:%2, direction:%3, offset:%7, volume:%4，orderref:%5, ordersysID:%6")
                     .arg(QString(Traits::tradeRecordName), idText(record->InstrumentID),
                          QString(QChar(record->Direction)), QString::number(record->Volume),
                          idText(record->OrderRef), idText(record->OrderSysID), QString(QChar(record->OffsetFlag)));
    std::lock_guard<std::mutex> returns(returnsMutex);
    const int state = spi.ctpObject->state.load();
    if (state == Adapter::StateLoggingIn) {
        LOG(INFO) << QString("收到的%1，账户尚在登录中").arg(QString(Traits::loggingInTradeRecordName));
        holdDuringLogin(nullptr, record);
        return;
    }
    if (record->InstrumentID[0] == 0) {
        LOG(ERROR) << QString("收到了instrumentID为空的成交数据，退出本次处理");
        return;
    }
    if (state != Adapter::StateReady) {
        LOG(ERROR) << QString("在未登录状态时进入了OnRtnTrade处理，当前状态为:%1").arg(state);
        return;
    }
    fillReturn(*record, AllLists);
}

// The fills parked under an order's reference that are that order's:
// those with its exchange and exchange order id, and those without an id
// when the order is of this session. The others stay parked. The caller
// holds returnsMutex.
template <class Traits>
void LOCCTPSpiReturns<Traits>::takeParkedFills(std::vector<ParkedFill> &waiting, const QString &exchangeOrderId,
                                               bool ownSession, std::vector<ParkedFill> &taken)
{
    auto mine = [&](const ParkedFill &fill) {
        if (fill.record.OrderSysID[0] == 0)
            return ownSession;
        return exchangeOrderIdOf(fill.record) == exchangeOrderId;
    };
    const auto kept = std::stable_partition(waiting.begin(), waiting.end(), [&](const auto &fill) { return !mine(fill); });
    taken.assign(kept, waiting.end());
    waiting.erase(kept, waiting.end());
}

// An order return of the ready state, or one kept from the login (lists:
// the login lists answered before it came; only the order list is
// looked at). The caller holds returnsMutex.
template <class Traits>
void LOCCTPSpiReturns<Traits>::orderReturn(const typename Traits::OrderField &record, int lists)
{
    if (!takeBrokerDay(idText(record.TradingDay)))
        return;
    const QString orderRef = idText(record.OrderRef);
    const QString key = QString("%1|%2|%3").arg(record.SessionID).arg(record.FrontID).arg(orderRef);
    logOrderReturn(record, key);
    LOCOrderModel order;
    LOCAccountBook::OrderOutcome outcome = LOCAccountBook::OrderUnchanged;
    if (lists & OrdersList)
        outcome = spi.book.bookOrderReturn(
            orderReturnOf(record, key), [&](LOCOrderModel &known) { makeKnown(known, record); }, order);
    std::vector<ParkedFill> released;
    registerExchangeOrderId(record, key, released);
    reportOrderReturn(outcome, order);
    // Fills that came before their order, in the order they came.
    for (const ParkedFill &fill : released) {
        if constexpr (Traits::heldFillLine != nullptr)
            LOG(ERROR) << QString(Traits::heldFillLine);
        fillReturn(fill.record, fill.lists);
    }
}

// A fill of the ready state, or one kept from the login (lists: the login
// lists answered before it came, which do not hold it). The caller holds
// returnsMutex.
template <class Traits>
void LOCCTPSpiReturns<Traits>::fillReturn(const typename Traits::TradeField &record, int lists)
{
    if (!takeBrokerDay(idText(record.TradingDay)))
        return;
    const QString key = orderKeyOfFill(record);
    if (key.isEmpty()) {
        LOG(INFO) << QString("收到的%1，orderID为空，OrderSysID为%2，orderref为%3")
                         .arg(QString(Traits::heldTradeRecordName), idText(record.OrderSysID), idText(record.OrderRef));
        dicOrderRefTrades[idText(record.OrderRef)].push_back(ParkedFill{record, lists});
        return;
    }
    LOCAccountBook::BookedFill booked;
    if (!spi.book.bookFill({fillOf(record), idText(record.InstrumentID)}, key, lists, booked))
        return;
    reportFill(booked);
}

// The fields of a fill record, without its order.
template <class Traits>
LOCTradeModel LOCCTPSpiReturns<Traits>::fillOf(const typename Traits::TradeField &record)
{
    LOCTradeModel trade;
    trade.tradeIdOfFill = idText(record.TradeID);
    trade.instrumentId = instrumentIdOf<Traits>(record);
    trade.exchangeId = idText(record.ExchangeID);
    trade.exchangeCode = LOCCTPAnswerRules::exchangeCode(trade.exchangeId);
    trade.direction = LOCCTPAnswerRules::direction(record.Direction);
    trade.offset = LOCCTPAnswerRules::offset(record.OffsetFlag);
    trade.hedge = LOCCTPAnswerRules::tradeHedge(record.HedgeFlag);
    trade.price = record.Price;
    trade.volume = record.Volume;
    trade.tradeTime = idText(record.TradeTime);
    trade.tradingDay = idText(record.TradingDay);
    trade.orderSysId = idText(record.OrderSysID);
    return trade;
}

template <class Traits>
void LOCCTPSpiReturns<Traits>::logOrderReturn(const typename Traits::OrderField &record, const QString &key) const
{
    LOG(INFO) << QString("%1收到onRtnOrder，状态: %2, 状态文字:%3, 方向:%4, 开平:%5, 价格:%6, 数量:%7, 未成交数量:%8, "
                         "ID:%9, 合约:%10, sysID:%11 ,报单提交状态:%12 ")
                     .arg(QString(Traits::spiClassName), QString(QChar(record.OrderStatus)),
                          brokerText(record.StatusMsg), QString(QChar(record.Direction)),
                          idText(record.CombOffsetFlag),
                          PriceText::of(instrumentIdOf<Traits>(record), record.LimitPrice),
                          QString::number(record.VolumeTotalOriginal), QString::number(record.VolumeTotal), key)
                     .arg(idText(record.InstrumentID), idText(record.OrderSysID),
                          QString(QChar(record.OrderSubmitStatus)));
}

// A return as the book takes it: what a kept order takes of it. The rest
// of the record is read only for an order the return makes known
// (makeKnown): most returns are of an order kept already, and today's date,
// which stands where a record carries none, costs a look at the time zone.
template <class Traits>
LOCAccountBook::OrderReturn LOCCTPSpiReturns<Traits>::orderReturnOf(const typename Traits::OrderField &record,
                                                                    const QString &key) const
{
    LOCAccountBook::OrderReturn returned;
    returned.orderStatus = record.OrderStatus;
    returned.cancelled = record.OrderStatus == '5';
    returned.rejected = record.OrderSubmitStatus == '4';
    if (returned.cancelled)
        returned.cancelTime = idText(record.CancelTime);
    LOCOrderModel &order = returned.order;
    order.orderKey = key;
    order.volumeRemaining = record.VolumeTotal;
    order.volumeTraded = record.VolumeTraded;
    order.insertTime = idText(record.InsertTime);
    if (order.insertTime.isEmpty())
        order.insertTime = currentTime();
    order.status = LOCCTPAnswerRules::returnStatus(record.OrderSubmitStatus, record.OrderStatus, record.VolumeTraded,
                                                   record.VolumeTotal);
    order.statusMessage = brokerText(record.StatusMsg);
    order.orderSysId = idText(record.OrderSysID);
    return returned;
}

// The rest of an order a first return makes known.
template <class Traits>
void LOCCTPSpiReturns<Traits>::makeKnown(LOCOrderModel &order, const typename Traits::OrderField &record) const
{
    order.instrumentId = instrumentIdOf<Traits>(record);
    order.direction = LOCCTPAnswerRules::direction(record.Direction);
    order.offset = LOCCTPAnswerRules::offset(record.CombOffsetFlag[0]);
    order.hedge = flowHedge(record.CombHedgeFlag[0]);
    order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record.ContingentCondition);
    order.priceType = LOCCTPAnswerRules::priceType(record.OrderPriceType);
    order.limitPrice = record.LimitPrice;
    order.stopPrice = record.StopPrice;
    order.volume = record.VolumeTotalOriginal;
    order.volumeNotFilled = record.VolumeTotalOriginal;
    takeInsertTime(order, record);
    order.isOwnSession = record.SessionID == spi.loginSessionId;
    order.orderRef = LOCCTPAnswerRules::orderRefNumber(idText(record.OrderRef));
}

// The first return with an exchange order id names the order for its
// fills, and releases the fills parked for it. The caller holds
// returnsMutex.
template <class Traits>
void LOCCTPSpiReturns<Traits>::registerExchangeOrderId(const typename Traits::OrderField &record, const QString &key,
                                                       std::vector<ParkedFill> &released)
{
    const QString sysId = idText(record.OrderSysID);
    if (sysId.isEmpty())
        return;
    const QString exchangeOrderId = exchangeOrderIdOf(record);
    if (dicSysidSfrId.contains(exchangeOrderId)) {
        LOG(DEBUG) << QString("在dicSysidSfrId中已经出现了orderSysID:%1").arg(sysId);
        return;
    }
    // A fill carries no session: its order reference names an order of
    // this session only, as every session numbers its references afresh.
    const QString orderRef = idText(record.OrderRef);
    const bool ownSession = record.SessionID == spi.loginSessionId && record.FrontID == spi.loginFrontId;
    if (ownSession)
        dicOrderRefSfrId.insert(orderRef, key);
    dicSysidSfrId.insert(exchangeOrderId, key);
    auto waiting = dicOrderRefTrades.find(orderRef);
    if (waiting != dicOrderRefTrades.end())
        takeParkedFills(waiting.value(), exchangeOrderId, ownSession, released);
}

template <class Traits>
void LOCCTPSpiReturns<Traits>::reportOrderReturn(LOCAccountBook::OrderOutcome outcome, const LOCOrderModel &order)
{
    LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load();
    if (!callback) {
        if (outcome == LOCAccountBook::OrderAdded)
            LOG(ERROR) << QString("在未登录状态时进入了onRtnOrder处理，当前状态为:%1").arg(spi.ctpObject->state.load());
        return;
    }
    switch (outcome) {
    case LOCAccountBook::OrderUnchanged:
        break;
    case LOCAccountBook::OrderChanged:
        callback->onRtnOrder(spi.ctpObject, order, LOCOrderModelChangeType_Update);
        break;
    case LOCAccountBook::OrderResumed:
        callback->onRtnOrder(spi.ctpObject, order, LOCOrderModelChangeType_Resumed);
        break;
    case LOCAccountBook::OrderCancelled:
        callback->onRtnOrderCancel(spi.ctpObject, order);
        break;
    case LOCAccountBook::OrderRejected:
        callback->onRtnErrOrder(spi.ctpObject, order, LOCRtnErrOrderType_RtnOrder, -1, order.statusMessage);
        break;
    case LOCAccountBook::OrderAdded:
        callback->onRtnOrder(spi.ctpObject, order, LOCOrderModelChangeType_New);
        break;
    }
}

// The key of the order a fill belongs to, by its exchange order id, else
// by its order reference; empty while the order is not known. The
// caller holds returnsMutex.
template <class Traits>
QString LOCCTPSpiReturns<Traits>::orderKeyOfFill(const typename Traits::TradeField &record) const
{
    const QString exchangeOrderId = exchangeOrderIdOf(record);
    const QString orderRef = idText(record.OrderRef);
    if (record.OrderSysID[0] != 0 && dicSysidSfrId.contains(exchangeOrderId))
        return dicSysidSfrId.value(exchangeOrderId);
    if (!orderRef.isEmpty() && dicOrderRefSfrId.contains(orderRef))
        return dicOrderRefSfrId.value(orderRef);
    LOG(INFO) << QString("先来成交再来报单!!!!!!");
    return QString();
}

// A fill is reported as the position, then the order, then the trade.
template <class Traits>
void LOCCTPSpiReturns<Traits>::reportFill(const LOCAccountBook::BookedFill &booked)
{
    LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load();
    if (!callback)
        return;
    if (booked.positionMoved)
        callback->onRtnPosition(spi.ctpObject, booked.position, booked.change);
    if (booked.orderMoved)
        callback->onRtnOrder(spi.ctpObject, booked.order,
                             booked.orderResumed ? LOCOrderModelChangeType_Resumed : LOCOrderModelChangeType_Update);
    if (booked.tradeBooked)
        callback->onRtnTrade(spi.ctpObject, booked.trade);
}

template <class Traits>
bool LOCCTPSpiReturns<Traits>::takeBrokerDay(const QString &dayText)
{
    if constexpr (!Traits::rollsTradingDay)
        return true;
    const int day = AccountLedger::dayNumber(dayText);
    const int held = spi.book.day();
    if (day == 0 || held == 0 || day == held)
        return true;
    const QString accountId = spi.account();
    if (day < held) {
        LOG(INFO) << QString("收到交易日%1的回报，早于账户%2当前的交易日%3，不做处理").arg(day).arg(accountId).arg(held);
        return false;
    }
    spi.book.rollTo(day);
    // Exchanges number their orders afresh each day too.
    dicSysidSfrId.clear();
    dicOrderRefSfrId.clear();
    dicOrderRefTrades.clear();
    LOG(INFO) << QString("账户%1在连接中进入新的交易日%2").arg(accountId).arg(day);
    if (LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load())
        callback->onTradingDayChanged(spi.ctpObject, QString::number(day));
    return true;
}

// The login's lists made those of its day (LOCAccountBook::settleLoginDay).
// The caller holds returnsMutex.
template <class Traits>
int LOCCTPSpiReturns<Traits>::settleLoginDay()
{
    bool announced = false;
    const int day = spi.book.settleLoginDay(announced);
    if (announced) {
        const QString accountId = spi.account();
        LOG(INFO) << QString("账户%1登录中进入新的交易日%2，先前应答的列表按新交易日处理").arg(accountId).arg(day);
    }
    return day;
}

// A return during the login moves the quiet wait on; once a login list
// has been answered it is kept for the hand-over to the ready state,
// with the lists that will then lack it. The caller holds returnsMutex.
template <class Traits>
void LOCCTPSpiReturns<Traits>::holdDuringLogin(const typename Traits::OrderField *order,
                                               const typename Traits::TradeField *fill)
{
    spi.loginThread.lastRtnTime = LOCCTPLoginPacing::monotonicMs();
    const int lists = listsAnswered.load();
    if (lists == NoLists || (fill && fill->InstrumentID[0] == 0))
        return;
    HeldReturn held{};
    held.isFill = fill != nullptr;
    if (fill)
        held.fill = *fill;
    else
        held.order = *order;
    held.lists = lists;
    heldReturns.push_back(held);
}

// The returns kept during the login, applied in the order they came
// once the lists are in. The caller holds returnsMutex.
template <class Traits>
void LOCCTPSpiReturns<Traits>::replayHeldReturns()
{
    std::vector<HeldReturn> held;
    held.swap(heldReturns);
    for (const HeldReturn &r : held) {
        if (r.isFill)
            fillReturn(r.fill, r.lists);
        else
            orderReturn(r.order, r.lists);
    }
}

template <class Traits>
void LOCCTPSpiReturns<Traits>::clear()
{
    std::lock_guard<std::mutex> returns(returnsMutex);
    heldReturns.clear();
    listsAnswered = NoLists;
}
