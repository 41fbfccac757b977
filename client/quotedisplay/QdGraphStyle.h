#pragma once

#include "quotedisplay/QdBarType.h"
#include "quotedisplay/QdCurvePoints.h"
#include "quotedisplay/QdPaintContextClass.h"

#include <QColor>
#include <QPen>
#include <QLineF>
#include <QPolygonF>
#include <QVector>
#include <QString>

#include <cmath>

class QPainter;

namespace QuoteDisplay {


// Pens and number texts shared by the graphs. Widths are nominal pixels,
// divided by the device pixel ratio so that they are screen pixels. Number
// texts come from QString::number with a bounded digit count, never from a
// format string built from data.
class QdGraphStyle
{
public:
    // Decimals a value text may carry; precisions outside are clamped.
    static constexpr int maxDecimals = 10;

    static QPen pen(const QColor &color, double width, double pixelRatio);
    // Fixed notation with the series' decimals.
    static QString fixed(double value, int decimals);
    // Shortest general notation with six significant digits.
    static QString general(double value);
    // A count (volume, open interest) as the whole number it is, however
    // large.
    static QString whole(double value);
    // The line with the points that share a pixel column reduced to what a
    // pixel can show of a line denser than the screen: the highest and the
    // lowest of them in their order, or the last alone when they lie within
    // a pixel of each other. Columns of one or two points keep them.
    static QPolygonF thinned(const QPolygonF &line);
    // Whether open, high, low and close are all numbers: a bar without them
    // is left out of ranges and drawings rather than drawn at NaN.
    static bool finitePrices(const QdBarType &bar)
    {
        return std::isfinite(bar.open) && std::isfinite(bar.high) && std::isfinite(bar.low)
               && std::isfinite(bar.close);
    }
    // Adds the point (x, y of value) to a curve; the first point is led by
    // one a pixel to its left, so that a lone point shows as a dash. A NaN
    // value adds nothing.
    static void addCurvePoint(QdCurvePoints &curve, double x, double value,
                              const QdPaintContextClass::ValueToY &toY);
    // The same with x's pixel column already known.
    static void addCurvePoint(QdCurvePoints &curve, int column, double x, double value,
                              const QdPaintContextClass::ValueToY &toY)
    {
        if (std::isnan(value))
            return;
        const double y = toY(value);
        if (curve.isEmpty())
            curve.add(QPointF(x - 1.0, y));
        curve.add(column, QPointF(x, y));
    }
    // Lines of the given width in screen pixels. Upright and level lines
    // are filled as thin rectangles: the raster engine strokes them many
    // times slower, and a chart has thousands (shadows, volume, histogram).
    static void drawLines(QPainter &painter, const QVector<QLineF> &lines, const QColor &color,
                          double width, double pixelRatio);
    // A line through the points, one pixel wide. A line denser than the
    // screen (points kNarrowSpacing or less apart) is filled column by
    // column, crisp, as the dense candles are: antialiased, its thousands
    // of segments would cost the rasteriser milliseconds.
    static void drawCurve(QPainter &painter, const QPolygonF &points, const QColor &color, double pixelRatio);
    // Points this close together or closer make a dense line.
    static constexpr double kNarrowSpacing = 1.5;
    static bool isDense(const QPolygonF &points);
    // A line over a band of the outline colour that keeps it clear of what
    // lies below. The band is filled column by column: a wide stroke along
    // thousands of points costs the rasteriser tens of milliseconds.
    static void drawOutlinedPolyline(QPainter &painter, const QPolygonF &line, const QColor &outline,
                                     double outlineWidth, const QColor &color, double width,
                                     double pixelRatio);
};

} // namespace QuoteDisplay
