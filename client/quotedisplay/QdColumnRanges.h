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
            columns.push_back({column, x, item, item, {}, {}, {}});
        Column &c = columns.back();
        if (c.has[kind]) {
            c.low[kind] = std::min(c.low[kind], low);
            c.high[kind] = std::max(c.high[kind], high);
        } else {
            c.has[kind] = true;
            c.low[kind] = low;
            c.high[kind] = high;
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
            if (c.has[kind])
                emit(c.x, c.low[kind], c.high[kind]);
        }
    }

private:
    struct Column
    {
        int column;
        double x;
        int firstItem;
        int lastItem;
        bool has[kindCount];
        float low[kindCount];
        float high[kindCount];
    };

    std::vector<Column> columns;
};

} // namespace QuoteDisplay
