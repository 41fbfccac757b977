#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace QuoteDisplay {

// The values of a curve denser than the screen, reduced per pixel column to
// the few that decide what QdCurvePoints keeps of the column under any
// value mapping: the first, the greatest and the least (each where it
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
            columns.push_back({column, 1, sample, sample, Sample(), sample, sample});
            return;
        }
        Column &c = columns.back();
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
                    emit(c.last.item, yOf(c.last.value));
                continue;
            }
            // Plain numbers rather than small records: copies of those
            // through the stack cost the loop more than its arithmetic.
            int topItem = c.high.item;
            double topY = yOf(c.high.value);
            int bottomItem = topItem;
            double bottomY = topY;
            auto consider = [&](const Sample &sample) {
                const double y = yOf(sample.value);
                if (y < topY || (y == topY && sample.item < topItem)) {
                    topY = y;
                    topItem = sample.item;
                }
                if (y > bottomY || (y == bottomY && sample.item < bottomItem)) {
                    bottomY = y;
                    bottomItem = sample.item;
                }
            };
            if (c.belowHigh.item >= 0)
                consider(c.belowHigh);
            consider(c.low);
            if (bottomY - topY < 1.0) {
                emit(c.last.item, yOf(c.last.value));
            } else if (topItem < bottomItem) {
                emit(topItem, topY);
                emit(bottomItem, bottomY);
            } else {
                emit(bottomItem, bottomY);
                emit(topItem, topY);
            }
        }
    }

private:
    struct Column
    {
        int column;
        int count;
        Sample first;
        Sample high;
        Sample belowHigh;
        Sample low;
        Sample last;
    };

    std::vector<Column> columns;
};

} // namespace QuoteDisplay
