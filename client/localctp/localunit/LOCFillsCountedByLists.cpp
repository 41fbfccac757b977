#include "localctp/localunit/LOCFillsCountedByLists.h"

namespace {

// The fills a list counts when it counts, per group, the volume of the
// group's fills in the order they were made up to its limit: once a fill is
// past the limit, so are the group's later ones. A group the list does not
// name counts nothing.
template <class GroupOf, class LimitOf>
QSet<QString> countedInOrder(const QList<LOCFillsCountedByLists::Fill> &fills, GroupOf groupOf, LimitOf limitOf)
{
    QSet<QString> counted;
    QHash<QString, int> left;
    for (const LOCFillsCountedByLists::Fill &fill : fills) {
        const QString group = groupOf(fill);
        auto it = left.find(group);
        if (it == left.end())
            it = left.insert(group, limitOf(fill));
        it.value() -= fill.volume;
        if (it.value() >= 0)
            counted.insert(fill.key);
    }
    return counted;
}

} // namespace

QSet<QString> LOCFillsCountedByLists::countedByOrders(const QList<Fill> &fills, const QHash<QString, int> &tradedByOrder)
{
    return countedInOrder(
        fills, [](const Fill &fill) { return fill.order; },
        [&](const Fill &fill) { return tradedByOrder.value(fill.order, 0); });
}

QHash<QString, double> LOCFillsCountedByLists::tradedAveragePrices(const QList<Fill> &fills, const QSet<QString> &counted,
                                                              const QHash<QString, int> &tradedByOrder)
{
    QHash<QString, QPair<int, double>> sums;
    for (const Fill &fill : fills) {
        if (!counted.contains(fill.key))
            continue;
        QPair<int, double> &sum = sums[fill.order];
        sum.first += fill.volume;
        sum.second += fill.volume * fill.price;
    }
    QHash<QString, double> prices;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        if (it.value().first > 0 && it.value().first == tradedByOrder.value(it.key(), 0))
            prices.insert(it.key(), it.value().second / it.value().first);
    }
    return prices;
}

QSet<QString> LOCFillsCountedByLists::countedByPositions(const QList<Fill> &fills,
                                                    const QHash<QString, QPair<int, int>> &openedClosed)
{
    // Opening and closing fills of one position are counted apart.
    return countedInOrder(
        fills, [](const Fill &fill) { return fill.position + (fill.opens ? QLatin1String("|open") : QLatin1String("|close")); },
        [&](const Fill &fill) {
            const QPair<int, int> volumes = openedClosed.value(fill.position, qMakePair(0, 0));
            return fill.opens ? volumes.first : volumes.second;
        });
}

QString LOCFillsCountedByLists::exchangeOrderId(const QString &exchangeId, const QString &orderSysId)
{
    return exchangeId.trimmed() + QLatin1Char('|') + orderSysId.trimmed();
}

QString LOCFillsCountedByLists::positionKey(const QString &instrumentId, LOCTradeDirectionType side)
{
    return instrumentId + QLatin1Char('|') + QString::number(int(side));
}
