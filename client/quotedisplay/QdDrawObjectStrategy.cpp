/*
 * Decides which part of a drawing a point touches, in the same way for every tool that doesn't
 * override it. Both anchors are mapped to the screen and tried before the figure, so an anchor
 * wins where it lies on the body. The derived strategy supplies only the body's distance.
 */
#include "quotedisplay/QdDrawObjectStrategy.h"

#include "quotedisplay/QdDrawGeometry.h"
#include "quotedisplay/QdDrawObjectMapper.h"
#include "quotedisplay/QdDrawObjects.h"

#include <algorithm>

namespace QuoteDisplay {

bool QdDrawObjectStrategy::accepts(const QdDrawObjectParam &param) const
{
    return param.toolType == getToolType();
}

QdDrawHitResult QdDrawObjectStrategy::hitTest(const QdDrawObjectMapper &mapper, QPointF point,
                                              const QdDrawObjectParam &param, int index) const
{
    const QPointF p1 = mapper.mapToPoint(param.time1, param.price1);
    const QPointF p2 = mapper.mapToPoint(param.time2, param.price2);
    const double w = param.width;
    // Width 1 gives 6 pixels here and 4 for the body, width 4 gives 10 and 6.
    const double anchorTolerance = std::max(2.5 * w, 6.0);
    const double toAnchor1 = QdDrawGeometry::length(point - p1);
    if (toAnchor1 <= anchorTolerance)
        return {index, 1, toAnchor1};
    const double toAnchor2 = QdDrawGeometry::length(point - p2);
    if (toAnchor2 <= anchorTolerance)
        return {index, 2, toAnchor2};
    if (!isDrawObjectValid(param))
        return {};
    const std::optional<double> body = bodyDistance(mapper, point, p1, p2);
    if (body && *body <= std::max(w + 2.0, 4.0))
        return {index, 3, *body};
    return {};
}

} // namespace QuoteDisplay
