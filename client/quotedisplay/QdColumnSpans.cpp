/*
 * Turns lines and bands into spans of device rows per device column, then paints them in one
 * colour and forgets them. The add methods scale logical positions by the pixel ratio and pass
 * through addSpan, which merges a span with the newest one where it can. fill then writes straight
 * into the image when canFillDirect finds that this gives the same pixels as painting, and
 * otherwise draws one rectangle per span through the painter.
 */
#include "quotedisplay/QdColumnSpans.h"

#include "quotedisplay/QdCurvePoints.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

// A ratio that is zero, negative or NaN becomes 1, as fill divides by it.
QdColumnSpans::QdColumnSpans(double pixelRatio)
    : ratio(pixelRatio > 0.0 ? pixelRatio : 1.0)
{
}

// At ratio 2 a line at x = 3.2 from 10 to 20 lands in column 6 and covers rows 19.5 to 40.5, caps
// included.
void QdColumnSpans::addLine(double x, double y1, double y2)
{
    if (!std::isfinite(x) || !std::isfinite(y1) || !std::isfinite(y2))
        return;
    // A square cap reaches half the width past each end.
    addSpan(QdCurvePoints::columnOf(x * ratio), std::min(y1, y2) * ratio - 0.5, std::max(y1, y2) * ratio + 0.5);
}

void QdColumnSpans::addColumn(double x, double top, double bottom)
{
    if (!std::isfinite(x) || !std::isfinite(top) || !std::isfinite(bottom))
        return;
    addSpan(QdCurvePoints::columnOf(x * ratio), std::min(top, bottom) * ratio, std::max(top, bottom) * ratio);
}

void QdColumnSpans::addBand(const QPointF &a, const QPointF &b, double width)
{
    // Ordered from left to right so that the column loop can count upwards. The ends are scaled
    // here, while the width is already in device pixels.
    const QPointF from = (a.x() <= b.x() ? a : b) * ratio;
    const QPointF to = (a.x() <= b.x() ? b : a) * ratio;
    // One test covers all four numbers, since a NaN or an infinity makes the sum non-finite.
    if (!std::isfinite(from.x() + from.y() + to.x() + to.y()))
        return;
    const double half = width / 2;
    const int first = QdCurvePoints::columnOf(from.x());
    const int last = QdCurvePoints::columnOf(to.x());
    // Handled apart because a vertical segment would make the slope divide by zero.
    if (first == last) {
        addSpan(first, std::min(from.y(), to.y()) - half, std::max(from.y(), to.y()) + half);
        return;
    }
    // The part of the segment over each column, from its left end on.
    const double slope = (to.y() - from.y()) / (to.x() - from.x());
    double left = from.y();
    // From (0.5, 10) to (2.5, 14) with width 2 the slope is 2, so the columns get the heights 10
    // to 11, 11 to 13 and 13 to 14, each widened by 1 at both ends. The last column takes the end
    // point itself rather than running on to its right edge.
    for (int column = first; column <= last; ++column) {
        const double right = column == last ? to.y() : from.y() + (column + 1 - from.x()) * slope;
        addSpan(column, std::min(left, right) - half, std::max(left, right) + half);
        left = right;
    }
}

void QdColumnSpans::addSpan(int column, double top, double bottom)
{
    if (!spans.empty()) {
        Span &last = spans.back();
        // A gap of up to one row still joins: 10 to 20 and 21 to 30 become 10 to 30. Only the
        // newest span is compared, so lines of one column that arrive apart stay separate.
        if (last.column == column && top <= last.bottom + 1.0 && bottom >= last.top - 1.0) {
            last.top = std::min(last.top, top);
            last.bottom = std::max(last.bottom, bottom);
            return;
        }
    }
    spans.push_back({column, top, bottom});
}

bool QdColumnSpans::isEmpty() const
{
    return spans.empty();
}

void QdColumnSpans::fill(QPainter &painter, const QColor &color)
{
    if (spans.empty())
        return;
    if (canFillDirect(painter, color)) {
        fillDirect(painter, color);
    } else {
        for (const Span &span : spans) {
            const double top = std::floor(span.top);
            // A span of no height still fills one row.
            const double rows = std::max(1.0, std::ceil(span.bottom) - top);
            painter.fillRect(QRectF(span.column / ratio, top / ratio, 1.0 / ratio, rows / ratio), color);
        }
    }
    spans.clear();
}

// An opaque colour on a 32-bit image under a plain scale: every covered
// pixel simply takes the colour, whatever painted it before.
bool QdColumnSpans::canFillDirect(const QPainter &painter, const QColor &color) const
{
    const QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image || color.alpha() != 255)
        return false;
    const auto *image = static_cast<const QImage *>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32
        && format != QImage::Format_ARGB32)
        return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
        return false;
    // Spans hold device positions used directly as pixel indexes, so the painter must scale by
    // exactly this ratio, with no offset or rotation.
    const QTransform transform = painter.deviceTransform();
    return transform.type() <= QTransform::TxScale && std::abs(transform.m11() - ratio) < 1e-9
           && std::abs(transform.m22() - ratio) < 1e-9 && transform.dx() == 0.0 && transform.dy() == 0.0;
}

void QdColumnSpans::fillDirect(QPainter &painter, const QColor &color) const
{
    auto *image = static_cast<QImage *>(painter.device());
    QRect bounds = image->rect();
    if (painter.hasClipping()) {
        // The raster engine keeps a rectangular clip as whole device pixels.
        const QRegion clip = painter.clipRegion();
        bounds &= painter.deviceTransform().mapRect(clip.boundingRect());
    }
    if (bounds.isEmpty())
        return;
    const QRgb value = color.rgba() | 0xff000000u;
    uchar *bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (const Span &span : spans) {
        if (span.column < bounds.left() || span.column > bounds.right())
            continue;
        const int firstRow = QdCurvePoints::columnOf(span.top);
        // The last row the span reaches into: ceil(bottom) - 1.
        const int lastRow = -QdCurvePoints::columnOf(-span.bottom) - 1;
        const int top = std::max(firstRow, bounds.top());
        // A span from 9.5 to 20.5 fills rows 9 to 20. One from 4 to 4 has lastRow 3, and the inner
        // maximum keeps row 4, as the painter path does.
        const int bottom = std::min(std::max(firstRow, lastRow), bounds.bottom());
        // Four bytes per pixel holds for each of the formats canFillDirect accepts.
        uchar *pixel = bits + top * stride + span.column * 4;
        for (int row = top; row <= bottom; ++row, pixel += stride)
            *reinterpret_cast<QRgb *>(pixel) = value;
    }
}

} // namespace QuoteDisplay
