#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace QuoteDisplay {

// The values of a curve denser than the screen, reduced per pixel column to
// the few that decide what QdCurvePoints keeps of the column under any
// value mapping: the first two, the greatest and the least (each where it
// first occurs), the greatest below the greatest (a value on the top edge
// is drawn a pixel lower) and the last. Gathered in value space, so the
// reduction outlives a new value range and a frame maps a few samples per
// column instead of every bar. Items are added in increasing order and NaN
// values are left out. GUI thread only.
class QdColumnSamples
{
public:
    struct Sample
    {
        int item = -1;
        float value = 0.0f;
    };

    void clear();
    // Inline: a rebuild adds every visible bar of every curve.
    void add(int column, int item, float value)
    {
        if (std::isnan(value))
            return;
        if (columns.empty() || columns.back().column != column) {
            const Sample sample{item, value};
            columns.push_back({column, 1, sample, Sample(), sample, Sample(), sample, sample});
            return;
        }
        Column &c = columns.back();
        if (c.count == 1)
            c.second = {item, value};
        if (value > c.high.value) {
            c.belowHigh = c.high;
            c.high = {item, value};
        } else if (value < c.high.value && (c.belowHigh.item < 0 || value > c.belowHigh.value)) {
            c.belowHigh = {item, value};
        }
        if (value < c.low.value)
            c.low = {item, value};
        c.last = {item, value};
        ++c.count;
    }
    // Drops the columns that hold the item or a later one and returns the
    // first item of the first column dropped (the item itself when none
    // was), from which the columns are to be gathered again.
    int dropFrom(int item);
    bool isEmpty() const;
    // The first sample gathered; the curve's lead point hangs off it.
    Sample front() const;
    // Calls emit(item, y) for what QdCurvePoints keeps of each column with
    // y = yOf(value): a column of one or two samples keeps them; a larger
    // one its highest and lowest point in their order, or its last alone
    // when they lie within a pixel of each other.
    template<typename YOf, typename Emit>
    void forEachKept(YOf &&yOf, Emit &&emit) const
    {
        for (const Column &c : columns) {
            if (c.count <= 2) {
                emit(c.first.item, yOf(c.first.value));
                if (c.count == 2)
                    emit(c.second.item, yOf(c.second.value));
                continue;
            }
            Point top{c.high.item, yOf(c.high.value)};
            Point bottom = top;
            const Point candidates[2] = {{c.belowHigh.item, c.belowHigh.item < 0 ? 0.0 : yOf(c.belowHigh.value)},
                                         {c.low.item, yOf(c.low.value)}};
            for (const Point &p : candidates) {
                if (p.item < 0)
                    continue;
                if (p.y < top.y || (p.y == top.y && p.item < top.item))
                    top = p;
                if (p.y > bottom.y || (p.y == bottom.y && p.item < bottom.item))
                    bottom = p;
            }
            if (bottom.y - top.y < 1.0) {
                emit(c.last.item, yOf(c.last.value));
            } else {
                const Point &earlier = top.item < bottom.item ? top : bottom;
                const Point &later = top.item < bottom.item ? bottom : top;
                emit(earlier.item, earlier.y);
                emit(later.item, later.y);
            }
        }
    }

private:
    struct Point
    {
        int item;
        double y;
    };

    struct Column
    {
        int column;
        int count;
        Sample first;
        Sample second;
        Sample high;
        Sample belowHigh;
        Sample low;
        Sample last;
    };

    std::vector<Column> columns;
};

} // namespace QuoteDisplay
