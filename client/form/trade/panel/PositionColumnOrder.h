#pragma once

#include "form/trade/panel/PositionTableData.h"

#include <QString>
#include <Qt>

#include <functional>

// The sort of the position panel's rows by one of its 21 columns. Each
// column has a strict less-than on its key; descending swaps the arguments.
// The two ratio columns can be NaN (no open cost, no equity): such rows go
// last in both orders, since NaN compares false with everything and would
// break the strict weak ordering std::stable_sort needs.
class PositionColumnOrder
{
public:
    using Compare = std::function<bool(const PositionTableData &, const PositionTableData &)>;

    static constexpr int columnCount = 21;

    // Empty for a column outside 0..20.
    static Compare comparator(int column, Qt::SortOrder order);
    // Sorts in place, stably; nothing for an unknown column.
    static void sort(QList<PositionTableData> &rows, int column, Qt::SortOrder order);

    // Puts freshly built rows in the order their earlier selves were shown
    // (rows without one follow in build order), so that rows tying in the
    // next sort stay where the trader saw them across a data update.
    static void keepShownOrder(QList<PositionTableData> &rows, const QList<PositionTableData> &shown);

    // Key texts and numbers the table shows and sorts by.
    static QString accountNames(const PositionTableData &row);
    // positionProfitByTrade / openCost; NaN without an open cost.
    static double profitRatio(const PositionTableData &row);
    // margin / dynamicEquity; NaN without equity.
    static double marginRatio(const PositionTableData &row);
};
