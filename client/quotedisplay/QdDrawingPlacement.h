#pragma once

#include "quotedisplay/QdDrawObjectMapper.h"

#include <QDateTime>
#include <QPoint>
#include <QPointF>

#include <cstdint>

namespace QuoteDisplay {

// Where the drawings being edited meet their chart: the anchors' place on
// the main pane (QdDrawObjectMapper), a point's time and price, and the
// shift of a time by what a drag moved. GUI thread only.
class QdDrawingPlacement : public QdDrawObjectMapper
{
public:
    // A press here may place an anchor: inside the main pane's plot, with a
    // time scale and a view span.
    virtual bool canPlaceAt(const QPoint &point) const = 0;
    // Null time for a point outside the main pane's plot.
    virtual QDateTime pointToChart(const QPointF &point, double &price) const = 0;
    // How far a drawing dragged from one time to another moves: bars while
    // the chart shows a bar window, trading milliseconds otherwise.
    virtual int64_t stepsBetween(const QDateTime &from, const QDateTime &to) const = 0;
    virtual QDateTime shiftTime(const QDateTime &time, int64_t steps) const = 0;
};

} // namespace QuoteDisplay
