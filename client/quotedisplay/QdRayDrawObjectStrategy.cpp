/*
 * Draws a ray through two anchors given as time and price, and measures how far a point lies from
 * it. Both work in the pixel coordinates of the mapper and keep to its pane.
 */
#include "quotedisplay/QdRayDrawObjectStrategy.h"

#include "quotedisplay/QdDrawGeometry.h"
#include "quotedisplay/QdDrawObjectMapper.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

QdDrawToolType QdRayDrawObjectStrategy::getToolType() const
{
    return QdDrawToolRay;
}

void QdRayDrawObjectStrategy::paint(const QdDrawObjectMapper &mapper, QPainter *painter,
                                    const QdDrawObjectParam &param) const
{
    const auto line = QdDrawGeometry::ray(mapper.mapToPoint(param.time1, param.price1),
                                          mapper.mapToPoint(param.time2, param.price2),
                                          mapper.paneRect());
    // There may be no line, or one whose ends coincide; neither is drawn.
    if (line && !line->isNull())
        painter->drawLine(*line);
}

std::optional<double> QdRayDrawObjectStrategy::bodyDistance(const QdDrawObjectMapper &mapper,
                                                            const QPointF &point, const QPointF &p1,
                                                            const QPointF &p2) const
{
    const QPointF d = p2 - p1;
    const double squared = QPointF::dotProduct(d, d);
    // Coinciding anchors give no direction, and the division below would be by zero.
    if (squared <= 0.0)
        return std::nullopt;
    // Position of the foot along the ray: 0 at p1, 1 at p2, more beyond. With p1 (0,0), p2 (10,0)
    // and point (20,3), t is 200 / 100 = 2, the foot (20,0) and the distance 3; point (-5,3) gives
    // -0.5, behind the start, so no distance.
    const double t = QPointF::dotProduct(point - p1, d) / squared;
    if (t < 0.0)
        return std::nullopt;
    const QPointF foot = p1 + t * d;
    if (!mapper.paneRect().adjusted(-2, -2, 2, 2).contains(foot))
        return std::nullopt;
    return QdDrawGeometry::length(point - foot);
}

} // namespace QuoteDisplay
