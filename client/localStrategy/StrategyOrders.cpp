/*
 * Keeps a strategy's book of orders by key. noteSent enters an order, countFill adds its lots, and
 * newlyEnded runs order returns through seenOrders and reports fresh ends. A replacement goes
 * through awaitCancel, takeResend and markReplaced, and counts() must hold throughout or fills are
 * dropped.
 */
#include "localStrategy/StrategyOrders.h"

StrategyOrders::StrategyOrders(std::function<bool(const QString &)> ownsOrder)
    : ownsOrder(std::move(ownsOrder))
{
}

bool StrategyOrders::Record::awaitsReports() const
{
    // Until a final report, finalTraded is -1 and the full volume bounds the wait. With 10 sent, 4
    // counted and a final report of 6, two lots are still awaited.
    return !beyondReach && sent.traded < sent.volume && (finalTraded < 0 || sent.traded < finalTraded);
}

void StrategyOrders::noteSent(const QString &orderKey, int orderRef, double price, int volume)
{
    // An existing record keeps its traded lots; only reference, price and volume are overwritten.
    Record &record = records[orderKey];
    record.sent.orderRef = orderRef;
    record.sent.price = price;
    record.sent.volume = volume;
}

StrategyOrders::Sent StrategyOrders::sent(const QString &orderKey) const
{
    // An unknown key gives zeros and adds no record.
    return records.value(orderKey).sent;
}

bool StrategyOrders::counts(const QString &orderKey) const
{
    return ownsOrder(orderKey) || pendingResends.contains(orderKey) || replacedOrders.contains(orderKey);
}

bool StrategyOrders::countFill(const QString &orderKey, int volume)
{
    if (orderKey.isEmpty() || !counts(orderKey))
        return false;
    records[orderKey].sent.traded += volume;
    return true;
}

QList<LOCOrderModel> StrategyOrders::newlyEnded(const QList<LOCOrderModel> &orders, QList<LOCOrderModel> *resumed)
{
    QList<LOCOrderModel> ended;
    for (const LOCOrderModel &order : orders) {
        if (!counts(order.orderKey))
            continue;
        // Must be read before note() takes in this return, as the test below needs the earlier
        // state.
        const bool endWasInferred = seenOrders.endInferred(order.orderKey);
        const OrderReturnNews news = seenOrders.note(order.orderKey, order);
        if (news.stale)
            continue;
        // A broker's final return after an inferred end can land in both lists.
        if (endWasInferred && !order.endInferred)
            resumed->append(order);
        if (!news.final)
            continue;
        // Its fills may still come while only the client ended it.
        auto record = records.find(order.orderKey);
        if (record != records.end() && !order.endInferred)
            record->finalTraded = order.volumeTraded;
        ended.append(order);
    }
    return ended;
}

bool StrategyOrders::seenEnded(const QString &orderKey) const
{
    return seenOrders.finished(orderKey);
}

void StrategyOrders::awaitCancel(const QString &orderKey, PendingResend pending)
{
    pendingResends.insert(orderKey, std::move(pending));
}

std::optional<StrategyOrders::PendingResend> StrategyOrders::takeResend(const QString &orderKey)
{
    auto found = pendingResends.find(orderKey);
    if (found == pendingResends.end())
        return std::nullopt;
    // Copied out before the erase, so a second call for the key finds nothing.
    PendingResend pending = *found;
    pendingResends.erase(found);
    return pending;
}

void StrategyOrders::markReplaced(const QString &orderKey)
{
    replacedOrders.insert(orderKey);
}

QStringList StrategyOrders::openOrders() const
{
    QStringList open;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // Replaced orders drop out here, though their fills still count.
        const bool followed = ownsOrder(it.key()) || pendingResends.contains(it.key());
        if (followed && it->sent.traded < it->sent.volume && !seenOrders.finished(it.key()))
            open.append(it.key());
    }
    return open;
}

QStringList StrategyOrders::followedOrders() const
{
    QStringList followed;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // Ownership and a seen end don't matter here: an ended order stays listed while reported
        // lots are uncounted.
        if (it->awaitsReports())
            followed.append(it.key());
    }
    return followed;
}

void StrategyOrders::stopAwaiting(const QString &orderKey)
{
    auto found = records.find(orderKey);
    if (found != records.end())
        found->beyondReach = true;
}
