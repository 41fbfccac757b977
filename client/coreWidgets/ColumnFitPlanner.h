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
        // any column's base width.
        int wanted = 0;
        // The wanted texts whole may leave out the columns of this drop
        // rank and above; where that is not enough, or 0, they are cut
        // instead and leave no column out.
        int wantedOutranks = 0;
    };

    // One width a column, 0 for a column left out. Where even the columns
    // never left out do not fit, they keep what their texts need and the
    // view scrolls.
    static QVector<int> widths(const QVector<Column> &columns, int available);

private:
    // The widths with each column's need as given; fits tells whether the
    // needs of the columns kept fit the room.
    static QVector<int> plan(const QVector<Column> &columns, int available, bool *fits);
};
