#include "localctp/localunit/LOCReturnsBook.h"

#include "localctp/localunit/LOCFillArithmetic.h"
#include "localctp/localunit/LOCListedFills.h"
#include "manager/market/MarketInstrumentManager.h"
#include "model/UnsharedCopy.h"

#include <QTime>

#include <easylogging++.h>

#include <algorithm>

namespace {

QString currentTime()
{
    return QTime::currentTime().toString("hh:mm:ss");
}

// The funds forgotten but the account they are of.
LOCTradingAccountModel clearedFunds(const LOCTradingAccountModel &funds)
{
    LOCTradingAccountModel cleared;
    cleared.accountId = funds.accountId;
    return cleared;
}

} // namespace

LOCReturnsBook::LOCReturnsBook(const Options &options)
    : options(options)
{
}

LOCReturnsBook::OrderOutcome LOCReturnsBook::bookOrderReturn(const OrderReturn &returned,
                                                             const std::function<void(LOCOrderModel &)> &makeKnown,
                                                             LOCOrderModel &order)
{
    std::lock_guard<std::mutex> lock(mutex);
    const QString &key = returned.order.orderKey;
    const int index = indexOfOrder(key);
    if (index < 0) {
        order = returned.order;
        makeKnown(order);
        order.sequence = orders.size() + 1;
        appendOrder(order);
        return OrderAdded;
    }
    order = orders.at(index);
    const OrderProgress held = refusedByAnswer.remove(key) ? OrderProgress() : order.progress();
    const OrderProgress reported = returned.order.progress();
    if (!AccountLedger::isNewerReport(held, reported)) {
        LOG(INFO) << QString("报单回报早于已有的报单状态，不做处理:%1，状态:%2，已成交:%3")
                         .arg(key, QString(QChar(returned.orderStatus)))
                         .arg(reported.volumeTraded);
        return OrderUnchanged;
    }
    order.insertTime = returned.order.insertTime;
    if (reported.accepted)
        order.orderSysId = returned.order.orderSysId;
    // The return is the broker's count of the volumes, but a fill may
    // have come before the return that counts it: what the fills
    // counted stands.
    LOCFillArithmetic::takeReturnVolumes(order, returned.order.volumeTraded, returned.order.volumeRemaining);
    order.volumeTraded = AccountLedger::tradedAfter(held.volumeTraded, order.volumeTraded);
    order.statusMessage = returned.order.statusMessage;
    order.status = LOCFillArithmetic::returnStatus(reported.status, order.volumeTraded, order.volumeRemaining);
    OrderOutcome outcome = OrderChanged;
    if (returned.cancelled) {
        order.updateTime = returned.cancelTime;
        if (order.updateTime.isEmpty())
            order.updateTime = currentTime();
        outcome = returned.rejected ? OrderRejected : OrderCancelled;
    }
    orders[index] = order;
    return outcome;
}

// Books one fill of a known order, in each book that does not count it
// yet: the trade list unless it holds the fill, the order and the position
// unless the list answered before the return came (lists) counts it (or
// the fill was applied to them before). False for a fill every book counts
// already (nothing changes).
bool LOCReturnsBook::bookFill(const FillReturn &fill, const QString &key, int lists, BookedFill &booked)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int index = indexOfOrder(key);
    if (index < 0)
        LOG(ERROR) << QString("未能取得orderID为%1对应的LOCOrderModel").arg(key);
    // The order is known from the maps: no search by exchange id.
    booked.trade = fill.trade;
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
        if (options.logsFillValid)
            LOG(INFO) << QString("currentTM数据有效");
        counted |= TradesList;
        if (options.fillsPrepended)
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
        LOG(ERROR) << QString("无法获取合约%1的基本信息").arg(fill.instrumentCode);
    // An order that is not known gets no made-up update.
    if (index >= 0) {
        booked.trade.orderKey = key;
        if (!inOrders) {
            booked.order = orders.at(index);
            LOCFillArithmetic::applyFill(booked.order, booked.trade, !unpricedOrders.contains(key));
            writeOrderOfKey(index, booked.order);
            booked.orderMoved = true;
            counted |= OrdersList;
        }
    }
    if (found && !inPositions) {
        booked.positionMoved = positions.moveByFill(booked.trade, multiple, booked.position, booked.change);
        counted |= PositionsList;
    }
    fillBooks.insert(fillKey, counted);
    return true;
}

bool LOCReturnsBook::bookRefusedInsert(LOCOrderModel &order)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (indexOfOrder(order.orderKey) >= 0)
        return false;
    order.sequence = orders.size() + 1;
    appendOrder(order);
    refusedByAnswer.insert(order.orderKey);
    return true;
}

bool LOCReturnsBook::orderOfKey(const QString &key, LOCOrderModel &order) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const int index = indexOfOrder(key);
    if (index < 0)
        return false;
    order = orders.at(index);
    return true;
}

void LOCReturnsBook::takeFunds(const LOCTradingAccountModel &funds, bool login)
{
    std::lock_guard<std::mutex> lock(mutex);
    tradingAccount = funds;
    if (login)
        loginDays.funds = AccountLedger::dayNumber(funds.tradingDay);
}

void LOCReturnsBook::clearFunds()
{
    std::lock_guard<std::mutex> lock(mutex);
    tradingAccount = clearedFunds(tradingAccount);
}

bool LOCReturnsBook::fundsKnown() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return !tradingAccount.tradingDay.isEmpty();
}

QList<LOCOrderModel> LOCReturnsBook::takeOrderList(const QList<LOCOrderModel> &listed,
                                                   const QList<ListedOrder> &counts, bool login, int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    orders = listed;
    unpricedOrders.clear();
    // Until the trade list tells their price (priceListedOrders).
    for (const LOCOrderModel &order : listed) {
        if (order.volumeTraded > 0)
            unpricedOrders.insert(order.orderKey);
    }
    listCounts.clearOrders();
    for (const ListedOrder &count : counts)
        listCounts.noteOrder(count.exchangeOrderId, count.key, count.traded);
    if (login)
        loginDays.orders = day;
    refusedByAnswer.clear();
    rebuildOrderIndex();
    return orders;
}

QList<LOCTradeModel> LOCReturnsBook::takeTradeList(const QList<LOCTradeModel> &fills, bool login, int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    const LOCLoginListCounts::Counted counted = listCounts.count(fills, options.fillDates, bookDay.load());
    if (fills.isEmpty()) {
        // No trade list to count by: the kept fills stay the trade list's.
        for (auto it = fillBooks.begin(); it != fillBooks.end(); ++it)
            it.value() &= TradesList;
    } else {
        fillBooks = counted.books;
    }
    priceListedOrders(counted.prices);
    if (login)
        loginDays.trades = day;
    if (!fills.isEmpty()) {
        trades.clear();
        // A listed fill names its order by the kept order of its exchange
        // id.
        for (LOCTradeModel trade : fills) {
            const int index = indexOfOrder(
                listCounts.orderKeyOf(LOCListedFills::exchangeOrderId(trade.exchangeId, trade.orderSysId)));
            trade.orderKey = index >= 0 ? orders.at(index).orderKey : QString();
            if (trade.orderKey.isEmpty())
                LOG(ERROR) << QString("未能找到%1对应的order").arg(trade.orderSysId);
            trade.sequence = trades.size();
            trades.append(trade);
        }
    }
    return trades;
}

void LOCReturnsBook::takeLoginPositions(const QList<LOCInvestorPositionModel> &listed,
                                        const QList<ListedPosition> &counts, int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    positions.take(listed);
    listCounts.clearPositions();
    for (const ListedPosition &count : counts)
        listCounts.notePosition(count.instrumentId, count.side, count.opened, count.closed);
    loginDays.positions = day;
}

void LOCReturnsBook::mergePositions(const QList<LOCInvestorPositionModel> &answered)
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const LOCInvestorPositionModel &position : answered)
        positions.merge(position);
}

void LOCReturnsBook::roll(int day)
{
    std::lock_guard<std::mutex> lock(mutex);
    rollPositions();
    clearDayLists();
    tradingAccount.tradingDay = QString::number(day);
    bookDay = day;
}

// A login's lists are answered one after another (funds, positions, orders,
// fills), and the broker's day may change between two of them: the lists
// answered after it are of the new day. The login is of the latest day any
// of its answers carried. A list answered on the day before is taken as a
// login of the new day would list it: its lots yesterday's, its orders gone,
// and what it counted of the fills no longer counted; the returns kept
// meanwhile bring what the new day did since. The fills, answered last, are
// of the login's day. A book that rolls with a login only is of its funds'
// day.
int LOCReturnsBook::settleLoginDay(bool &announced)
{
    std::lock_guard<std::mutex> lock(mutex);
    announced = false;
    if (!options.rollsTradingDay)
        return AccountLedger::dayNumber(tradingAccount.tradingDay);
    const int day =
        std::max({bookDay.load(), loginDays.funds, loginDays.positions, loginDays.orders, loginDays.trades});
    int rolled = NoLists;
    if (loginDays.positions > 0 && loginDays.positions < day) {
        rollPositions();
        rolled |= PositionsList;
    }
    if (loginDays.orders > 0 && loginDays.orders < day) {
        clearOrderList();
        rolled |= OrdersList;
    }
    for (auto it = fillBooks.begin(); it != fillBooks.end(); ++it)
        it.value() &= ~rolled;
    // The funds answered on the day before are the login's, of its day.
    if (loginDays.funds > 0 && loginDays.funds < day)
        tradingAccount.tradingDay = QString::number(day);
    announced = rolled != NoLists || day > bookDay.load();
    bookDay = day;
    return day;
}

LOCReturnsBook::Lists LOCReturnsBook::lists() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return Lists{UnsharedCopy::of(tradingAccount), UnsharedCopy::of(positions.all()), UnsharedCopy::of(orders),
                 UnsharedCopy::of(trades)};
}

void LOCReturnsBook::clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    tradingAccount = clearedFunds(tradingAccount);
    positions.clear();
    clearDayLists();
    loginDays = LoginDays();
    bookDay = 0;
}

QString LOCReturnsBook::fillKeyOf(const LOCTradeModel &fill) const
{
    return AccountLedger::fillIdentity(fill, options.fillDates, bookDay.load());
}

// Puts the order in place of its first entry, and of the others of its
// key (a broker may list a key twice).
void LOCReturnsBook::writeOrderOfKey(int index, const LOCOrderModel &order)
{
    orders[index] = order;
    if (orderIndex.size() == orders.size())
        return;
    for (int i = index + 1; i < orders.size(); ++i) {
        if (orders.at(i).orderKey == order.orderKey)
            orders[i] = order;
    }
}

// A broker lists an order without the price it traded at: the listed
// orders take the average of their listed fills. An order a fill moved
// since its list keeps what that fill made of it.
void LOCReturnsBook::priceListedOrders(const QList<LOCLoginListCounts::ListedPrice> &prices)
{
    for (const LOCLoginListCounts::ListedPrice &listed : prices) {
        const int index = indexOfOrder(listed.key);
        if (index < 0 || !unpricedOrders.contains(listed.key))
            continue;
        LOCOrderModel order = orders.at(index);
        if (order.volumeTraded != listed.traded)
            continue;
        order.tradedAveragePrice = listed.price;
        writeOrderOfKey(index, order);
        unpricedOrders.remove(listed.key);
    }
}

// Orders are only appended or replaced in place between two rebuilds,
// so an index once taken stays the first of its key.
void LOCReturnsBook::appendOrder(const LOCOrderModel &order)
{
    orders.append(order);
    if (!orderIndex.contains(order.orderKey))
        orderIndex.insert(order.orderKey, orders.size() - 1);
}

void LOCReturnsBook::rebuildOrderIndex()
{
    orderIndex.clear();
    for (int i = orders.size() - 1; i >= 0; --i)
        orderIndex.insert(orders.at(i).orderKey, i);
}

void LOCReturnsBook::rollPositions()
{
    positions.roll();
    listCounts.clearPositions();
}

void LOCReturnsBook::clearOrderList()
{
    orders.clear();
    orderIndex.clear();
    refusedByAnswer.clear();
    unpricedOrders.clear();
    listCounts.clearOrders();
}

void LOCReturnsBook::clearDayLists()
{
    clearOrderList();
    trades.clear();
    fillBooks.clear();
    listCounts.clearPositions();
}
