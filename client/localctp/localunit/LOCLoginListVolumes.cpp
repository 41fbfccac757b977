#include "localctp/localunit/LOCLoginListVolumes.h"

#include "localctp/localunit/LOCFillArithmetic.h"
#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "localctp/localunit/LOCAccountBook.h"

void LOCLoginListVolumes::clearOrders()
{
    listedTraded.clear();
    listedOrderKeys.clear();
}

void LOCLoginListVolumes::clearPositions()
{
    listedPositionVolumes.clear();
}

// What the login's order list counts: each listed order's traded volume, by
// exchange and order id, and the order a listed fill names (the first one
// listed of an id).
void LOCLoginListVolumes::noteOrder(const QString &exchangeOrderId, const QString &key, int traded)
{
    if (listedTraded.contains(exchangeOrderId))
        return;
    listedTraded.insert(exchangeOrderId, traded);
    listedOrderKeys.insert(exchangeOrderId, key);
}

// What the login's position list counts: each position's opened and closed
// volume of the day.
void LOCLoginListVolumes::notePosition(const QString &instrumentId, LOCTradeDirectionType side, int opened,
                                      int closed)
{
    QPair<int, int> &volumes = listedPositionVolumes[LOCFillsCountedByLists::positionKey(instrumentId, side)];
    volumes.first += opened;
    volumes.second += closed;
}

QString LOCLoginListVolumes::orderKeyOf(const QString &exchangeOrderId) const
{
    return listedOrderKeys.value(exchangeOrderId);
}

// The order and position lists counted the fills the broker made before it
// answered them. A broker lists an order without the price it traded at:
// the listed orders take the average of their listed fills.
LOCLoginListVolumes::Counted LOCLoginListVolumes::count(const QList<LOCTradeModel> &fills,
                                                      AccountLedger::FillDates fillDates, int day) const
{
    QList<LOCFillsCountedByLists::Fill> listed;
    for (const LOCTradeModel &trade : fills) {
        LOCFillsCountedByLists::Fill fill;
        fill.key = AccountLedger::fillIdentity(trade, fillDates, day);
        fill.order = LOCFillsCountedByLists::exchangeOrderId(trade.exchangeId, trade.orderSysId);
        fill.opens = trade.offset == LOCTradeOffsetType_Open;
        fill.position = LOCFillsCountedByLists::positionKey(
            trade.instrumentId, fill.opens ? trade.direction : LOCFillArithmetic::closedDirection(trade.direction));
        fill.volume = trade.volume;
        fill.price = trade.price;
        listed.append(fill);
    }
    const QSet<QString> inOrders = LOCFillsCountedByLists::countedByOrders(listed, listedTraded);
    const QSet<QString> inPositions = LOCFillsCountedByLists::countedByPositions(listed, listedPositionVolumes);
    Counted counted;
    for (const LOCFillsCountedByLists::Fill &fill : listed) {
        int lists = LOCAccountBook::TradesList;
        if (inOrders.contains(fill.key))
            lists |= LOCAccountBook::OrdersList;
        if (inPositions.contains(fill.key))
            lists |= LOCAccountBook::PositionsList;
        counted.books.insert(fill.key, lists);
    }
    const QHash<QString, double> prices = LOCFillsCountedByLists::tradedAveragePrices(listed, inOrders, listedTraded);
    for (auto it = prices.cbegin(); it != prices.cend(); ++it)
        counted.prices.append(ListedPrice{listedOrderKeys.value(it.key()), it.value(), listedTraded.value(it.key())});
    return counted;
}
