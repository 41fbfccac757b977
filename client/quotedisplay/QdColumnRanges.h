#pragma once

#include <algorithm>
#include <vector>

namespace QuoteDisplay {

// Upright lines of a chart denser than the screen, gathered per device
// pixel column and kind (rising, falling, flat) as the least and greatest
// value their bars reach: the lines of one kind in one column become one
// span, so a frame maps two values per column and kind instead of every
// bar. Gathered in value space, so the spans outlive a new value range.
// Items are added in increasing order. GUI thread only.
class QdColumnRanges
{
public:
    static constexpr int kindCount = 3;

    void clear();
    // Inline: a rebuild adds every visible bar. x is any position inside
    // the column, the one the line is drawn at.
    void add(int column, double x, int item, int kind, float low, float high)
    {
        if (columns.empty() || columns.back().column != column)
            columns.push_back({column, x, item, item, {}});
        Column &c = columns.back();
        Extent &e = c.extents[kind];
        if (e.has) {
            e.low = std::min(e.low, low);
            e.high = std::max(e.high, high);
        } else {
            e = {true, low, high};
        }
        c.lastItem = item;
    }
    // Drops the columns that hold the item or a later one; see
    // QdColumnSamples::dropFrom.
    int dropFrom(int item);
    // Calls emit(x, low, high) for each column that has lines of the kind.
    template<typename Emit>
    void forEach(int kind, Emit &&emit) const
    {
        for (const Column &c : columns) {
            if (c.extents[kind].has)
                emit(c.x, c.extents[kind].low, c.extents[kind].high);
        }
    }

    struct Extent
    {
        bool has;
        float low;
        float high;
    };

    // Calls emit(x, extents) for each column with its extent of every kind.
    template<typename Emit>
    void forEachColumn(Emit &&emit) const
    {
        for (const Column &c : columns)
            emit(c.x, c.extents);
    }

private:
    struct Column
    {
        int column;
        double x;
        int firstItem;
        int lastItem;
        Extent extents[kindCount];
    };

    std::vector<Column> columns;
};

} // namespace QuoteDisplay
