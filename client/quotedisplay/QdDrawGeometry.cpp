/*
 * Works out in pixels where the figures run and how far a point lies from them. The line of a ray
 * is written as p1 + t * d, with t = 1 at p2, and tested against the pane's four edges, while a
 * circle is shrunk until it fits in the pane. Results that may not exist come back as an empty
 * optional, so callers have to test them before use.
 */
#include "quotedisplay/QdDrawGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

std::optional<QLineF> QdDrawGeometry::ray(const QPointF &p1, const QPointF &p2, const QRectF &pane)
{
    const QPointF d = p2 - p1;
    const bool horizontal = std::abs(d.x()) >= tiny;
    const bool vertical = std::abs(d.y()) >= tiny;
    if (!horizontal && !vertical)
        return std::nullopt;
    // One pixel of slack, so that rounding in p1 + t * d can't reject a crossing that lies exactly
    // on an edge.
    const QRectF grown = pane.adjusted(-1, -1, 1, 1);
    double best = std::numeric_limits<double>::infinity();
    // Keeps the smallest positive t whose point lies on the pane. From p1 (10, 10) through p2 (20,
    // 10) in a pane 100 wide and 50 high, the left edge gives -1 and is refused, the right edge
    // gives 9, and the ray ends at x = 100.
    auto consider = [&](double t) {
        if (!(t > 0.0) || t >= best)
            return;
        const QPointF at = p1 + t * d;
        if (at.x() >= grown.left() && at.x() <= grown.right() && at.y() >= grown.top()
            && at.y() <= grown.bottom())
            best = t;
    };
    if (horizontal) {
        consider((pane.left() - p1.x()) / d.x());
        consider((pane.right() - p1.x()) / d.x());
    }
    if (vertical) {
        consider((pane.top() - p1.y()) / d.y());
        consider((pane.bottom() - p1.y()) / d.y());
    }
    if (std::isinf(best))
        return QLineF(p1, p2);
    return QLineF(p1, p1 + best * d);
}

double QdDrawGeometry::circleRadius(const QPointF &c, const QPointF &p, const QRectF &pane)
{
    const double r0 = length(p - c);
    if (r0 <= minExtent)
        return 0.0;
    // Negative as soon as c is beyond one edge, which the clamp below turns into radius 0.
    const double nearest = std::min({c.x() - pane.left(), pane.right() - c.x(), c.y() - pane.top(),
                                     pane.bottom() - c.y()});
    return std::min(r0, std::max(nearest, 0.0));
}

QRectF QdDrawGeometry::rectangle(const QPointF &p1, const QPointF &p2)
{
    return QRectF(p1, p2).normalized();
}

std::optional<double> QdDrawGeometry::segmentDistance(const QPointF &point, const QPointF &a,
                                                      const QPointF &b)
{
    const QPointF ab = b - a;
    const double squared = QPointF::dotProduct(ab, ab);
    if (squared <= tiny)
        return std::nullopt;
    const double t = std::clamp(QPointF::dotProduct(point - a, ab) / squared, 0.0, 1.0);
    return length(point - (a + t * ab));
}

double QdDrawGeometry::length(const QPointF &v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace QuoteDisplay
