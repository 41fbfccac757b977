#include "localctp/localunit/LOCAccountBook.h"

#include "model/UnsharedCopy.h"

#include <easylogging++.h>

namespace {

QString positionKey(const QString &instrumentId, LOCTradeDirectionType direction)
{
    return instrumentId + QLatin1Char('|') + QString::number(int(direction));
}

template <class T>
T ownCopy(const T &item)
{
    return item;
}

// An order whose texts share nothing with the booked one: a booked order's
// texts are replaced in place on the unit's thread.
LOCOrderModel ownCopy(const LOCOrderModel &order)
{
    return UnsharedCopy::of(order);
}

// A list sharing no node with the book: the unit's thread writes its
// entries in place, and a shared list would be read by the caller while
// that thread decides (unsynchronised, in Qt's reference count) whether it
// must detach first.
template <class T>
QList<T> detachedCopy(const QList<T> &list)
{
    QList<T> copy;
    copy.reserve(list.size());
    for (const T &item : list)
        copy.append(ownCopy(item));
    return copy;
}

} // namespace

void LOCAccountBook::takeLogin(Lists &&login)
{
    std::lock_guard<std::mutex> lock(mutex);
    lists = std::move(login);
    reindex();
}

void LOCAccountBook::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    LOCTradingAccountModel empty;
    empty.accountId = lists.funds.accountId;
    lists.funds = empty;
    lists.positions.clear();
    lists.orders.clear();
    lists.trades.clear();
    orderIndex.clear();
    positionIndex.clear();
}

void LOCAccountBook::reindex()
{
    // The first entry of a key wins, as a list search would find it.
    orderIndex.clear();
    positionIndex.clear();
    for (int i = 0; i < lists.orders.size(); ++i) {
        if (!orderIndex.contains(lists.orders.at(i).orderKey))
            orderIndex.insert(lists.orders.at(i).orderKey, i);
    }
    for (int i = 0; i < lists.positions.size(); ++i) {
        const QString key = positionKey(lists.positions.at(i).instrumentId, lists.positions.at(i).direction);
        if (!positionIndex.contains(key))
            positionIndex.insert(key, i);
    }
}

LOCAccountBook::OrderReport LOCAccountBook::takeOrderReport(const LOCOrderModel &order, int taking,
                                                            LOCOrderModel *merged)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int index = orderIndex.value(order.orderKey, -1);
    if (index < 0) {
        if (!(taking & Report_AddUnknown))
            return OrderReport_Unknown;
        lists.orders.append(order);
        orderIndex.insert(order.orderKey, lists.orders.size() - 1);
        if (merged)
            *merged = order;
        return OrderReport_Added;
    }
    LOCOrderModel &booked = lists.orders[index];
    if ((taking & Report_TakePrice) && bringsOnlyTradedAveragePrice(booked, order)) {
        booked.tradedAveragePrice = order.tradedAveragePrice;
        if (merged)
            *merged = UnsharedCopy::of(booked);
        return OrderReport_Priced;
    }
    if (!AccountLedger::isNewerReport(booked.progress(), order.progress())) {
        LOG(INFO) << QString("报单回报早于已有的报单状态，不做处理:%1，状态:%2，已成交:%3")
                         .arg(order.orderKey, QString(QChar(order.status)))
                         .arg(order.volumeTraded);
        return OrderReport_Stale;
    }
    updateOrderAt(order, index);
    if (merged)
        *merged = UnsharedCopy::of(lists.orders.at(index));
    return OrderReport_Updated;
}

void LOCAccountBook::updateOrderAt(const LOCOrderModel &order, int index)
{
    LOCOrderModel &booked = lists.orders[index];
    booked.tradedAveragePrice = order.tradedAveragePrice;
    // The texts are replaced where the race detector sees the old ones
    // dropped: the returns handed on share them.
    UnsharedCopy::replace(booked.insertTime, order.insertTime);
    UnsharedCopy::replace(booked.updateTime, order.updateTime);
    booked.volumeTraded = AccountLedger::tradedAfter(booked.volumeTraded, order.volumeTraded);
    booked.volumeRemaining = order.volumeRemaining;
    booked.status = order.status;
    UnsharedCopy::replace(booked.statusMessage, order.statusMessage);
    booked.orderRef = order.orderRef;
    UnsharedCopy::replace(booked.orderSysId, order.orderSysId);
}

LOCTradeOrderStatusType LOCAccountBook::derivedOrderStatus(const LOCOrderModel &order)
{
    // A cancelled or refused order keeps its end state whatever its volumes.
    if (order.status == LOCTradeOrderStatusType_Canceled || order.status == LOCTradeOrderStatusType_Error)
        return order.status;
    if (order.volumeTraded > 0 && order.volumeRemaining <= 0)
        return LOCTradeOrderStatusType_AllTraded;
    if (order.volumeTraded > 0)
        return LOCTradeOrderStatusType_PartTraded;
    // No traded volume counted, yet traded by its fills (a fill that came
    // before the return carrying the volume): that stands.
    if (order.status == LOCTradeOrderStatusType_PartTraded || order.status == LOCTradeOrderStatusType_AllTraded)
        return order.status;
    return LOCTradeOrderStatusType_NoTrade;
}

bool LOCAccountBook::takeFill(const LOCTradeModel &trade)
{
    if (!ledger->takeFill(trade))
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    lists.trades.append(trade);
    return true;
}

void LOCAccountBook::takeFunds(const LOCTradingAccountModel &funds)
{
    std::lock_guard<std::mutex> lock(mutex);
    const double optionMarketValue = lists.funds.optionMarketValue;
    lists.funds = funds;
    lists.funds.optionMarketValue = optionMarketValue;
}

int LOCAccountBook::positionIndexOf(const QString &instrumentId, LOCTradeDirectionType direction) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return positionIndex.value(positionKey(instrumentId, direction), -1);
}

void LOCAccountBook::addPosition(const LOCInvestorPositionModel &position)
{
    std::lock_guard<std::mutex> lock(mutex);
    lists.positions.append(position);
    const QString key = positionKey(position.instrumentId, position.direction);
    if (!positionIndex.contains(key))
        positionIndex.insert(key, lists.positions.size() - 1);
}

LOCInvestorPositionModel LOCAccountBook::mergePosition(const LOCInvestorPositionModel &position, int index)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || index >= lists.positions.size())
        return position;
    LOCInvestorPositionModel &booked = lists.positions[index];
    booked.openAveragePrice = position.openAveragePrice;
    booked.todayAveragePrice = position.todayAveragePrice;
    booked.yesterdayAveragePrice = position.yesterdayAveragePrice;
    booked.yesterdayVolume = position.yesterdayVolume;
    booked.todayVolume = position.todayVolume;
    booked.position = position.position;
    booked.closeProfit = position.closeProfit;
    booked.positionProfit = position.positionProfit;
    booked.commission = position.commission;
    booked.margin = position.margin;
    booked.positionCost = position.positionCost;
    booked.openCost = position.openCost;
    return booked;
}

LOCInvestorPositionModel LOCAccountBook::removePositionAt(int index)
{
    std::lock_guard<std::mutex> lock(mutex);
    LOCInvestorPositionModel removed = lists.positions.takeAt(index);
    reindex();
    return removed;
}

bool LOCAccountBook::rollTo(const QString &tradingDay, QStringList *instruments, LOCNewDayBook *rolled)
{
    if (!ledger->rollTo(tradingDay))
        return false;
    std::lock_guard<std::mutex> lock(mutex);
    for (LOCInvestorPositionModel &position : lists.positions) {
        AccountLedger::rollPosition(position);
        if (instruments && !instruments->contains(position.instrumentId))
            instruments->append(position.instrumentId);
    }
    lists.orders.clear();
    lists.trades.clear();
    lists.funds.tradingDay = tradingDay;
    reindex();
    if (rolled)
        *rolled = {detachedCopy(lists.positions), detachedCopy(lists.orders), detachedCopy(lists.trades)};
    return true;
}

int LOCAccountBook::orderIndexOf(const QString &orderKey) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return orderIndex.value(orderKey, -1);
}

bool LOCAccountBook::orderOf(const QString &orderKey, LOCOrderModel &order) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const int index = orderIndex.value(orderKey, -1);
    if (index < 0)
        return false;
    order = UnsharedCopy::of(lists.orders.at(index));
    return true;
}

QList<LOCOrderModel> LOCAccountBook::ordersCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return detachedCopy(lists.orders);
}

QList<LOCInvestorPositionModel> LOCAccountBook::positionsCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return detachedCopy(lists.positions);
}

QList<LOCTradeModel> LOCAccountBook::tradesCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return detachedCopy(lists.trades);
}

LOCTradingAccountModel LOCAccountBook::fundsCopy() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lists.funds;
}
