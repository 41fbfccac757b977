#pragma once

// The order and fill book of LOCCTPSpi: order and trade returns, insert and
// cancel refusals, and how they move the kept orders, trades and positions.
// The counting itself is LOCCTPFillArithmetic's.

#include "localctp/family/LOCCTPSpi.h"

template <class Traits>
void LOCCTPSpi<Traits>::OnRspOrderInsert(typename Traits::InputOrderField *record, RspInfo *info, int requestId,
                                         bool)
{
    typename Traits::InputOrderField remembered;
    if (record == nullptr && rememberedInsert(requestId, remembered))
        record = &remembered;
    insertRefused(record, info, "OnRspOrderInsert", LOCRtnErrOrderType_RspOrderInsert);
}

template <class Traits>
void LOCCTPSpi<Traits>::rememberInsert(int requestId, const typename Traits::InputOrderField &record)
{
    std::lock_guard<std::mutex> lock(insertRingMutex);
    if (insertRing.empty())
        insertRing.resize(insertRingSlots);
    insertRing[static_cast<std::size_t>(requestId) % insertRingSlots] = {requestId, record};
}

template <class Traits>
bool LOCCTPSpi<Traits>::rememberedInsert(int requestId, typename Traits::InputOrderField &record)
{
    std::lock_guard<std::mutex> lock(insertRingMutex);
    if (insertRing.empty() || requestId <= 0)
        return false;
    const auto &slot = insertRing[static_cast<std::size_t>(requestId) % insertRingSlots];
    if (slot.first != requestId)
        return false;
    record = slot.second;
    return true;
}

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

template <class Traits>
void LOCCTPSpi<Traits>::OnRtnOrder(typename Traits::OrderField *record)
{
    if (!ctpObject)
        return;
    if (record == nullptr || record->InstrumentID[0] == 0) {
        LOG(ERROR) << QString("收到的OrderField为nullptr或者对应的合约ID为空");
        return;
    }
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
    fillReturn(*record, AllLists);
}

// The fills parked under an order's reference that are that order's:
// those with its exchange and exchange order id, and those without an id
// when the order is of this session. The others stay parked. The caller
// holds dataMutex.
template <class Traits>
void LOCCTPSpi<Traits>::takeParkedFills(std::vector<ParkedFill> &waiting, const QString &exchangeOrderId,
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
void LOCCTPSpi<Traits>::orderReturn(const typename Traits::OrderField &record, int lists)
{
    if (!takeBrokerDay(idText(record.TradingDay)))
        return;
    const QString orderRef = idText(record.OrderRef);
    const QString key = QString("%1|%2|%3").arg(record.SessionID).arg(record.FrontID).arg(orderRef);
    logOrderReturn(record, key);
    LOCOrderModel order;
    OrderOutcome outcome = OrderUnchanged;
    std::vector<ParkedFill> released;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        if (lists & OrdersList)
            outcome = bookOrderReturn(record, key, order);
        registerExchangeOrderId(record, key, released);
    }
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
void LOCCTPSpi<Traits>::fillReturn(const typename Traits::TradeField &record, int lists)
{
    if (!takeBrokerDay(idText(record.TradingDay)))
        return;
    BookedFill booked;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        const QString key = orderKeyOfFill(record);
        if (key.isEmpty()) {
            LOG(INFO) << QString("收到的%1，orderID为空，OrderSysID为%2，orderref为%3")
                             .arg(QString(Traits::heldTradeRecordName), idText(record.OrderSysID),
                                  idText(record.OrderRef));
            dicOrderRefTrades[idText(record.OrderRef)].push_back(ParkedFill{record, lists});
            return;
        }
        if (!bookFill(record, key, lists, booked))
            return;
    }
    reportFill(booked);
}

// The index of the first position of that direction and instrument; -1.
// The caller holds dataMutex.
template <class Traits>
int LOCCTPSpi<Traits>::indexOfPosition(int direction, const QString &instrumentId) const
{
    for (int i = 0; i < positions.size(); ++i) {
        if (positions.at(i).direction == direction && positions.at(i).instrumentId == instrumentId)
            return i;
    }
    return -1;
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
    LOG(INFO) << QString("%1收到onRtnOrder，状态: %2, 状态文字:%3, 方向:%4, 开平:%5, 价格:%6, 数量:%7, 未成交数量:%8, "
                         "ID:%9, 合约:%10, sysID:%11 ,报单提交状态:%12 ")
                     .arg(QString(Traits::spiClassName), QString(QChar(record.OrderStatus)),
                          brokerText(record.StatusMsg), QString(QChar(record.Direction)),
                          idText(record.CombOffsetFlag), PriceText::of(instrumentIdOf(record), record.LimitPrice),
                          QString::number(record.VolumeTotalOriginal), QString::number(record.VolumeTotal), key)
                     .arg(idText(record.InstrumentID), idText(record.OrderSysID),
                          QString(QChar(record.OrderSubmitStatus)));
}

// Updates the kept order of the key, or adds it. The caller holds
// dataMutex.
template <class Traits>
typename LOCCTPSpi<Traits>::OrderOutcome LOCCTPSpi<Traits>::bookOrderReturn(const typename Traits::OrderField &record,
                                                                            const QString &key, LOCOrderModel &order)
{
    const QString sysId = idText(record.OrderSysID);
    const int index = indexOfOrder(key);
    if (index < 0) {
        order = newOrderOf(record, key);
        order.sequence = orders.size() + 1;
        appendOrder(order);
        return OrderAdded;
    }
    order = orders.at(index);
    const OrderProgress held = refusedByAnswer.remove(key) ? OrderProgress() : order.progress();
    const OrderProgress returned{LOCCTPFillArithmetic::returnStatus(record.OrderSubmitStatus, record.OrderStatus,
                                                                    record.VolumeTraded, record.VolumeTotal),
                                 record.VolumeTraded, !sysId.isEmpty()};
    if (!AccountLedger::isNewerReport(held, returned)) {
        LOG(INFO) << QString("报单回报早于已有的报单状态，不做处理:%1，状态:%2，已成交:%3")
                         .arg(key, QString(QChar(record.OrderStatus)))
                         .arg(record.VolumeTraded);
        return OrderUnchanged;
    }
    order.insertTime = idText(record.InsertTime);
    if (order.insertTime.isEmpty())
        order.insertTime = currentTime();
    if (!sysId.isEmpty())
        order.orderSysId = sysId;
    // The return is the broker's count of the volumes, but a fill may
    // have come before the return that counts it: what the fills
    // counted stands.
    LOCCTPFillArithmetic::takeReturnVolumes(order, record.VolumeTraded, record.VolumeTotal);
    order.volumeTraded = AccountLedger::tradedAfter(held.volumeTraded, order.volumeTraded);
    order.statusMessage = brokerText(record.StatusMsg);
    order.status = LOCCTPFillArithmetic::returnStatus(record.OrderSubmitStatus, record.OrderStatus, order.volumeTraded,
                                                      order.volumeRemaining);
    OrderOutcome outcome = OrderChanged;
    if (record.OrderStatus == '5') {
        order.updateTime = idText(record.CancelTime);
        if (order.updateTime.isEmpty())
            order.updateTime = currentTime();
        outcome = record.OrderSubmitStatus == '4' ? OrderRejected : OrderCancelled;
    }
    orders[index] = order;
    return outcome;
}

// The order a first return makes known.
template <class Traits>
LOCOrderModel LOCCTPSpi<Traits>::newOrderOf(const typename Traits::OrderField &record, const QString &key) const
{
    LOCOrderModel order;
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
    order.volumeNotFilled = record.VolumeTotalOriginal;
    order.volumeTraded = record.VolumeTraded;
    takeInsertTime(order, record);
    order.status = LOCCTPFillArithmetic::returnStatus(record.OrderSubmitStatus, record.OrderStatus, record.VolumeTraded,
                                                      record.VolumeTotal);
    order.statusMessage = brokerText(record.StatusMsg);
    order.isOwnSession = record.SessionID == loginSessionId;
    order.orderRef = LOCCTPAnswerRules::orderRefNumber(idText(record.OrderRef));
    order.orderSysId = idText(record.OrderSysID);
    return order;
}

// The first return with an exchange order id names the order for its
// fills, and releases the fills parked for it. The caller holds
// dataMutex.
template <class Traits>
void LOCCTPSpi<Traits>::registerExchangeOrderId(const typename Traits::OrderField &record, const QString &key,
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
    const bool ownSession = record.SessionID == loginSessionId && record.FrontID == loginFrontId;
    if (ownSession)
        dicOrderRefSfrId.insert(orderRef, key);
    dicSysidSfrId.insert(exchangeOrderId, key);
    auto waiting = dicOrderRefTrades.find(orderRef);
    if (waiting != dicOrderRefTrades.end())
        takeParkedFills(waiting.value(), exchangeOrderId, ownSession, released);
}

template <class Traits>
void LOCCTPSpi<Traits>::reportOrderReturn(OrderOutcome outcome, const LOCOrderModel &order)
{
    LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
    if (!callback) {
        if (outcome == OrderAdded)
            LOG(ERROR) << QString("在未登录状态时进入了onRtnOrder处理，当前状态为:%1").arg(ctpObject->state.load());
        return;
    }
    switch (outcome) {
    case OrderUnchanged:
        break;
    case OrderChanged:
        callback->onRtnOrder(ctpObject, order, LOCOrderModelChangeType_Update);
        break;
    case OrderCancelled:
        callback->onRtnOrderCancel(ctpObject, order);
        break;
    case OrderRejected:
        callback->onRtnErrOrder(ctpObject, order, LOCRtnErrOrderType_RtnOrder, -1, order.statusMessage);
        break;
    case OrderAdded:
        callback->onRtnOrder(ctpObject, order, LOCOrderModelChangeType_New);
        break;
    }
}

// The key of the order a fill belongs to, by its exchange order id, else
// by its order reference; empty while the order is not known. The
// caller holds dataMutex.
template <class Traits>
QString LOCCTPSpi<Traits>::orderKeyOfFill(const typename Traits::TradeField &record) const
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

// Books one fill of a known order, in each book that does not count it
// yet: the trade list unless it holds the fill, the order and the position
// unless the list answered before the return came (lists) counts it (or
// the fill was applied to them before). False for a fill every book counts
// already (nothing changes). The caller holds dataMutex.
template <class Traits>
bool LOCCTPSpi<Traits>::bookFill(const typename Traits::TradeField &record, const QString &key, int lists,
                                 BookedFill &booked)
{
    const int index = indexOfOrder(key);
    if (index < 0)
        LOG(ERROR) << QString("未能取得orderID为%1对应的LOCOrderModel").arg(key);
    // The order is known from the maps: no search by exchange id.
    booked.trade = fillOf(record);
    booked.trade.sequence = -1;
    const QString fillKey = fillKeyOf(booked.trade);
    // A list answered after the return came counts the fill: the broker
    // sent the return first.
    const int listsAfter = AllLists & ~lists & (OrdersList | PositionsList);
    int counted = fillBooks.value(fillKey) | listsAfter;
    const bool inTrades = counted & TradesList;
    const bool inOrders = counted & OrdersList;
    const bool inPositions = counted & PositionsList;
    if (inTrades && inOrders && inPositions) {
        LOG(ERROR) << QString("在tradeMap中已经存在tradeID为%1的成交记录").arg(booked.trade.tradeIdOfFill);
        return false;
    }
    if (!inTrades) {
        if constexpr (Traits::logsFillValid)
            LOG(INFO) << QString("currentTM数据有效");
        counted |= TradesList;
        if constexpr (Traits::fillsPrepended)
            trades.prepend(booked.trade);
        else
            trades.append(booked.trade);
        booked.trade.sequence = trades.size();
        booked.tradeBooked = true;
    }
    bool found = false;
    const int multiple =
        MarketInstrumentManager::instance()->getInstrument(booked.trade.instrumentId, &found).volumeMultiple;
    // Without the instrument's reference data the position step is
    // skipped, but the fill still reaches the order and the books.
    if (!found)
        LOG(ERROR) << QString("无法获取合约%1的基本信息").arg(idText(record.InstrumentID));
    // An order that is not known gets no made-up update.
    if (index >= 0) {
        booked.trade.orderKey = key;
        if (!inOrders) {
            booked.order = orders.at(index);
            LOCCTPFillArithmetic::applyFill(booked.order, booked.trade, !unpricedOrders.contains(key));
            writeOrderOfKey(index, booked.order);
            booked.orderMoved = true;
            counted |= OrdersList;
        }
    }
    if (found && !inPositions) {
        booked.positionMoved = movePositionBook(booked.trade, multiple, booked.position, booked.change);
        counted |= PositionsList;
    }
    fillBooks.insert(fillKey, counted);
    return true;
}

// Puts the order in place of its first entry, and of the others of its
// key (a broker may list a key twice). The caller holds dataMutex.
template <class Traits>
void LOCCTPSpi<Traits>::writeOrderOfKey(int index, const LOCOrderModel &order)
{
    orders[index] = order;
    if (orderIndex.size() == orders.size())
        return;
    for (int i = index + 1; i < orders.size(); ++i) {
        if (orders.at(i).orderKey == order.orderKey)
            orders[i] = order;
    }
}

// A fill is reported as the position, then the order, then the trade.
template <class Traits>
void LOCCTPSpi<Traits>::reportFill(const BookedFill &booked)
{
    LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
    if (!callback)
        return;
    if (booked.positionMoved)
        callback->onRtnPosition(ctpObject, booked.position, booked.change);
    if (booked.orderMoved)
        callback->onRtnOrder(ctpObject, booked.order, LOCOrderModelChangeType_Update);
    if (booked.tradeBooked)
        callback->onRtnTrade(ctpObject, booked.trade);
}

// What the login's order list counts: each listed order's traded volume, by
// exchange and order id, and the order a listed fill names. The caller holds
// dataMutex; rawOrders is the order list as answered.
template <class Traits>
void LOCCTPSpi<Traits>::noteListedOrders()
{
    listedTraded.clear();
    listedOrderKeys.clear();
    for (const typename Traits::OrderField &raw : rawOrders) {
        if (raw.InstrumentID[0] == 0 || raw.OrderSysID[0] == 0)
            continue;
        const QString id = exchangeOrderIdOf(raw);
        if (listedTraded.contains(id))
            continue;
        listedTraded.insert(id, raw.VolumeTraded);
        listedOrderKeys.insert(id, QString("%1|%2|%3").arg(raw.SessionID).arg(raw.FrontID).arg(idText(raw.OrderRef)));
    }
}

// What the login's position list counts: each position's opened and closed
// volume of the day (a net record counts as long, as the book takes it). The
// caller holds dataMutex.
template <class Traits>
void LOCCTPSpi<Traits>::noteListedPositions(const std::vector<typename Traits::InvestorPositionField> &records)
{
    listedPositionVolumes.clear();
    for (const typename Traits::InvestorPositionField &record : records) {
        const LOCTradeDirectionType side =
            record.PosiDirection == '3' ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
        QPair<int, int> &volumes = listedPositionVolumes[LOCCTPListedFills::positionKey(instrumentIdOf(record), side)];
        volumes.first += record.OpenVolume;
        volumes.second += record.CloseVolume;
    }
}

// Which fills of the trade list the order and position lists counted (the
// broker made them before it answered those lists). The caller holds
// dataMutex; rawTrades is the trade list in the order the fills were made.
template <class Traits>
void LOCCTPSpi<Traits>::countListedFills()
{
    QList<LOCCTPListedFills::Fill> fills;
    for (const typename Traits::TradeField &raw : rawTrades) {
        LOCCTPListedFills::Fill fill;
        fill.key = fillKeyOf(fillOf(raw));
        fill.order = exchangeOrderIdOf(raw);
        const LOCTradeDirectionType direction = LOCCTPAnswerRules::direction(raw.Direction);
        fill.opens = LOCCTPAnswerRules::offset(raw.OffsetFlag) == LOCTradeOffsetType_Open;
        fill.position = LOCCTPListedFills::positionKey(
            instrumentIdOf(raw), fill.opens ? direction : LOCCTPFillArithmetic::closedDirection(direction));
        fill.volume = raw.Volume;
        fill.price = raw.Price;
        fills.append(fill);
    }
    const QSet<QString> inOrders = LOCCTPListedFills::countedByOrders(fills, listedTraded);
    const QSet<QString> inPositions = LOCCTPListedFills::countedByPositions(fills, listedPositionVolumes);
    QHash<QString, int> books;
    if (fills.isEmpty()) {
        // No trade list to count by: the kept fills stay the trade list's.
        for (auto it = fillBooks.cbegin(); it != fillBooks.cend(); ++it)
            books.insert(it.key(), it.value() & TradesList);
    }
    for (const LOCCTPListedFills::Fill &fill : fills) {
        books.insert(fill.key, TradesList | (inOrders.contains(fill.key) ? OrdersList : NoLists)
                                   | (inPositions.contains(fill.key) ? PositionsList : NoLists));
    }
    fillBooks = books;
    priceListedOrders(LOCCTPListedFills::tradedAveragePrices(fills, inOrders, listedTraded));
}

// A broker lists an order without the price it traded at: the listed
// orders take the average of their listed fills. An order a fill moved
// since its list keeps what that fill made of it. The caller holds
// dataMutex.
template <class Traits>
void LOCCTPSpi<Traits>::priceListedOrders(const QHash<QString, double> &prices)
{
    for (auto it = prices.cbegin(); it != prices.cend(); ++it) {
        const QString key = listedOrderKeys.value(it.key());
        const int index = indexOfOrder(key);
        if (index < 0 || !unpricedOrders.contains(key))
            continue;
        LOCOrderModel order = orders.at(index);
        if (order.volumeTraded != listedTraded.value(it.key()))
            continue;
        order.tradedAveragePrice = it.value();
        writeOrderOfKey(index, order);
        unpricedOrders.remove(key);
    }
}

// Orders are only appended or replaced in place between two rebuilds,
// so an index once taken stays the first of its key.
template <class Traits>
void LOCCTPSpi<Traits>::appendOrder(const LOCOrderModel &order)
{
    orders.append(order);
    if (!orderIndex.contains(order.orderKey))
        orderIndex.insert(order.orderKey, orders.size() - 1);
}

template <class Traits>
void LOCCTPSpi<Traits>::rebuildOrderIndex()
{
    orderIndex.clear();
    for (int i = orders.size() - 1; i >= 0; --i)
        orderIndex.insert(orders.at(i).orderKey, i);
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
    if (!isErrorRspInfo(info)) {
        LOG(ERROR) << QString("%1的pRspInfo应答数据中没有包含错误").arg(answer);
        return false;
    }
    return true;
}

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
    order.orderKey = QString("%1|%2|%3").arg(loginSessionId.load()).arg(loginFrontId.load()).arg(orderRef);
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        if (indexOfOrder(order.orderKey) >= 0)
            return;
        order.instrumentId = instrumentIdOf(*record);
        order.direction = LOCCTPAnswerRules::direction(record->Direction);
        const char offset = record->CombOffsetFlag[0];
        order.offset = type == LOCRtnErrOrderType_RspOrderInsert && offset == '5'
                           ? LOCTradeOffsetType_ForceClose
                           : LOCCTPAnswerRules::offset(offset);
        order.hedge = flowHedge(record->CombHedgeFlag[0]);
        order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record->ContingentCondition);
        order.priceType = LOCCTPAnswerRules::priceType(record->OrderPriceType);
        order.limitPrice = record->LimitPrice;
        order.stopPrice = record->StopPrice;
        order.volume = record->VolumeTotalOriginal;
        order.volumeRemaining = record->VolumeTotalOriginal;
        order.volumeNotFilled = record->VolumeTotalOriginal;
        order.insertTime = currentTime();
        order.status = LOCTradeOrderStatusType_Error;
        order.statusMessage = QString("Error:%1|%2").arg(info->ErrorID).arg(brokerText(info->ErrorMsg));
        order.isOwnSession = true;
        order.orderRef = LOCCTPAnswerRules::orderRefNumber(orderRef);
        order.sequence = orders.size() + 1;
        appendOrder(order);
        refusedByAnswer.insert(order.orderKey);
    }
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onRtnErrOrder(ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
}

template <class Traits>
template <class Record>
void LOCCTPSpi<Traits>::cancelRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type)
{
    if (!refusalApplies(info, answer))
        return;
    const QString key = record ? QString("%1|%2|%3").arg(record->SessionID).arg(record->FrontID).arg(idText(record->OrderRef))
                               : QString("0|0|");
    LOCOrderModel order;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        const int index = indexOfOrder(key);
        if (index < 0) {
            LOG(ERROR) << QString("%1中未能找到对应的orderID:%2").arg(answer, key);
            return;
        }
        order = orders.at(index);
    }
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onRtnErrCancel(ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
}

// Moves the book by one fill; false when a closing fill finds nothing to
// close. The caller holds dataMutex.
template <class Traits>
bool LOCCTPSpi<Traits>::movePositionBook(const LOCTradeModel &trade, int multiple, LOCInvestorPositionModel &p,
                                         LOCPositionModelChangeType &change)
{
    if (trade.offset == LOCTradeOffsetType_Open) {
        const int index = indexOfPosition(trade.direction, trade.instrumentId);
        p = index >= 0 ? positions.at(index) : LOCInvestorPositionModel();
        LOCCTPFillArithmetic::openPosition(p, trade, multiple);
        if (index >= 0) {
            positions[index] = p;
            change = LOCPositionModelChangeType_Update;
        } else {
            positions.append(p);
            change = LOCPositionModelChangeType_New;
        }
        return true;
    }
    const LOCTradeDirectionType closed = LOCCTPFillArithmetic::closedDirection(trade.direction);
    const int index = indexOfPosition(closed, trade.instrumentId);
    if (index < 0) {
        LOG(ERROR) << QString("无法获取合约:%1-%2").arg(trade.instrumentId).arg(static_cast<int>(closed));
        return false;
    }
    p = positions.at(index);
    LOCCTPFillArithmetic::closePosition(p, trade, multiple);
    if (p.position == 0) {
        positions.removeAt(index);
        change = LOCPositionModelChangeType_Remove;
    } else {
        positions[index] = p;
        change = LOCPositionModelChangeType_Update;
    }
    return true;
}
