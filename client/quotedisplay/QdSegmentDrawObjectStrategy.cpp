/*
 * Draws a two-point object as a straight line and measures how far a position lies from that line.
 * Painting maps each time and price pair through the mapper, while the distance works on points
 * handed in, so the mapper is unused there.
 */
#include "quotedisplay/QdSegmentDrawObjectStrategy.h"

#include "quotedisplay/QdDrawGeometry.h"
#include "quotedisplay/QdDrawObjectMapper.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

QdDrawToolType QdSegmentDrawObjectStrategy::getToolType() const
{
    return QdDrawToolSegment;
}

void QdSegmentDrawObjectStrategy::paint(const QdDrawObjectMapper &mapper, QPainter *painter,
                                        const QdDrawObjectParam &param) const
{
    const QLineF line(mapper.mapToPoint(param.time1, param.price1),
                      mapper.mapToPoint(param.time2, param.price2));
    // Both ends can map to one point, and such a line is skipped.
    if (!line.isNull())
        painter->drawLine(line);
}

std::optional<double> QdSegmentDrawObjectStrategy::bodyDistance(const QdDrawObjectMapper &,
                                                                const QPointF &point,
                                                                const QPointF &p1,
                                                                const QPointF &p2) const
{
    return QdDrawGeometry::segmentDistance(point, p1, p2);
}

} // namespace QuoteDisplay
