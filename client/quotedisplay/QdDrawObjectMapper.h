#pragma once

#include <QDateTime>
#include <QPointF>
#include <QRectF>

namespace QuoteDisplay {

// How the drawing strategies reach the screen: the chart widget maps anchors
// of its main pane.
class QdDrawObjectMapper
{
public:
    virtual ~QdDrawObjectMapper() = default;
    virtual QPointF mapToPoint(const QDateTime &time, double price) const = 0;
    virtual QRectF paneRect() const = 0;
    virtual double pixelRatio() const = 0;
};

} // namespace QuoteDisplay
