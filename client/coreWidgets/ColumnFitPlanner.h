#pragma once

#include <QVector>

// The widths of a table's columns for the width its view has, so that no
// sideways scrolling is needed to read a row: every column keeps its base
// width while they all fit; narrower, each gives up what its texts do not
// need; narrower still, the columns a trader can best do without are left
// out, the least needed first, and come back as the view grows.
class ColumnFitPlanner
{
public:
    struct Column
    {
        // The width the column has where there is room.
        int base = 0;
        // What its header and the texts in view need.
        int needed = 0;
        // 0: always shown; otherwise the higher, the sooner left out.
        int dropRank = 0;
        // What its texts take whole where that is more than they need (a
        // state with its reason, which may be cut): room for it comes before
        // any column's base width, and it never leaves a column out.
        int wanted = 0;
    };

    // One width a column, 0 for a column left out. Where even the columns
    // never left out do not fit, they keep what their texts need and the
    // view scrolls.
    static QVector<int> widths(const QVector<Column> &columns, int available);
};
