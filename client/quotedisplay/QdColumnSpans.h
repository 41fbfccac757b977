#pragma once

#include <QColor>
#include <QPointF>

#include <vector>

class QPainter;

namespace QuoteDisplay {

// Upright one-pixel lines gathered by device pixel column and filled in one
// go. A chart denser than the screen puts several bars into one pixel
// column; what the column can show of them is the union of their extents,
// so overlapping lines of one column become one span. On an image the spans
// are written straight into its pixels: the raster engine fills an upright
// line one scan line at a time, dozens of times slower, and a dense chart
// has thousands of them (shadows, volume, histogram). GUI thread only.
class QdColumnSpans
{
public:
    // Lines are given in logical pixels of a device with this many device
    // pixels per logical pixel; each is one device pixel wide.
    explicit QdColumnSpans(double pixelRatio);

    // The line from (x, y1) to (x, y2) with square caps, in the device
    // column that holds x; a line touching the last span of the same column
    // joins it.
    void addLine(double x, double y1, double y2);
    // The band that a stroke of the width (in device pixels) along the
    // segment from a to b covers, column by column.
    void addBand(const QPointF &a, const QPointF &b, double width);
    // The device pixels of the column that holds x from top to bottom, with
    // no caps.
    void addColumn(double x, double top, double bottom);
    bool isEmpty() const;
    // Fills every span in the colour within the painter's clip, then
    // forgets them.
    void fill(QPainter &painter, const QColor &color);

private:
    struct Span
    {
        int column;
        double top;
        double bottom;
    };

    // Device column and device rows; joins the last span when they touch.
    void addSpan(int column, double top, double bottom);
    void fillDirect(QPainter &painter, const QColor &color) const;
    bool canFillDirect(const QPainter &painter, const QColor &color) const;

    double ratio;
    std::vector<Span> spans;
};

} // namespace QuoteDisplay
