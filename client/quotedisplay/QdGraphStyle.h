#pragma once

#include <QColor>
#include <QPen>
#include <QLineF>
#include <QPolygonF>
#include <QVector>
#include <QString>

class QPainter;
class QPainterPath;

namespace QuoteDisplay {

class QdPaintContext;
struct QdBarType;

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
    // A line drawn wide in the outline colour and then thin on top. The wide
    // stroke goes in short pieces: one polygon of thousands of self-crossing
    // edges costs the rasteriser far more than many small ones.
    // The line with the points that share a pixel column reduced to the
    // first, the highest, the lowest and the last of them: what a pixel can
    // show of a line denser than the screen, at a fraction of the cost.
    static QPolygonF thinned(const QPolygonF &line);
    // Whether open, high, low and close are all numbers: a bar without them
    // is left out of ranges and drawings rather than drawn at NaN.
    static bool finitePrices(const QdBarType &bar);
    // Adds the point (x, y of value) to a curve; the first point is led by
    // one a pixel to its left, so that a lone point shows as a dash. A NaN
    // value adds nothing.
    static void addCurvePoint(QPolygonF &curve, double x, double value, const QdPaintContext &context);
    static void addCurvePoint(QPainterPath &path, double x, double value, const QdPaintContext &context);
    // Lines of the given width in screen pixels. Upright and level lines
    // are filled as thin rectangles: the raster engine strokes them many
    // times slower, and a chart has thousands (shadows, volume, histogram).
    static void drawLines(QPainter &painter, const QVector<QLineF> &lines, const QColor &color,
                          double width, double pixelRatio);
    static void drawOutlinedPolyline(QPainter &painter, const QPolygonF &line, const QColor &outline,
                                     double outlineWidth, const QColor &color, double width,
                                     double pixelRatio);
};

} // namespace QuoteDisplay
