#pragma once

#include "localCondOrder/manager/SeenOrderReturns.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/strategyOrder.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What a strategy sent and what became of it, by order key: each order's
// reference, volume and the lots its fills counted, its end (each order ends
// once, whatever its replayed returns say after that), the orders being
// replaced (cancelled to be sent again) and those replaced. The strategy's
// own-order map, which says which orders it still tracks, stays with the
// strategy; the book asks it through the function it was made with.
//
// Fills count while their order is own, being replaced or replaced: a re-send
// never over-trades, the order being replaced stays counted until its cancel
// is confirmed or it is found finished.
//
// Threads: the strategy's.
class StrategyOrders
{
public:
    // A re-send waiting for its order's cancel.
    struct PendingResend
    {
        double price = 0.0;
        LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType_LimitPrice;
        // Told the request sent in its place.
        std::function<void(const strategyOrder &)> sent;
        // Makes the order own again as it was (its cancel refused).
        std::function<void()> restore;
    };

    // What was sent under a key.
    struct Sent
    {
        int orderRef = 0;
        double price = 0.0;
        int volume = 0;
        int traded = 0;
    };

    // ownsOrder: whether the strategy still tracks the order as its own.
    explicit StrategyOrders(std::function<bool(const QString &orderKey)> ownsOrder);

    void noteSent(const QString &orderKey, int orderRef, double price, int volume);
    Sent sent(const QString &orderKey) const;
    // Whether fills of the order count for the strategy.
    bool counts(const QString &orderKey) const;
    // Counts a fill of the order when its fills count; true when it did.
    bool countFill(const QString &orderKey, int volume);
    // The counted orders of the list whose end is news: each ends once, but
    // an end the client inferred (LOCOrderModel::endInferred) is not the
    // broker's: the order is followed on, and the broker's later end of it
    // is news again. resumed: the counted orders of such an end that the
    // broker told of again.
    QList<LOCOrderModel> newlyEnded(const QList<LOCOrderModel> &orders, QList<LOCOrderModel> *resumed);
    // Whether a final status of the order was seen.
    bool seenEnded(const QString &orderKey) const;

    // The order is cancelled to be sent again once the cancel is confirmed.
    void awaitCancel(const QString &orderKey, PendingResend pending);
    // The re-send waiting for the order's cancel, taken; none when none waits.
    std::optional<PendingResend> takeResend(const QString &orderKey);
    // The order is replaced: no longer own, its fills still count.
    void markReplaced(const QString &orderKey);

    // The own orders (or those being replaced) of which lots may still trade
    // for all the strategy saw.
    QStringList openOrders() const;
    // The orders of which a report may still come and tell lots traded.
    QStringList followedOrders() const;
    // No report of the order can come any more.
    void stopAwaiting(const QString &orderKey);

private:
    struct Record
    {
        Sent sent;
        // The lots its final report said traded; -1 until one came.
        int finalTraded = -1;
        bool beyondReach = false;

        bool awaitsReports() const;
    };

    std::function<bool(const QString &)> ownsOrder;
    QHash<QString, Record> records;
    SeenOrderReturns seenOrders;
    QMap<QString, PendingResend> pendingResends;
    QSet<QString> replacedOrders;
};
