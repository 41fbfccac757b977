/*
 * Orders the position table's rows by a chosen column and keeps that order steady from one rebuild
 * to the next. A column number picks a key, the key is wrapped into a less-than, and a stable sort
 * applies it, so rows with equal keys keep the order they came in. After a rebuild the caller
 * first restores the shown order and then sorts; the other way round would undo the sort. The
 * ratio and account-name functions serve as sort keys here and also supply the table's texts, so
 * what is shown and what is sorted agree.
 */
#include "form/trade/panel/PositionColumnOrder.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Swapping the arguments keeps equal keys unordered both ways. Negating the ascending test instead
// would call equal keys "less" and break the sort.
template <class Key>
PositionColumnOrder::Compare ordered(Key key, Qt::SortOrder order)
{
    if (order == Qt::DescendingOrder)
        return [key](const PositionTableData &a, const PositionTableData &b) { return key(b) < key(a); };
    return [key](const PositionTableData &a, const PositionTableData &b) { return key(a) < key(b); };
}

// NaN keys after every number, whichever the order.
template <class Key>
PositionColumnOrder::Compare orderedNumber(Key key, Qt::SortOrder order)
{
    const bool descending = order == Qt::DescendingOrder;
    return [key, descending](const PositionTableData &a, const PositionTableData &b) {
        const double x = key(a);
        const double y = key(b);
        // With 5 and NaN this gives true, with NaN and 5 false, and with two NaNs false both ways,
        // so they tie.
        if (std::isnan(x) || std::isnan(y))
            return !std::isnan(x) && std::isnan(y);
        return descending ? y < x : x < y;
    };
}

// The row's position: one account's in detail mode; in merged mode the
// instrument and direction, with the first account's keys.
QString rowKey(const PositionTableData &row)
{
    const LOCInvestorPositionModel &p = row.position;
    const QString account = row.accounts.isEmpty() ? QString() : row.accounts.first().tradeId;
    // A row without accounts gets an empty account field; the separators keep neighbouring fields
    // from running together.
    return QString("%1|%2|%3|%4")
        .arg(account, p.instrumentId, QString::number(int(p.direction)), QString::number(int(p.hedge)));
}

} // namespace

PositionColumnOrder::Compare PositionColumnOrder::comparator(int column, Qt::SortOrder order)
{
    using Row = PositionTableData;
    switch (column) {
    case 0: return ordered([](const Row &r) { return r.product.name; }, order);
    case 1: return ordered([](const Row &r) { return r.position.instrumentId; }, order);
    // Negative days, shown as "--", sort as plain numbers and so come first in ascending order.
    case 2: return ordered([](const Row &r) { return r.daysToExpiry; }, order);
    case 3: return ordered([](const Row &r) { return char(r.position.direction); }, order);
    case 4: return ordered([](const Row &r) { return r.position.position; }, order);
    // Must match the figure in the table: 10 lots with 3 pending sort as 7.
    case 5: return ordered([](const Row &r) { return r.position.position - r.pendingCloseVolume; }, order);
    case 6: return ordered([](const Row &r) { return r.position.yesterdayVolume; }, order);
    case 7: return ordered([](const Row &r) { return r.position.todayVolume; }, order);
    case 8: return orderedNumber([](const Row &r) { return r.position.openAveragePrice; }, order);
    case 9: return orderedNumber([](const Row &r) { return r.profitSpread; }, order);
    case 10: return orderedNumber([](const Row &r) { return r.position.positionProfitByTrade; }, order);
    case 11: return orderedNumber(&PositionColumnOrder::profitRatio, order);
    case 12: return orderedNumber([](const Row &r) { return r.position.margin; }, order);
    case 13: return orderedNumber(&PositionColumnOrder::marginRatio, order);
    case 14: return orderedNumber([](const Row &r) { return r.holdingAveragePrice; }, order);
    case 15: return orderedNumber([](const Row &r) { return r.position.positionProfit; }, order);
    case 16: return orderedNumber([](const Row &r) { return r.tradeProfitBase; }, order);
    case 17: return orderedNumber([](const Row &r) { return r.positionProfitBase; }, order);
    case 18: return ordered([](const Row &r) { return r.position.currencyId; }, order);
    case 19: return ordered([](const Row &r) { return char(r.position.hedge); }, order);
    case 20: return ordered(&PositionColumnOrder::accountNames, order);
    default: return {};
    }
}

void PositionColumnOrder::sort(QList<PositionTableData> &rows, int column, Qt::SortOrder order)
{
    const Compare less = comparator(column, order);
    // An unknown column yields an empty function, which would throw if the sort called it.
    if (less)
        std::stable_sort(rows.begin(), rows.end(), less);
}

void PositionColumnOrder::keepShownOrder(QList<PositionTableData> &rows, const QList<PositionTableData> &shown)
{
    QHash<QString, int> place;
    for (int i = 0; i < shown.size(); ++i)
        place.insert(rowKey(shown.at(i)), i);
    // One past the last shown index: with 3 shown rows the places are 0 to 2 and a new row gets 3,
    // so it lands behind them.
    const int unseen = shown.size();
    QList<QPair<int, PositionTableData>> keyed;
    keyed.reserve(rows.size());
    // The rows are moved out here, so nothing may read the list until it is refilled below.
    for (PositionTableData &row : rows)
        keyed.append(qMakePair(place.value(rowKey(row), unseen), std::move(row)));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    rows.clear();
    for (auto &entry : keyed)
        rows.append(std::move(entry.second));
}

QString PositionColumnOrder::accountNames(const PositionTableData &row)
{
    QStringList names;
    for (const PositionAccountItem &item : row.accounts)
        names.append(item.accountName);
    return names.join(",");
}

double PositionColumnOrder::profitRatio(const PositionTableData &row)
{
    // Plain division would give infinity for a profit over zero cost, which would sort as a
    // number; NaN sends the row last.
    if (row.position.openCost == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return row.position.positionProfitByTrade / row.position.openCost;
}

double PositionColumnOrder::marginRatio(const PositionTableData &row)
{
    // Negative equity passes this test, and the resulting ratio sorts as an ordinary number.
    if (row.dynamicEquity == 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return row.position.margin / row.dynamicEquity;
}
