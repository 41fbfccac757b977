/*
 * Formats numbers and draws lines for the graphs at widths that stay constant in device pixels.
 * Drawing picks the cheapest way by shape: upright and level lines become filled rectangles, dense
 * curves go through QdColumnSpans, and the rest is stroked with the pen made here. Outlined lines
 * are first thinned per pixel column, then drawn as a band with the line on top. Painter state is
 * saved and restored around each stroke, so callers keep their pen and brush.
 */
#include "quotedisplay/QdGraphStyle.h"

#include "quotedisplay/QdColumnSpans.h"
#include "quotedisplay/QdCurvePoints.h"

#include <QBrush>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

QPen QdGraphStyle::pen(const QColor &color, double width, double pixelRatio)
{
    const double ratio = pixelRatio > 0.0 ? pixelRatio : 1.0;
    // A width of 1 at a pixel ratio of 2 becomes 0.5 logical units, which is one device pixel.
    return QPen(QBrush(color), width / ratio, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QString QdGraphStyle::fixed(double value, int decimals)
{
    return QString::number(value, 'f', std::clamp(decimals, 0, maxDecimals));
}

QString QdGraphStyle::general(double value)
{
    return QString::number(value, 'g', 6);
}

QString QdGraphStyle::whole(double value)
{
    return QString::number(std::round(value), 'f', 0);
}

QPolygonF QdGraphStyle::thinned(const QPolygonF &line)
{
    QdCurvePoints points;
    for (const QPointF &point : line)
        points.add(point);
    return points.finish();
}

void QdGraphStyle::addCurvePoint(QdCurvePoints &curve, double x, double value,
                                 const QdPaintContextClass::ValueToY &toY)
{
    addCurvePoint(curve, QdCurvePoints::columnOf(x), x, value, toY);
}

void QdGraphStyle::drawLines(QPainter &painter, const QVector<QLineF> &lines, const QColor &color,
                             double width, double pixelRatio)
{
    const double w = width / (pixelRatio > 0.0 ? pixelRatio : 1.0);
    QVector<QLineF> slanted;
    for (const QLineF &line : lines) {
        // The sum is not finite as soon as one coordinate is NaN or infinite, so a single test
        // covers all four.
        if (!std::isfinite(line.x1() + line.y1() + line.x2() + line.y2()))
            continue;
        // A line of zero length also lands here and is filled as a square of side w. For w = 1, a
        // line at x 5 from y 10 to 20 fills 4.5 to 5.5 across and 9.5 to 20.5 down.
        if (line.x1() == line.x2()) {
            const double top = std::min(line.y1(), line.y2());
            // Square caps: the line reaches half its width past each end.
            painter.fillRect(QRectF(line.x1() - w / 2, top - w / 2, w, std::abs(line.dy()) + w), color);
        } else if (line.y1() == line.y2()) {
            const double left = std::min(line.x1(), line.x2());
            painter.fillRect(QRectF(left - w / 2, line.y1() - w / 2, std::abs(line.dx()) + w, w), color);
        } else {
            slanted.append(line);
        }
    }
    if (slanted.isEmpty())
        return;
    // Slanted lines are collected first so that the pen is set once for the whole batch.
    painter.save();
    painter.setPen(pen(color, width, pixelRatio));
    painter.drawLines(slanted);
    painter.restore();
}

bool QdGraphStyle::isDense(const QPolygonF &points)
{
    if (points.size() < 2)
        return false;
    // Mean spacing from the end points alone, which relies on the points running left to right:
    // 101 points over 150 pixels give 150 / 100 = 1.5, still dense.
    return (points.last().x() - points.first().x()) / (points.size() - 1) <= kNarrowSpacing;
}

void QdGraphStyle::drawCurve(QPainter &painter, const QPolygonF &points, const QColor &color, double pixelRatio)
{
    if (points.isEmpty())
        return;
    if (isDense(points)) {
        QdColumnSpans line(pixelRatio);
        for (int k = 0; k + 1 < points.size(); ++k)
            line.addBand(points[k], points[k + 1], 1.0);
        line.fill(painter, color);
        return;
    }
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(color, 1, pixelRatio));
    painter.drawPolyline(points);
    painter.restore();
}

void QdGraphStyle::drawOutlinedPolyline(QPainter &painter, const QPolygonF &line, const QColor &outline,
                                        double outlineWidth, const QColor &color, double width,
                                        double pixelRatio)
{
    if (line.isEmpty())
        return;
    const QPolygonF thin = thinned(line);
    QdColumnSpans band(pixelRatio);
    for (int k = 0; k + 1 < thin.size(); ++k)
        band.addBand(thin[k], thin[k + 1], outlineWidth);
    // A lone point has no segment for the loop above, so a band from the point to itself stands in
    // for it.
    if (thin.size() == 1)
        band.addBand(thin[0], thin[0], outlineWidth);
    band.fill(painter, outline);
    // Density is judged on the thinned points, since those are what gets stroked.
    if (isDense(thin)) {
        for (int k = 0; k + 1 < thin.size(); ++k)
            band.addBand(thin[k], thin[k + 1], width);
        band.fill(painter, color);
        return;
    }
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(color, width, pixelRatio));
    painter.drawPolyline(thin);
    painter.restore();
}

} // namespace QuoteDisplay
