/*
 * Broker callbacks enter here, are checked against the adapter state, turned into models, applied
 * to the book and then reported through the trader callback. Order and trade returns take
 * returnsMutex first, and those that come during login are held for later. An order return books
 * the order, registers its key under the exchange order id, reports it and then replays fills that
 * were waiting for it; a fill whose key is not yet known is parked by order reference. Refusals
 * skip returnsMutex and find or build their order by the same session, front and reference key. A
 * ring of recent inserts, under its own mutex, supplies the record when an insert answer comes
 * without one.
 */
#pragma once

// The order flow of LOCCTPSpi: order and trade returns and insert and cancel
// refusals, made models of and applied to the book (LOCReturnsBook), with the
// key maps that name a fill's order and the fills parked until it is known,
// and their reports to the trading unit.

#include "localctp/family/LOCCTPSpi.h"

// An answer without its record is completed from the ring by request id before it takes the common
// refusal path. The copy lives on this stack frame, which is enough because insertRefused is done
// with it before returning. If the ring has no match, record stays null and insertRefused only
// logs.
template <class Traits>
void LOCCTPSpi<Traits>::OnRspOrderInsert(typename Traits::InputOrderField *record, RspInfo *info, int requestId,
                                         bool)
{
    typename Traits::InputOrderField remembered;
    if (record == nullptr && rememberedInsert(requestId, remembered))
        record = &remembered;
    insertRefused(record, info, "OnRspOrderInsert", LOCRtnErrOrderType_RspOrderInsert);
}

// Stores the insert where rememberedInsert can find it, so it has to run before the refusal can
// arrive. The slot is the id modulo insertRingSlots, and a newer insert overwrites the older one
// there. With 64 slots, ids 66 and 130 both use slot 2, so storing 130 drops 66.
template <class Traits>
void LOCCTPSpi<Traits>::rememberInsert(int requestId, const typename Traits::InputOrderField &record)
{
    std::lock_guard<std::mutex> lock(insertRingMutex);
    // The ring is allocated by the first insert, so until then it is empty and the lookup must not
    // index it.
    if (insertRing.empty())
        insertRing.resize(insertRingSlots);
    insertRing[static_cast<std::size_t>(requestId) % insertRingSlots] = {requestId, record};
}

// Copies the insert out under the lock, so the caller can use it while other inserts overwrite the
// slot. A false result leaves record untouched.
template <class Traits>
bool LOCCTPSpi<Traits>::rememberedInsert(int requestId, typename Traits::InputOrderField &record)
{
    std::lock_guard<std::mutex> lock(insertRingMutex);
    // Slots not yet used hold request id 0, so an id of 0 would match one of them and yield a
    // blank record.
    if (insertRing.empty() || requestId <= 0)
        return false;
    const auto &slot = insertRing[static_cast<std::size_t>(requestId) % insertRingSlots];
    // The slot may belong to a later insert: after 130 has replaced 66 in a ring of 64, a lookup
    // of 66 finds 130 and reports no match instead of the wrong order.
    if (slot.first != requestId)
        return false;
    record = slot.second;
    return true;
}

// The error return brings no request id, so there is no ring lookup here and a null record ends in
// a log line.
template <class Traits>
void LOCCTPSpi<Traits>::OnErrRtnOrderInsert(typename Traits::InputOrderField *record, RspInfo *info)
{
    insertRefused(record, info, "OnErrRtnOrderInsert", LOCRtnErrOrderType_ErrRtnOrderInsert);
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspOrderAction(typename Traits::InputOrderActionField *record, RspInfo *info, int, bool)
{
    cancelRefused(record, info, "OnRspOrderAction", LOCRtnErrOrderType_RspOrderAction);
}

template <class Traits>
void LOCCTPSpi<Traits>::OnErrRtnOrderAction(typename Traits::OrderActionField *record, RspInfo *info)
{
    cancelRefused(record, info, "OnErrRtnOrderAction", LOCRtnErrOrderType_ErrRtnOrderAction);
}

// Sends an order return one of three ways by adapter state: held while logging in, applied when
// ready, otherwise logged and dropped.
template <class Traits>
void LOCCTPSpi<Traits>::OnRtnOrder(typename Traits::OrderField *record)
{
    if (!ctpObject)
        return;
    if (record == nullptr || record->InstrumentID[0] == 0) {
        LOG(ERROR) << QString("收到的OrderField为nullptr或者对应的合约ID为空");
        return;
    }
    // Taken before the state is read, so that choosing between holding and applying, and the work
    // that follows, is one step for other holders of returnsMutex. orderReturn and the maps it
    // uses expect the lock to be held.
    std::lock_guard<std::mutex> returns(returnsMutex);
    const int state = ctpObject->state.load();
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

// The trade counterpart of OnRtnOrder, with the same lock and the same three-way choice by state;
// a ready fill goes on to fillReturn.
template <class Traits>
void LOCCTPSpi<Traits>::OnRtnTrade(typename Traits::TradeField *record)
{
    if (!ctpObject || record == nullptr)
        return;
    LOG(INFO) << QString("收到的%1: instrument:%2, direction:%3, offset:%7, volume:%4，orderref:%5, ordersysID:%6")
                     .arg(QString(Traits::tradeRecordName), idText(record->InstrumentID),
                          QString(QChar(record->Direction)), QString::number(record->Volume),
                          idText(record->OrderRef), idText(record->OrderSysID), QString(QChar(record->OffsetFlag)));
    std::lock_guard<std::mutex> returns(returnsMutex);
    const int state = ctpObject->state.load();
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
    // AllLists marks a live fill; one replayed from login passes the lists that were answered
    // before it came.
    fillReturn(*record, AllLists);
}

// The fills parked under an order's reference that are that order's:
// those with its exchange and exchange order id, and those without an id
// when the order is of this session. The others stay parked. The caller
// holds returnsMutex.
template <class Traits>
void LOCCTPSpi<Traits>::takeParkedFills(std::vector<ParkedFill> &waiting, const QString &exchangeOrderId,
                                        bool ownSession, std::vector<ParkedFill> &taken)
{
    // A fill without an exchange order id can be matched by reference alone, which is reliable
    // just for this session's orders. A fill with an id must match it exactly, even when the
    // references agree.
    auto mine = [&](const ParkedFill &fill) {
        if (fill.record.OrderSysID[0] == 0)
            return ownSession;
        return exchangeOrderIdOf(fill.record) == exchangeOrderId;
    };
    // The partition is stable, so both groups keep their order of arrival. With waiting fills A
    // (this order's id), B (no id) and C (another id), an own-session order takes A and B and
    // leaves C; another session's order takes A and leaves B and C.
    const auto kept = std::stable_partition(waiting.begin(), waiting.end(), [&](const auto &fill) { return !mine(fill); });
    taken.assign(kept, waiting.end());
    waiting.erase(kept, waiting.end());
}

// An order return of the ready state, or one kept from the login (lists:
// the login lists answered before it came; only the order list is
// looked at). The caller holds returnsMutex.
template <class Traits>
void LOCCTPSpi<Traits>::orderReturn(const typename Traits::OrderField &record, int lists)
{
    if (!takeBrokerDay(idText(record.TradingDay)))
        return;
    const QString orderRef = idText(record.OrderRef);
    // Session, front and reference together identify an order, since a reference repeats across
    // sessions. Session 7, front 1 and reference 12 give "7|1|12". The refusal methods build the
    // same form, so they must change together with this one.
    const QString key = QString("%1|%2|%3").arg(record.SessionID).arg(record.FrontID).arg(orderRef);
    logOrderReturn(record, key);
    LOCOrderModel order;
    LOCReturnsBook::OrderOutcome outcome = LOCReturnsBook::OrderUnchanged;
    // Without the OrdersList bit the book is left alone and the outcome stays OrderUnchanged, so
    // nothing is reported. The key is still registered below, because later fills need it.
    if (lists & OrdersList)
        outcome = book.bookOrderReturn(orderReturnOf(record, key), order);
    std::vector<ParkedFill> released;
    registerExchangeOrderId(record, key, released);
    // The order is reported before the released fills are applied, so the trading unit hears of an
    // order before its trades.
    reportOrderReturn(outcome, order);
    // Fills that came before their order, in the order they came.
    for (const ParkedFill &fill : released) {
        if constexpr (Traits::heldFillLine != nullptr)
            LOG(ERROR) << QString(Traits::heldFillLine);
        // Each fill goes on with the lists stored when it was parked, not those of this order
        // return. Its key is found now, because registerExchangeOrderId filled the maps before
        // releasing it.
        fillReturn(fill.record, fill.lists);
    }
}

// A fill of the ready state, or one kept from the login (lists: the login
// lists answered before it came, which do not hold it). The caller holds
// returnsMutex.
template <class Traits>
void LOCCTPSpi<Traits>::fillReturn(const typename Traits::TradeField &record, int lists)
{
    if (!takeBrokerDay(idText(record.TradingDay)))
        return;
    const QString key = orderKeyOfFill(record);
    if (key.isEmpty()) {
        LOG(INFO) << QString("收到的%1，orderID为空，OrderSysID为%2，orderref为%3")
                         .arg(QString(Traits::heldTradeRecordName), idText(record.OrderSysID), idText(record.OrderRef));
        // The whole record is kept together with its lists, so a later replay through fillReturn
        // books it as if it had just come. The index is the order reference, even for a fill with
        // an exchange order id, and takeParkedFills later tells apart orders that share a
        // reference.
        dicOrderRefTrades[idText(record.OrderRef)].push_back(ParkedFill{record, lists});
        return;
    }
    LOCReturnsBook::BookedFill booked;
    // When the book does not take the fill, nothing is reported.
    if (!book.bookFill({fillOf(record), idText(record.InstrumentID)}, key, lists, booked))
        return;
    reportFill(booked);
}

// The fields of a fill record, without its order.
template <class Traits>
LOCTradeModel LOCCTPSpi<Traits>::fillOf(const typename Traits::TradeField &record)
{
    LOCTradeModel trade;
    trade.tradeIdOfFill = idText(record.TradeID);
    trade.instrumentId = instrumentIdOf(record);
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
void LOCCTPSpi<Traits>::logOrderReturn(const typename Traits::OrderField &record, const QString &key) const
{
    // The first arg call fills %1 to %9 at once and the second fills the numbers left, %10 to %12,
    // so the arguments must stay in the order of their numbers.
    LOG(INFO) << QString("%1收到onRtnOrder，状态: %2, 状态文字:%3, 方向:%4, 开平:%5, 价格:%6, 数量:%7, 未成交数量:%8, "
                         "ID:%9, 合约:%10, sysID:%11 ,报单提交状态:%12 ")
                     .arg(QString(Traits::spiClassName), QString(QChar(record.OrderStatus)),
                          brokerText(record.StatusMsg), QString(QChar(record.Direction)),
                          idText(record.CombOffsetFlag), PriceText::of(instrumentIdOf(record), record.LimitPrice),
                          QString::number(record.VolumeTotalOriginal), QString::number(record.VolumeTotal), key)
                     .arg(idText(record.InstrumentID), idText(record.OrderSysID),
                          QString(QChar(record.OrderSubmitStatus)));
}

// A return as the book takes it, its order the one a first return makes
// known.
template <class Traits>
LOCReturnsBook::OrderReturn LOCCTPSpi<Traits>::orderReturnOf(const typename Traits::OrderField &record,
                                                             const QString &key) const
{
    LOCReturnsBook::OrderReturn returned;
    returned.orderStatus = record.OrderStatus;
    // Cancellation is read from the order status and rejection from the submit status. These are
    // separate fields with separate codes, so the two flags are set independently.
    returned.cancelled = record.OrderStatus == '5';
    returned.rejected = record.OrderSubmitStatus == '4';
    returned.cancelTime = idText(record.CancelTime);
    LOCOrderModel &order = returned.order;
    order.orderKey = key;
    order.instrumentId = instrumentIdOf(record);
    order.direction = LOCCTPAnswerRules::direction(record.Direction);
    order.offset = LOCCTPAnswerRules::offset(record.CombOffsetFlag[0]);
    order.hedge = flowHedge(record.CombHedgeFlag[0]);
    order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record.ContingentCondition);
    order.priceType = LOCCTPAnswerRules::priceType(record.OrderPriceType);
    order.limitPrice = record.LimitPrice;
    order.stopPrice = record.StopPrice;
    order.volume = record.VolumeTotalOriginal;
    order.volumeRemaining = record.VolumeTotal;
    // This takes the original volume, unlike volumeRemaining. For an order of 10 with 4 traded and
    // 6 left, the model carries 6 remaining, 4 traded and 10 not filled.
    order.volumeNotFilled = record.VolumeTotalOriginal;
    order.volumeTraded = record.VolumeTraded;
    takeInsertTime(order, record);
    order.status = LOCCTPAnswerRules::returnStatus(record.OrderSubmitStatus, record.OrderStatus, record.VolumeTraded,
                                                   record.VolumeTotal);
    order.statusMessage = brokerText(record.StatusMsg);
    order.isOwnSession = record.SessionID == loginSessionId;
    order.orderRef = LOCCTPAnswerRules::orderRefNumber(idText(record.OrderRef));
    order.orderSysId = idText(record.OrderSysID);
    return returned;
}

// The first return with an exchange order id names the order for its
// fills, and releases the fills parked for it. The caller holds
// returnsMutex.
template <class Traits>
void LOCCTPSpi<Traits>::registerExchangeOrderId(const typename Traits::OrderField &record, const QString &key,
                                                std::vector<ParkedFill> &released)
{
    const QString sysId = idText(record.OrderSysID);
    // An order the exchange has not numbered yet registers nothing, so its fills stay parked until
    // a return with an id comes.
    if (sysId.isEmpty())
        return;
    const QString exchangeOrderId = exchangeOrderIdOf(record);
    // Later returns of the same order stop here, so parked fills are released once. Fills that
    // come after registration find their key directly.
    if (dicSysidSfrId.contains(exchangeOrderId)) {
        LOG(DEBUG) << QString("在dicSysidSfrId中已经出现了orderSysID:%1").arg(sysId);
        return;
    }
    // A fill carries no session: its order reference names an order of
    // this session only, as every session numbers its references afresh.
    const QString orderRef = idText(record.OrderRef);
    const bool ownSession = record.SessionID == loginSessionId && record.FrontID == loginFrontId;
    if (ownSession)
        dicOrderRefSfrId.insert(orderRef, key);
    // Both maps must be filled before fills are released, since fillReturn looks the key up again
    // and would park the fill once more if it were missing.
    dicSysidSfrId.insert(exchangeOrderId, key);
    auto waiting = dicOrderRefTrades.find(orderRef);
    if (waiting != dicOrderRefTrades.end())
        takeParkedFills(waiting.value(), exchangeOrderId, ownSession, released);
}

// Turns the book's outcome into at most one callback. The book has already changed by now, so a
// missing callback loses the report but not the booking.
template <class Traits>
void LOCCTPSpi<Traits>::reportOrderReturn(LOCReturnsBook::OrderOutcome outcome, const LOCOrderModel &order)
{
    LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
    if (!callback) {
        if (outcome == LOCReturnsBook::OrderAdded)
            LOG(ERROR) << QString("在未登录状态时进入了onRtnOrder处理，当前状态为:%1").arg(ctpObject->state.load());
        return;
    }
    switch (outcome) {
    case LOCReturnsBook::OrderUnchanged:
        break;
    case LOCReturnsBook::OrderChanged:
        callback->onRtnOrder(ctpObject, order, LOCOrderModelChangeType_Update);
        break;
    case LOCReturnsBook::OrderCancelled:
        callback->onRtnOrderCancel(ctpObject, order);
        break;
    case LOCReturnsBook::OrderRejected:
        // An order return carries no error record, so the error id is -1 and the text is the
        // order's own status message.
        callback->onRtnErrOrder(ctpObject, order, LOCRtnErrOrderType_RtnOrder, -1, order.statusMessage);
        break;
    case LOCReturnsBook::OrderAdded:
        callback->onRtnOrder(ctpObject, order, LOCOrderModelChangeType_New);
        break;
    }
}

// The key of the order a fill belongs to, by its exchange order id, else
// by its order reference; empty while the order is not known. The
// caller holds returnsMutex.
template <class Traits>
QString LOCCTPSpi<Traits>::orderKeyOfFill(const typename Traits::TradeField &record) const
{
    const QString exchangeOrderId = exchangeOrderIdOf(record);
    const QString orderRef = idText(record.OrderRef);
    // The exchange order id is tried first because it also finds orders of other sessions; the
    // reference map holds this session's orders only.
    if (record.OrderSysID[0] != 0 && dicSysidSfrId.contains(exchangeOrderId))
        return dicSysidSfrId.value(exchangeOrderId);
    if (!orderRef.isEmpty() && dicOrderRefSfrId.contains(orderRef))
        return dicOrderRefSfrId.value(orderRef);
    LOG(INFO) << QString("先来成交再来报单!!!!!!");
    return QString();
}

// A fill is reported as the position, then the order, then the trade.
template <class Traits>
void LOCCTPSpi<Traits>::reportFill(const LOCReturnsBook::BookedFill &booked)
{
    LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
    if (!callback)
        return;
    // The three flags are tested separately, so a fill that moved just some of position, order and
    // trade reports just those.
    if (booked.positionMoved)
        callback->onRtnPosition(ctpObject, booked.position, booked.change);
    if (booked.orderMoved)
        callback->onRtnOrder(ctpObject, booked.order, LOCOrderModelChangeType_Update);
    if (booked.tradeBooked)
        callback->onRtnTrade(ctpObject, booked.trade);
}

// The insert date and time a record carries; today and now where it
// carries none.
template <class Traits>
void LOCCTPSpi<Traits>::takeInsertTime(LOCOrderModel &order, const typename Traits::OrderField &record)
{
    order.insertDate = idText(record.InsertDate);
    if (order.insertDate.isEmpty())
        order.insertDate = QDate::currentDate().toString("yyyyMMdd");
    order.insertTime = idText(record.InsertTime);
    if (order.insertTime.isEmpty())
        order.insertTime = currentTime();
}

// An insert or cancel refusal counts only when ready and when it carries
// an error.
template <class Traits>
bool LOCCTPSpi<Traits>::refusalApplies(RspInfo *info, const char *answer) const
{
    if (!ctpObject)
        return false;
    const int state = ctpObject->state.load();
    if (state != Adapter::StateReady) {
        LOG(ERROR) << QString("在未成功登录时收到了%1，当前状态为:%2").arg(answer).arg(state);
        return false;
    }
    // Both refusal methods read info's error id and text right after a true result, so they rely
    // on this check.
    if (!isErrorRspInfo(info)) {
        LOG(ERROR) << QString("%1的pRspInfo应答数据中没有包含错误").arg(answer);
        return false;
    }
    return true;
}

// Builds an order model from the refused insert, books it and reports the error. One template
// serves the answer and the error return, with type telling the callback which of them came.
template <class Traits>
template <class Record>
void LOCCTPSpi<Traits>::insertRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type)
{
    if (!refusalApplies(info, answer))
        return;
    if (record == nullptr) {
        LOG(ERROR) << QString("%1中没有报单数据").arg(answer);
        return;
    }
    const QString orderRef = idText(record->OrderRef);
    LOCOrderModel order;
    // The insert is keyed with the current login's session and front, which makes it the same key
    // an order return of that insert would carry.
    order.orderKey = QString("%1|%2|%3").arg(loginSessionId.load()).arg(loginFrontId.load()).arg(orderRef);
    order.instrumentId = instrumentIdOf(*record);
    order.direction = LOCCTPAnswerRules::direction(record->Direction);
    const char offset = record->CombOffsetFlag[0];
    // Offset '5' becomes a force close only when the refusal came as the answer; on the error
    // return the same character goes through the common rule.
    order.offset = type == LOCRtnErrOrderType_RspOrderInsert && offset == '5'
                       ? LOCTradeOffsetType_ForceClose
                       : LOCCTPAnswerRules::offset(offset);
    order.hedge = flowHedge(record->CombHedgeFlag[0]);
    order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record->ContingentCondition);
    order.priceType = LOCCTPAnswerRules::priceType(record->OrderPriceType);
    order.limitPrice = record->LimitPrice;
    order.stopPrice = record->StopPrice;
    order.volume = record->VolumeTotalOriginal;
    // Nothing of a refused insert has traded, so the full volume counts as remaining and as not
    // filled: an insert of 3 gives 3 for both.
    order.volumeRemaining = record->VolumeTotalOriginal;
    order.volumeNotFilled = record->VolumeTotalOriginal;
    order.insertTime = currentTime();
    order.status = LOCTradeOrderStatusType_Error;
    order.statusMessage = QString("Error:%1|%2").arg(info->ErrorID).arg(brokerText(info->ErrorMsg));
    order.isOwnSession = true;
    order.orderRef = LOCCTPAnswerRules::orderRefNumber(orderRef);
    // The book decides whether this refusal is reported; a false result ends it silently.
    if (!book.bookRefusedInsert(order))
        return;
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onRtnErrOrder(ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
}

// Looks up the order a refused cancel was aimed at and reports the booked order with the broker's
// error. An unknown order is logged and not reported.
template <class Traits>
template <class Record>
void LOCCTPSpi<Traits>::cancelRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type)
{
    if (!refusalApplies(info, answer))
        return;
    // Session and front come from the cancel record, not from the login, so the key can name an
    // order placed in another session. A null record gives "0|0|", which goes through the same
    // lookup.
    const QString key = record ? QString("%1|%2|%3").arg(record->SessionID).arg(record->FrontID).arg(idText(record->OrderRef))
                               : QString("0|0|");
    LOCOrderModel order;
    if (!book.orderOfKey(key, order)) {
        LOG(ERROR) << QString("%1中未能找到对应的orderID:%2").arg(answer, key);
        return;
    }
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onRtnErrCancel(ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
}
