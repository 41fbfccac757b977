#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace QuoteDisplay {

// Screen geometry of the drawing figures, in pixels.
class QdDrawGeometry
{
public:
    // Directions and lengths below this are taken as none.
    static constexpr double tiny = 1e-4;
    // Radii, widths and heights at or below this draw nothing.
    static constexpr double minExtent = 0.01;

    // The ray from p1 through p2 to where it leaves the pane, or to p2 when it
    // never enters it going forward; none for a direction shorter than tiny.
    static std::optional<QLineF> ray(const QPointF &p1, const QPointF &p2, const QRectF &pane);
    // The radius of the circle around c through p, limited to the distance
    // from c to the pane's nearest edge (0 outside the pane).
    static double circleRadius(const QPointF &c, const QPointF &p, const QRectF &pane);
    static QRectF rectangle(const QPointF &p1, const QPointF &p2);
    // Distance from the point to the segment; none for a segment whose
    // squared length is at most tiny.
    static std::optional<double> segmentDistance(const QPointF &point, const QPointF &a,
                                                 const QPointF &b);
    static double length(const QPointF &v);
};

} // namespace QuoteDisplay
