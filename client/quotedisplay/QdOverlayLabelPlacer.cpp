/*
 * Keeps a record of occupied room and hands out boxes from it. Candles are folded into one
 * vertical span per pixel column, while boxes already given out are kept as rectangles, in
 * separate lists for the pane and the price column. Candles must be added before the first
 * request, because a later one does not displace a box already returned.
 */
#include "quotedisplay/QdOverlayLabelPlacer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

namespace {

// Room between a label and the pane's edges.
constexpr double kEdge = 1.0;

} // namespace

// Each column starts with its top at the largest double and its bottom at the lowest, so
// columnFree finds it free until a candle arrives. columnBottom takes its size from columnTop,
// which must therefore stay declared first.
QdOverlayLabelPlacer::QdOverlayLabelPlacer(const QRectF &pane, const QRectF &column)
    : pane(pane), column(column),
      columnTop(size_t(std::max(0.0, std::ceil(pane.width()))), std::numeric_limits<double>::max()),
      columnBottom(columnTop.size(), std::numeric_limits<double>::lowest())
{
}

void QdOverlayLabelPlacer::addCandle(double left, double right, double top, double bottom)
{
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom))
        return;
    const int count = int(columnTop.size());
    // Rounds outwards: with the pane at 0, a candle from 10.4 to 14.2 covers columns 10 to 15.
    const int first = std::max(0, int(std::floor(left - pane.left())));
    const int last = std::min(count - 1, int(std::ceil(right - pane.left())));
    for (int c = first; c <= last; ++c) {
        columnTop[size_t(c)] = std::min(columnTop[size_t(c)], std::min(top, bottom));
        columnBottom[size_t(c)] = std::max(columnBottom[size_t(c)], std::max(top, bottom));
    }
}

bool QdOverlayLabelPlacer::columnFree(int column, double top, double bottom) const
{
    return columnTop[size_t(column)] > bottom || columnBottom[size_t(column)] < top;
}

QRectF QdOverlayLabelPlacer::inColumn(double y, double height)
{
    if (!std::isfinite(y) || column.width() <= 0 || height > column.height())
        return QRectF();
    // Centred on the line, else just below or above it, a pixel apart.
    for (double top : {y - height / 2, y + height / 2 + 1, y - 3 * height / 2 - 1}) {
        top = std::clamp(top, column.top(), column.bottom() - height);
        const QRectF tag(column.left(), top, column.width(), height);
        if (std::none_of(tags.begin(), tags.end(), [&](const QRectF &other) { return other.intersects(tag); })) {
            tags.push_back(tag);
            return tag;
        }
    }
    return QRectF();
}

QRectF QdOverlayLabelPlacer::besideLine(double y, const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    if (!std::isfinite(y) || w + 2 * kEdge > pane.width() || h > pane.height())
        return QRectF();
    const double highest = pane.top();
    const double lowest = pane.bottom() - h;
    // A width of 40.3 asks for 42 free columns: 41 under the box and a spare one at its right.
    const int span = int(std::ceil(w)) + 1;
    const int count = int(columnTop.size());
    for (double top : {y - h, y}) {
        top = std::clamp(top, highest, lowest);
        const double bottom = top + h;
        // The right-most run of free columns as wide as the label.
        int run = 0;
        // Scanning from the right makes the first full run the right-most; a blocked column
        // restarts the count.
        for (int c = count - 1 - int(kEdge); c >= int(kEdge); --c) {
            const double x = pane.left() + c;
            const QRectF column(x, top, 1.0, h);
            const bool labelled = std::any_of(placed.begin(), placed.end(),
                                              [&](const QRectF &box) { return box.intersects(column); });
            run = columnFree(c, top, bottom) && !labelled ? run + 1 : 0;
            if (run == span) {
                const QRectF box(x, top, w, h);
                placed.push_back(box);
                return box;
            }
        }
    }
    return QRectF();
}

} // namespace QuoteDisplay
