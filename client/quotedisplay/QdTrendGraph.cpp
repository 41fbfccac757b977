/*
 * Draws the bars of one list as lines, with the name of the context's series choosing price,
 * volume or open interest; under another name nothing is scaled or drawn. OnTimeLayout offers the
 * time span of the bars, OnLayout adds their values to the scale, OnPaint draws them and
 * OnPaintLegend writes the figures of one bar. Layout and painting each work out a range of bar
 * indexes first and stop if there is none. The setters only store the list and the base value and
 * ask for no repaint.
 */
#include "quotedisplay/QdTrendGraph.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdIndicatorMath.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdSeries.h"
#include "quotedisplay/QdTimeScale.h"

#include <QLine>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QuoteDisplay {

namespace {

QString seriesType(const QdPaintContextClass &context)
{
    const QdSeries *series = context.getSeries();
    return series ? series->getName() : QString();
}

} // namespace

void QdTrendGraph::OnTimeLayout(QdTimeLayoutContext &context)
{
    if (bars && bars->getCount() > 0)
        context.addTimeRange(bars->getMinTime(), bars->getMaxTime());
}

// Turns the view times into bar indexes, both ends included. The callers loop up to last, so
// getIndex has to answer with an index inside the list; a negative first or a last before first
// counts as no range.
bool QdTrendGraph::indexRange(QdPaintContextClass &context, int &first, int &last) const
{
    if (!bars || bars->getCount() == 0)
        return false;
    first = bars->getIndex(context.getViewBeginTime(), -1);
    last = bars->getIndex(context.getViewEndTime(), 1);
    return first >= 0 && last >= first;
}

// The trend window comes first, then the context's bar window, then the view times.
bool QdTrendGraph::layoutRange(QdPaintContextClass &context, int &first, int &last) const
{
    if (context.trendWindowActive())
        return context.getBarWindowForTradingRange(bars.get(), first, last);
    // Window indexes mean something only in the list they were counted in, hence the comparison of
    // pointers.
    if (bars && context.barWindowActive() && context.barWindowList == bars.get()) {
        first = context.barWindowFirst;
        last = context.barWindowLast;
        return true;
    }
    return indexRange(context, first, last);
}

// Leaves out the bar window that layoutRange honours: with one active and no trend window, the
// scale follows the bar window while the bars drawn follow the view times.
bool QdTrendGraph::paintRange(QdPaintContextClass &context, int &first, int &last) const
{
    if (context.trendWindowActive())
        return context.getBarWindowForTradingRange(bars.get(), first, last);
    return indexRange(context, first, last);
}

void QdTrendGraph::OnLayout(QdLayoutContext &layoutContext)
{
    auto *context = dynamic_cast<QdPaintContextClass *>(&layoutContext);
    int first = 0;
    int last = 0;
    if (!context || !layoutRange(*context, first, last))
        return;
    const QString type = seriesType(*context);
    const QdBarList &list = *bars;
    if (type == QLatin1String("PRICE")) {
        for (int i = first; i <= last; ++i) {
            if (QdGraphStyle::finitePrices(list[i]))
                context->addValueRange(list[i].low, list[i].high);
        }
        if (std::isfinite(baseValue) && context->getMinValue() <= context->getMaxValue()) {
            // The scale is symmetric about the base value, so that the
            // percentage sub-scale reads the same up and down.
            const double d = std::max(std::abs(context->getMinValue() - baseValue),
                                      std::abs(context->getMaxValue() - baseValue));
            // With a base of 100 and prices from 98 to 105 the distances are 2 and 5, so 105 and
            // 95 go in.
            context->addValue(baseValue + d);
            context->addValue(baseValue - d);
        }
    } else if (type == QLatin1String("VOLUME")) {
        // The volume lines stand on zero, so zero must be on the scale however large the volumes
        // are; open interest has no such foot and is scaled to its own values.
        context->addValue(0.0);
        for (int i = first; i <= last; ++i)
            context->addValue(QdIndicatorMath::finite(list[i].volume));
    } else if (type == QLatin1String("OPENINTEREST")) {
        for (int i = first; i <= last; ++i)
            context->addValue(QdIndicatorMath::finite(list[i].openInterest));
    }
}

void QdTrendGraph::OnPaint(QdPaintContext &paintContext)
{
    auto *context = dynamic_cast<QdPaintContextClass *>(&paintContext);
    int first = 0;
    int last = 0;
    if (!context || !context->getPainter() || !context->getPalette()
        || !paintRange(*context, first, last))
        return;
    const QString type = seriesType(*context);
    // The pens and the brush set below must not leak into whatever is painted next. drawPath would
    // also fill the open paths if a brush were left on.
    context->getPainter()->save();
    context->getPainter()->setBrush(Qt::NoBrush);
    if (type == QLatin1String("PRICE"))
        paintPrice(*context, first, last);
    else if (type == QLatin1String("VOLUME"))
        paintVolume(*context, first, last);
    else if (type == QLatin1String("OPENINTEREST"))
        paintOpenInterest(*context, first, last);
    context->getPainter()->restore();
}

void QdTrendGraph::paintPrice(QdPaintContextClass &context, int first, int last) const
{
    QPainter *painter = context.getPainter();
    const QdPalette &palette = *context.getPalette();
    const double ratio = context.getPixelRatio();
    QdTimeScale *scale = context.getTimeScale();
    QPainterPath price;
    QPainterPath average;
    QDateTime marker;
    for (int i = first; i <= last; ++i) {
        const QdBarType &bar = std::as_const(*bars)[i];
        // A bar dropped here leaves no gap: the next good bar of the day is joined straight to the
        // last one, or opens the day's line if none came before.
        if (!QdGraphStyle::finitePrices(bar) || !std::isfinite(bar.average))
            continue;
        // The invalid marker makes the first good bar open a line. Without a time scale the
        // exchange's calendar day decides, so a session that runs past midnight is split there.
        const bool sameDay = marker.isValid()
                             && (scale ? scale->isSameTradingDay(marker, bar.startTime)
                                       : QdExchangeTime::calendarDay(marker)
                                             == QdExchangeTime::calendarDay(bar.startTime));
        // A new subpath keeps one day's close from being joined to the next day's open. It starts
        // at the bar's open, so even a single bar from 10 to 12 gives a line.
        if (!sameDay) {
            const double x = context.timeToX(bar.startTime);
            price.moveTo(x, context.valueToY(bar.open));
            average.moveTo(x, context.valueToY(bar.average));
            // Stays at the day's first good bar, with which the later bars are compared.
            marker = bar.endTime;
        }
        const double x = context.timeToX(bar.endTime);
        price.lineTo(x, context.valueToY(bar.close));
        average.lineTo(x, context.valueToY(bar.average));
    }
    // The base line goes first and the price last, so the price lies on top.
    if (std::isfinite(baseValue)) {
        const QRectF &plot = context.getPlotRect();
        const int y = static_cast<int>(std::lround(context.valueToY(baseValue)));
        painter->setPen(QdGraphStyle::pen(palette.axis.darker(200), 3, ratio));
        painter->drawLine(QLine(static_cast<int>(plot.left()), y, static_cast<int>(plot.right()), y));
    }
    painter->setPen(QdGraphStyle::pen(QColor(255, 255, 0), 2, ratio));
    painter->drawPath(average);
    painter->setPen(QdGraphStyle::pen(palette.foreground, 1, ratio));
    painter->drawPath(price);
}

void QdTrendGraph::paintVolume(QdPaintContextClass &context, int first, int last) const
{
    QVector<QLineF> lines;
    lines.reserve(last - first + 1);
    // Whole pixels keep each line upright on one common foot.
    const double zero = std::round(context.valueToY(0.0));
    for (int i = first; i <= last; ++i) {
        const QdBarType &bar = std::as_const(*bars)[i];
        lines.append(QLineF(std::round(context.timeToX(bar.endTime)),
                            std::round(context.valueToY(bar.volume)),
                            std::round(context.timeToX(bar.endTime)), zero));
    }
    QdGraphStyle::drawLines(*context.getPainter(), lines, QColor(255, 255, 0), 2, context.getPixelRatio());
}

void QdTrendGraph::paintOpenInterest(QdPaintContextClass &context, int first, int last) const
{
    QPainter *painter = context.getPainter();
    const QdPalette &palette = *context.getPalette();
    const double ratio = context.getPixelRatio();
    QPolygonF line;
    for (int i = first; i <= last; ++i) {
        const QdBarType &bar = std::as_const(*bars)[i];
        if (!std::isfinite(bar.openInterest))
            continue;
        // The first usable bar gives two points at the same height, so one bar alone still shows
        // as a flat line.
        if (line.isEmpty())
            line.append(QPointF(context.timeToX(bar.startTime), context.valueToY(bar.openInterest)));
        line.append(QPointF(context.timeToX(bar.endTime), context.valueToY(bar.openInterest)));
    }
    QdGraphStyle::drawOutlinedPolyline(*painter, line, palette.background, 3, palette.openInterest, 1.5, ratio);
}

void QdTrendGraph::OnPaintLegend(QdLegendContext &legendContext)
{
    if (!bars || bars->getCount() == 0 || !legendContext.getPalette())
        return;
    const QDateTime t = legendContext.getMouseTime();
    const QdBarType *bar = nullptr;
    auto *context = dynamic_cast<QdPaintContextClass *>(&legendContext);
    int first = 0;
    int last = 0;
    if (context && context->trendWindowActive()
        && context->getBarWindowForTradingRange(bars.get(), first, last)) {
        // A mouse outside the window takes the bar at its nearer edge: in a window of 240 to 479,
        // index 500 gives 479 and -1 gives 240. std::clamp requires first not to exceed last.
        const int index = std::clamp(bars->getIndex(t, -1), first, last);
        if (index >= 0 && index < bars->getCount())
            bar = &std::as_const(*bars)[index];
    }
    if (!bar)
        bar = std::as_const(*bars).getBar(t);
    if (!bar)
        return;
    // Taken from the legend context itself, since context may be null here.
    const QdSeries *series = legendContext.getSeries();
    const QString type = series ? series->getName() : QString();
    const int digits = legendContext.getPrecision();
    if (type == QLatin1String("PRICE")) {
        legendContext.drawText(QStringLiteral("最新=") + QdGraphStyle::fixed(bar->close, digits),
                               legendContext.getPalette()->foreground, 5);
        legendContext.drawText(QStringLiteral("均价=") + QdGraphStyle::fixed(bar->average, digits),
                               QColor(Qt::yellow), 5);
        legendContext.drawText(QStringLiteral("成交额=") + QdGraphStyle::fixed(bar->turnover, digits),
                               QColor(Qt::red), 5);
    } else if (type == QLatin1String("VOLUME")) {
        legendContext.drawText(QStringLiteral("成交量=") + QdGraphStyle::whole(bar->volume),
                               QColor(Qt::green), 5);
    } else if (type == QLatin1String("OPENINTEREST")) {
        legendContext.drawText(QStringLiteral("持仓量=") + QdGraphStyle::whole(bar->openInterest),
                               QColor(255, 0, 255), 5);
    }
}

std::shared_ptr<QdBarList> QdTrendGraph::getBars() const
{
    return bars;
}

// Ownership is shared and the bars are not copied, so changes made through another holder appear
// at the next layout or paint.
void QdTrendGraph::setBars(std::shared_ptr<QdBarList> list)
{
    bars = std::move(list);
}

double QdTrendGraph::getBaseValue() const
{
    return baseValue;
}

// NaN or an infinity turns off both the base line and the symmetric scale; zero counts as a real
// price.
void QdTrendGraph::setBaseValue(double value)
{
    baseValue = value;
}

} // namespace QuoteDisplay
