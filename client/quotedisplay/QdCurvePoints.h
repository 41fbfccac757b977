#pragma once

#include <QPointF>
#include <QPolygonF>

#include <limits>

namespace QuoteDisplay {

// The points of a curve, gathered in order, reduced to what a pixel can
// show of a curve denser than the screen: of the points that share a pixel
// column, the highest and the lowest in their order, or the last alone when
// they lie within a pixel of each other; a column of one or two points keeps
// them. Reducing while gathering spares a curve of ten thousand points both
// the memory and a second pass. GUI thread only.
class QdCurvePoints
{
public:
    void add(const QPointF &point) { add(columnOf(point.x()), point); }
    // The same, with the point's pixel column already known (columnOf).
    // Inline: a dense chart adds tens of thousands of points a frame.
    void add(int pointColumn, const QPointF &point)
    {
        if (count == 0 || pointColumn != column) {
            startColumn(pointColumn, point);
            return;
        }
        if (count == 1)
            second = point;
        if (point.y() < top.y()) {
            top = point;
            topOrder = count;
        }
        if (point.y() > low.y()) {
            low = point;
            lowOrder = count;
        }
        last = point;
        ++count;
    }
    // A point that is already all its pixel column keeps (QdColumnSamples):
    // taken as it is.
    void addKept(const QPointF &point)
    {
        if (count > 0)
            flushColumn();
        kept.append(point);
    }
    bool isEmpty() const { return count == 0 && kept.isEmpty(); }
    // The pixel column of x: its floor, without a library call (positions
    // are far inside the int range).
    static int columnOf(double x)
    {
        if (!(x > std::numeric_limits<int>::min() && x < std::numeric_limits<int>::max()))
            return x > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
        const int truncated = int(x);
        return truncated > x ? truncated - 1 : truncated;
    }
    // Every point kept, the last column's included.
    QPolygonF finish();

private:
    void startColumn(int pointColumn, const QPointF &point);
    void flushColumn();

    QPolygonF kept;
    // The column being gathered: how many points it has, the first two,
    // the highest and lowest (with whether the highest came first) and the
    // last.
    int count = 0;
    int column = 0;
    QPointF first;
    QPointF second;
    QPointF top;
    QPointF low;
    int topOrder = 0;
    int lowOrder = 0;
    QPointF last;
};

} // namespace QuoteDisplay
