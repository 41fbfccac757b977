#pragma once

#include <QPointF>
#include <QPolygonF>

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
    void add(const QPointF &point);
    bool isEmpty() const;
    // Every point kept, the last column's included.
    QPolygonF finish();

private:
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
