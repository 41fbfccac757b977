/*
 * Computes where an overlay line lies and paints it with its label. Both paint functions take
 * their height from overlayLineY, whose NaN means that nothing is drawn. The shorter overload
 * picks a label box at the left edge of the pane and passes it on to the longer one, which does
 * the drawing and restores the painter's state afterwards.
 */
#include "quotedisplay/QdOverlayLines.h"

#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdOverlayLineMapper.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTextOption>

#include <cmath>

namespace QuoteDisplay {

namespace {

// One device pixel wide: a ratio of 2 gives a width of 0.5. The ratio must be above zero, which
// the caller sees to.
QPen linePen(const QColor &color, double ratio)
{
    return QPen(QBrush(color), 1.0 / ratio, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// A stored style outside Qt's line styles draws dashed, the lines' default.
Qt::PenStyle penStyle(int style)
{
    return style >= Qt::NoPen && style <= Qt::CustomDashLine ? static_cast<Qt::PenStyle>(style)
                                                              : Qt::DashLine;
}

} // namespace

double overlayLineY(const QdOverlayLineMapper &mapper, const QdOverlayLineItem &item)
{
    if (!item.visible || item.text.isEmpty())
        return std::nan("");
    double y;
    if (item.price >= mapper.maxValue())
        y = mapper.valueToY(mapper.maxValue());
    else if (item.price <= mapper.minValue())
        y = mapper.valueToY(mapper.minValue()) - 0.5;
    else
        y = mapper.valueToY(item.price);
    // A NaN price compares false both ways and maps to NaN.
    return y;
}

// The two extra pixels match the one-pixel inset of the text; QdOverlayLabelLayout::place adds the
// same amount.
QSizeF overlayLabelSize(const QFont &font, const QdOverlayLineItem &item)
{
    const QFontMetricsF metrics(font);
    return QSizeF(metrics.horizontalAdvance(item.text) + 2.0, metrics.height() + 2.0);
}

void paintOverlayLine(const QdOverlayLineMapper &mapper, QPainter *painter,
                      const QdOverlayLineItem &item)
{
    if (!painter)
        return;
    const double y = overlayLineY(mapper, item);
    if (!std::isfinite(y))
        return;
    const QRectF pane = mapper.paneRect();
    const QSizeF size = overlayLabelSize(painter->font(), item);
    // With the pane's top at 0 and a label 16 high, a line at 10 has its label below it, while a
    // line at 30 has it above, from 14.
    const double top = size.height() > y - pane.top() ? y : y - size.height();
    paintOverlayLine(mapper, painter, item, QRectF(QPointF(pane.left() + 1.0, top), size), item.text);
}

void paintOverlayLine(const QdOverlayLineMapper &mapper, QPainter *painter,
                      const QdOverlayLineItem &item, const QRectF &labelBox, const QString &text)
{
    if (!painter)
        return;
    const double y = overlayLineY(mapper, item);
    if (!std::isfinite(y))
        return;
    const double ratio = mapper.pixelRatio() > 0.0 ? mapper.pixelRatio() : 1.0;
    const QRectF pane = mapper.paneRect();
    painter->save();
    QPen pen = linePen(item.lineColor, ratio);
    // The style has to be set before the pattern: setStyle drops a dash pattern, and
    // setDashPattern switches the pen to custom dashes.
    pen.setStyle(penStyle(item.penStyle));
    if (!item.dashPattern.isEmpty())
        pen.setDashPattern(item.dashPattern);
    painter->setPen(pen);
    painter->drawLine(QLineF(pane.left(), y, pane.left() + pane.width(), y));
    if (!labelBox.isEmpty()) {
        painter->fillRect(labelBox, item.backgroundColor);
        // Without this the outline would be filled with the painter's current brush, over the
        // background just painted.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(linePen(item.lineColor, ratio));
        painter->drawRect(labelBox);
        painter->setPen(linePen(item.textColor, ratio));
        QTextOption plain;
        plain.setWrapMode(QTextOption::NoWrap);
        painter->drawText(labelBox.adjusted(1.0, 1.0, 0.0, 0.0), text, plain);
    }
    painter->restore();
}

} // namespace QuoteDisplay
