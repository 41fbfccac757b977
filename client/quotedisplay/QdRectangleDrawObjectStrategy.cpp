/*
 * Draws the rectangle spanned by two anchors and measures how far a point lies from its outline.
 * Both methods build it with the same geometry call and apply the same minimum extent, so one too
 * small to be drawn has no distance either.
 */
#include "quotedisplay/QdRectangleDrawObjectStrategy.h"

#include "quotedisplay/QdDrawGeometry.h"
#include "quotedisplay/QdDrawObjectMapper.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

QdDrawToolType QdRectangleDrawObjectStrategy::getToolType() const
{
    return QdDrawToolRectangle;
}

void QdRectangleDrawObjectStrategy::paint(const QdDrawObjectMapper &mapper, QPainter *painter,
                                          const QdDrawObjectParam &param) const
{
    const QRectF rect = QdDrawGeometry::rectangle(mapper.mapToPoint(param.time1, param.price1),
                                                  mapper.mapToPoint(param.time2, param.price2));
    if (rect.width() > QdDrawGeometry::minExtent && rect.height() > QdDrawGeometry::minExtent)
        painter->drawRect(rect);
}

std::optional<double> QdRectangleDrawObjectStrategy::bodyDistance(const QdDrawObjectMapper &,
                                                                  const QPointF &point,
                                                                  const QPointF &p1,
                                                                  const QPointF &p2) const
{
    const QRectF rect = QdDrawGeometry::rectangle(p1, p2);
    if (rect.width() <= QdDrawGeometry::minExtent || rect.height() <= QdDrawGeometry::minExtent)
        return std::nullopt;
    // The corners go round in order, so that neighbours in the array share an edge. Only edges
    // count: in a rectangle of 100 x 50, the centre is 25 away, not 0.
    const QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    std::optional<double> nearest;
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the outline: for i = 3 the edge runs from bottom left back to top
        // left. An edge without a distance is skipped.
        const auto d = QdDrawGeometry::segmentDistance(point, corners[i], corners[(i + 1) % 4]);
        if (d && (!nearest || *d < *nearest))
            nearest = d;
    }
    return nearest;
}

} // namespace QuoteDisplay
