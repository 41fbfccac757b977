/*
 * Keeps one account's orders, fills, positions and funds together with values derived from them:
 * three counters and a hash from order key to list position. The single-order and single-fill
 * operations adjust the derived values as they change the lists, while takeNewDay replaces the
 * lists wholesale and ends in refreshCounts to derive them again. Code that writes to the lists
 * directly has to call refreshCounts afterwards, or indexOfOrder answers with stale positions. The
 * duplicate guard is separate state, keyed by a text built from the order's fields.
 */
#include "model/TraderData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void TraderData::clear()
{
    *this = TraderData();
}

void TraderData::refreshCounts()
{
    orderCount = orders.size();
    tradeCount = trades.size();
    cancelCount = static_cast<qint32>(std::count_if(orders.cbegin(), orders.cend(), [](const LOCOrderModel &order) {
        return order.status == LOCTradeOrderStatusType_Canceled;
    }));
    orderIndex.clear();
    orderIndexShift = 0;
    // Runs backwards so that, for a key that occurs more than once, the lowest index is written
    // last and stays in the hash.
    for (int i = orders.size() - 1; i >= 0; --i)
        orderIndex.insert(orders.at(i).orderKey, i);
}

int TraderData::indexOfOrder(const QString &orderKey) const
{
    const auto it = orderIndex.constFind(orderKey);
    // The shift turns a stored value into today's index. After two front insertions the shift is
    // 2: the newest front order is stored as -2 and reads as 0, the former first order is stored
    // as 0 and reads as 2.
    return it == orderIndex.constEnd() ? -1 : it.value() + orderIndexShift;
}

void TraderData::appendOrder(const LOCOrderModel &order)
{
    // A key already present keeps its entry, because the index names the first order of a key. The
    // position is taken before the append, when size() is still the new order's index: with three
    // orders and a shift of 1 it stores 2, which reads back as 3.
    if (!orderIndex.contains(order.orderKey))
        orderIndex.insert(order.orderKey, orders.size() - orderIndexShift);
    orders.append(order);
    orderCount = orders.size();
    cancelCount += order.status == LOCTradeOrderStatusType_Canceled;
}

void TraderData::prependOrder(const LOCOrderModel &order)
{
    // The shift has to grow before the entry is stored, so that -orderIndexShift reads back as
    // index 0.
    ++orderIndexShift;
    // The new order comes first, so it is now the first match of its key.
    orderIndex.insert(order.orderKey, -orderIndexShift);
    orders.prepend(order);
    orderCount = orders.size();
    cancelCount += order.status == LOCTradeOrderStatusType_Canceled;
}

void TraderData::setOrderStatus(int index, LOCTradeOrderStatusType status)
{
    // The index must be valid, so a -1 from indexOfOrder has to be ruled out by the caller.
    LOCOrderModel &order = orders[index];
    // Taking the old status out and adding the new one in keeps the count right for every
    // transition; cancelled to cancelled nets to zero.
    cancelCount -= order.status == LOCTradeOrderStatusType_Canceled;
    order.status = status;
    cancelCount += status == LOCTradeOrderStatusType_Canceled;
}

void TraderData::prependFill(const LOCTradeModel &fill)
{
    trades.prepend(fill);
    tradeCount = trades.size();
}

void TraderData::takeNewDay(const QString &tradingDay, const LOCNewDayBook &book)
{
    positions = book.positions;
    orders = book.orders;
    trades = book.trades;
    tradingAccount.tradingDay = tradingDay;
    orderDuplicates.clear();
    cancelDuplicates.clear();
    orderCountAlarmed = false;
    tradeCountAlarmed = false;
    cancelCountAlarmed = false;
    // Has to follow the replacement of orders and trades, since it counts and indexes what the
    // lists hold now.
    refreshCounts();
}

void TraderData::clearTradeData()
{
    positions.clear();
    orders.clear();
    trades.clear();
    settlementInfo.clear();
    // Saved first because the next assignment resets the whole funds record, including this id.
    const QString accountId = tradingAccount.accountId;
    tradingAccount = LOCTradingAccountModel();
    tradingAccount.accountId = accountId;
    orderDuplicates.clear();
    cancelDuplicates.clear();
    orderIndex.clear();
    orderIndexShift = 0;
    orderCount = 0;
    tradeCount = 0;
    cancelCount = 0;
    orderCountAlarmed = false;
    tradeCountAlarmed = false;
    cancelCountAlarmed = false;
    fundsNotCurrentSince = QDateTime();
    positionsNotCurrentSince = QDateTime();
}

QString TraderData::notCurrentText() const
{
    QStringList parts;
    if (fundsNotCurrentSince.isValid())
        parts.append(QStringLiteral("资金自%1起非最新").arg(fundsNotCurrentSince.toString("hh:mm:ss")));
    if (positionsNotCurrentSince.isValid())
        parts.append(QStringLiteral("持仓自%1起非最新").arg(positionsNotCurrentSince.toString("hh:mm:ss")));
    return parts.join(QStringLiteral("，"));
}

QPair<QString, double> TraderData::getExchangeRate(QString instrumentId) const
{
    for (const LOCInstrumentExchangeRate &rate : exchangeRates) {
        if (rate.instrumentKey == instrumentId)
            return qMakePair(rate.currencyId, rate.exchangeRate);
    }
    return qMakePair(QString(), 1.0);
}

QString TraderData::orderSignature(const QString &instrumentId, LOCTradeDirectionType direction,
                                   LOCTradeOffsetType offset, double price, int volume)
{
    // Rounded, not cut: the same price formed two ways (479.72 typed is
    // 4797199.99... ten-thousandths, 479.72f from a quote 4797200.01) is one
    // key. A price beyond the int range would make the conversion undefined;
    // such prices all share the clamped key, which only makes the guard
    // stricter.
    const double scaled = std::clamp(std::round(price * 10000.0), -2147483648.0, 2147483647.0);
    // Only NaN differs from itself. It passes through the clamp unchanged and converting it to int
    // would be undefined, so it gets key 0.
    const int priceKey = scaled == scaled ? static_cast<int>(scaled) : 0;
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(instrumentId)
        .arg(static_cast<int>(direction))
        .arg(static_cast<int>(offset))
        .arg(priceKey)
        .arg(volume);
}

OrderDuplicationResult TraderData::checkOrderDuplication(const QString &instrumentId,
                                                         LOCTradeDirectionType direction,
                                                         LOCTradeOffsetType offset, double price, int volume,
                                                         qint64 nowMs, int openWindowMs, int closeWindowMs)
{
    const QString signature = orderSignature(instrumentId, direction, offset, price, volume);
    auto entry = orderDuplicates.find(signature);
    // A first order is recorded whatever its offset, with count 1.
    if (entry == orderDuplicates.end()) {
        orderDuplicates.insert(signature, OrderDuplicationRecord{nowMs, 1});
        return OrderDuplicationResult{false, 1};
    }
    int window = 0;
    switch (offset) {
    case LOCTradeOffsetType_Open:
        window = openWindowMs;
        break;
    case LOCTradeOffsetType_Close:
    case LOCTradeOffsetType_CloseToday:
    case LOCTradeOffsetType_CloseYesterday:
        window = closeWindowMs;
        break;
    default:
        return OrderDuplicationResult{false, 1};
    }
    // The absolute difference also covers a clock that was set back. firstTime stays put on a
    // repeat, so with a window of 1000 ms orders at 0, 600 and 1100 give first, repeat (count 2)
    // and a new run. A window of 0 or less turns the check off.
    if (window > 0 && std::llabs(entry->firstTime - nowMs) < window) {
        ++entry->count;
        return OrderDuplicationResult{true, entry->count, entry->firstTime};
    }
    *entry = OrderDuplicationRecord{nowMs, 1};
    return OrderDuplicationResult{false, 1};
}
