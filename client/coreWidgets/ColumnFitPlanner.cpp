#include "coreWidgets/ColumnFitPlanner.h"

#include <algorithm>

namespace {

int natural(const ColumnFitPlanner::Column &column)
{
    return std::max(column.base, column.needed);
}

} // namespace

QVector<int> ColumnFitPlanner::widths(const QVector<Column> &columns, int available)
{
    QVector<bool> shown(columns.size(), true);
    const auto sum = [&](int (*width)(const Column &)) {
        int total = 0;
        for (int i = 0; i < columns.size(); ++i) {
            if (shown.at(i))
                total += width(columns.at(i));
        }
        return total;
    };
    const auto needed = [](const Column &column) { return column.needed; };
    while (sum(natural) > available && sum(needed) > available) {
        int drop = -1;
        for (int i = 0; i < columns.size(); ++i) {
            if (shown.at(i) && columns.at(i).dropRank > 0
                && (drop < 0 || columns.at(i).dropRank >= columns.at(drop).dropRank))
                drop = i;
        }
        if (drop < 0)
            break;
        shown[drop] = false;
    }

    QVector<int> result(columns.size(), 0);
    const int naturalTotal = sum(natural);
    const int neededTotal = sum(needed);
    // Between the two, each column gets its need and a share of the rest in
    // proportion to what it gave up.
    const int slack = std::max(0, available - neededTotal);
    const int given = naturalTotal - neededTotal;
    for (int i = 0; i < columns.size(); ++i) {
        if (!shown.at(i))
            continue;
        const Column &column = columns.at(i);
        if (naturalTotal <= available || given <= 0)
            result[i] = naturalTotal <= available ? natural(column) : column.needed;
        else
            result[i] = column.needed + int(qint64(natural(column) - column.needed) * slack / given);
    }
    int spare = available;
    for (int width : result)
        spare -= width;
    for (int i = 0; i < columns.size() && spare > 0; ++i) {
        const int more = shown.at(i) ? std::min(spare, columns.at(i).wanted - result.at(i)) : 0;
        if (more > 0) {
            result[i] += more;
            spare -= more;
        }
    }
    return result;
}
