#include "coreWidgets/ColumnFitPlanner.h"

#include <algorithm>

namespace {

int natural(const ColumnFitPlanner::Column &column)
{
    return std::max({column.base, column.needed, column.wanted});
}

} // namespace

QVector<int> ColumnFitPlanner::widths(const QVector<Column> &columns, int available)
{
    // First the wanted texts as needs, at the cost of the columns they
    // outrank only.
    QVector<Column> whole = columns;
    int outranks = 0;
    for (Column &column : whole) {
        if (column.wantedOutranks > 0 && column.wanted > column.needed) {
            column.needed = column.wanted;
            outranks = std::max(outranks, column.wantedOutranks);
        }
    }
    if (outranks > 0) {
        for (Column &column : whole) {
            if (column.dropRank < outranks)
                column.dropRank = 0;
        }
        bool fits = false;
        const QVector<int> result = plan(whole, available, &fits);
        if (fits)
            return result;
    }
    bool fits = false;
    return plan(columns, available, &fits);
}

QVector<int> ColumnFitPlanner::plan(const QVector<Column> &columns, int available, bool *fits)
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
    *fits = sum(needed) <= available;

    QVector<int> result(columns.size(), 0);
    if (sum(natural) <= available) {
        for (int i = 0; i < columns.size(); ++i)
            result[i] = shown.at(i) ? natural(columns.at(i)) : 0;
        return result;
    }
    // Between the needs and that: each column its need, then the wanted
    // texts whole (a cut reason hides what the cell says, the rest of a
    // base width only pads), then the rest of the room shared out in
    // proportion to what each column gave up of its base width.
    int slack = std::max(0, available - sum(needed));
    for (int i = 0; i < columns.size(); ++i) {
        if (!shown.at(i))
            continue;
        const Column &column = columns.at(i);
        const int more = std::clamp(column.wanted - column.needed, 0, slack);
        result[i] = column.needed + more;
        slack -= more;
    }
    int given = 0;
    for (int i = 0; i < columns.size(); ++i) {
        if (shown.at(i))
            given += std::max(columns.at(i).base - result.at(i), 0);
    }
    for (int i = 0; i < columns.size() && given > 0; ++i) {
        if (shown.at(i))
            result[i] += int(qint64(std::max(columns.at(i).base - result.at(i), 0)) * slack / given);
    }
    return result;
}
