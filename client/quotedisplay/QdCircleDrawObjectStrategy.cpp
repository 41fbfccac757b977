/*
 * Draws and hit-tests a circle from two anchors, the first as centre and the second setting the
 * radius. Painting and hit testing derive the radius from the same circleRadius call and apply the
 * same minExtent limit, so a circle too small to be drawn cannot be picked either.
 */
#include "quotedisplay/QdCircleDrawObjectStrategy.h"

#include "quotedisplay/QdDrawGeometry.h"
#include "quotedisplay/QdDrawObjectMapper.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

QdDrawToolType QdCircleDrawObjectStrategy::getToolType() const
{
    return QdDrawToolCircle;
}

void QdCircleDrawObjectStrategy::paint(const QdDrawObjectMapper &mapper, QPainter *painter,
                                       const QdDrawObjectParam &param) const
{
    const QPointF c = mapper.mapToPoint(param.time1, param.price1);
    const double r = QdDrawGeometry::circleRadius(c, mapper.mapToPoint(param.time2, param.price2),
                                                  mapper.paneRect());
    if (r > QdDrawGeometry::minExtent)
        painter->drawEllipse(c, r, r);
}

std::optional<double> QdCircleDrawObjectStrategy::bodyDistance(const QdDrawObjectMapper &mapper,
                                                               const QPointF &point,
                                                               const QPointF &c,
                                                               const QPointF &p2) const
{
    const double r = QdDrawGeometry::circleRadius(c, p2, mapper.paneRect());
    if (r <= QdDrawGeometry::minExtent)
        return std::nullopt;
    // Dividing by the radius makes the length relative: 1 is on the circle, less is inside.
    const QPointF v = (point - c) / r;
    const double length = QdDrawGeometry::length(v);
    // The centre counts as on the circle, so a circle can be picked there.
    if (length <= QdDrawGeometry::tiny)
        return 0.0;
    // The bracket is the circle's nearest point, in the direction of the tested point. With r = 10
    // and a point 4 right of the centre, length is 0.4, the nearest point lies 10 right and the
    // distance is 6.
    return QdDrawGeometry::length(point - (c + v * r / length));
}

} // namespace QuoteDisplay
