/*
 * Turns the overlay lines of the main pane into label boxes and texts, painting nothing itself.
 * The constructor does all the work: it enters the candles of the bar window into a
 * QdOverlayLabelPlacer, places the lines one after another and copies out the tags. The candles
 * have to go in first because the placer never moves a box it has handed out. For the same reason
 * earlier lines get the first pick of the room.
 */
#include "quotedisplay/QdOverlayLabelLayout.h"

#include "quotedisplay/QdAxisClass.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdOverlayLabelPlacer.h"
#include "quotedisplay/QdOverlayLineItem.h"
#include "quotedisplay/QdOverlayLines.h"
#include "quotedisplay/QdPaintContextClass.h"

#include <QFontMetricsF>

#include <cmath>

namespace QuoteDisplay {

// Reads series.front() unchecked, so main needs at least one series; the constructor tests that
// before it calls.
QdGraphOverlayLineMapper QdOverlayLabelLayout::mapperOf(const QdAxisClass &main, double pixelRatio)
{
    const double minValue = main.series.front().minValue;
    double maxValue = main.series.front().maxValue;
    QdChartView::widenDegenerateRange(minValue, maxValue);
    return QdGraphOverlayLineMapper(main.plotRect, minValue, maxValue, pixelRatio);
}

QdOverlayLabelLayout::QdOverlayLabelLayout(const QdAxisClass &main, QdPaintContextClass &context,
                                           const QFontMetricsF &metrics,
                                           const std::vector<const QdOverlayLineItem *> &lines, double pixelRatio,
                                           double columnGap)
{
    const QRectF inner = main.plotRect;
    if (lines.empty() || main.series.empty() || inner.width() <= 0 || inner.height() <= 0)
        return;
    const QdGraphOverlayLineMapper mapper = mapperOf(main, pixelRatio);
    const QRectF column(QPointF(main.rect.left() + 1, inner.top()), QPointF(inner.left() - columnGap, inner.bottom()));
    QdOverlayLabelPlacer placer(inner, column);
    if (context.barWindowActive()) {
        // The bars' places are those of the main pane's plot.
        const QRectF saved = context.plotRect;
        context.plotRect = inner;
        const QdBarList &bars = *context.barWindowList;
        // A slot 10 pixels wide centred on x 55 is entered as 50 to 60.
        const double half = context.barSlotWidth() / 2;
        for (int i = context.barWindowFirst; i <= context.barWindowLast && i < bars.getCount(); ++i) {
            const QdBarType &bar = bars[i];
            const double x = context.barIndexToX(i);
            placer.addCandle(x - half, x + half, mapper.valueToY(bar.high), mapper.valueToY(bar.low));
        }
        // barSlotWidth and barIndexToX read plotRect, so the caller's rectangle must be back
        // before the context maps anything else.
        context.plotRect = saved;
    }
    for (const QdOverlayLineItem *item : lines) {
        const double y = overlayLineY(mapper, *item);
        if (std::isfinite(y))
            labels.push_back(place(placer, metrics, *item, y));
    }
    tags = placer.columnTags();
}

QdOverlayLabelLayout::Label QdOverlayLabelLayout::place(QdOverlayLabelPlacer &placer, const QFontMetricsF &metrics,
                                                        const QdOverlayLineItem &item, double y)
{
    Label label{&item, QRectF(), item.text};
    const double height = metrics.height() + 2;
    // besideLine reserves the box it returns, so the loop must stop at the first hit. A text of
    // three words is tried with three, two, then one.
    for (;;) {
        label.box = placer.besideLine(y, QSizeF(metrics.horizontalAdvance(label.text) + 2, height));
        const int cut = label.text.lastIndexOf(QLatin1Char(' '));
        if (!label.box.isEmpty() || cut <= 0)
            break;
        label.text.truncate(cut);
    }
    if (!label.box.isEmpty())
        return label;
    label.box = placer.inColumn(y, height);
    // Starts again from the item's full text, since label.text has been cut down by now.
    label.text = metrics.elidedText(item.text, Qt::ElideRight, label.box.width() - 2);
    if (label.text.isEmpty() || label.text == QStringLiteral("…"))
        label.box = QRectF();
    return label;
}

} // namespace QuoteDisplay
