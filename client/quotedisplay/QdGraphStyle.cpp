#include "quotedisplay/QdGraphStyle.h"

#include "quotedisplay/QdBarType.h"
#include "quotedisplay/QdPaintContext.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace QuoteDisplay {

QPen QdGraphStyle::pen(const QColor &color, double width, double pixelRatio)
{
    const double ratio = pixelRatio > 0.0 ? pixelRatio : 1.0;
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

bool QdGraphStyle::finitePrices(const QdBarType &bar)
{
    return std::isfinite(bar.open) && std::isfinite(bar.high) && std::isfinite(bar.low)
           && std::isfinite(bar.close);
}

QPolygonF QdGraphStyle::thinned(const QPolygonF &line)
{
    QPolygonF out;
    out.reserve(std::min(int(line.size()), 4 * 4096));
    int i = 0;
    const int n = line.size();
    while (i < n) {
        const double column = std::floor(line[i].x());
        int end = i + 1;
        while (end < n && std::floor(line[end].x()) == column)
            ++end;
        if (end - i <= 4) {
            for (int k = i; k < end; ++k)
                out.append(line[k]);
        } else {
            int top = i;
            int low = i;
            for (int k = i + 1; k < end; ++k) {
                if (line[k].y() < line[top].y())
                    top = k;
                if (line[k].y() > line[low].y())
                    low = k;
            }
            out.append(line[i]);
            for (int k : {std::min(top, low), std::max(top, low)}) {
                if (k != i && k != end - 1 && out.last() != line[k])
                    out.append(line[k]);
            }
            out.append(line[end - 1]);
        }
        i = end;
    }
    return out;
}

void QdGraphStyle::addCurvePoint(QPolygonF &curve, double x, double value, const QdPaintContext &context)
{
    if (std::isnan(value))
        return;
    const double y = context.valueToY(value);
    if (curve.isEmpty())
        curve.append(QPointF(x - 1.0, y));
    curve.append(QPointF(x, y));
}

void QdGraphStyle::addCurvePoint(QPainterPath &path, double x, double value, const QdPaintContext &context)
{
    if (std::isnan(value))
        return;
    const double y = context.valueToY(value);
    if (path.elementCount() == 0)
        path.moveTo(x - 1.0, y);
    path.lineTo(x, y);
}

void QdGraphStyle::drawLines(QPainter &painter, const QVector<QLineF> &lines, const QColor &color,
                             double width, double pixelRatio)
{
    const double w = width / (pixelRatio > 0.0 ? pixelRatio : 1.0);
    QVector<QLineF> slanted;
    for (const QLineF &line : lines) {
        if (!std::isfinite(line.x1() + line.y1() + line.x2() + line.y2()))
            continue;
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
    painter.save();
    painter.setPen(pen(color, width, pixelRatio));
    painter.drawLines(slanted);
    painter.restore();
}

void QdGraphStyle::drawOutlinedPolyline(QPainter &painter, const QPolygonF &line, const QColor &outline,
                                        double outlineWidth, const QColor &color, double width,
                                        double pixelRatio)
{
    if (line.isEmpty())
        return;
    const QPolygonF thin = thinned(line);
    constexpr int piece = 32;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen(outline, outlineWidth, pixelRatio));
    // Pieces share their end points so that the line has no breaks.
    for (int first = 0; first < thin.size() - 1; first += piece)
        painter.drawPolyline(thin.constData() + first, std::min(piece + 1, int(thin.size()) - first));
    painter.setPen(pen(color, width, pixelRatio));
    painter.drawPolyline(thin);
    painter.restore();
}

} // namespace QuoteDisplay
