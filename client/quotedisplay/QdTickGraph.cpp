/*
 * Draws tick lists as price and average lines, volume bars or an open interest line, chosen by the
 * name of the series being handled. OnLayout() merges the ticks in view into tickPoints and
 * reports value ranges; OnPaint() then draws from those points without going back to the lists.
 * The points are reused until OnDataUpdated() or clearTicks() empties them. The legend reads the
 * lists directly, so it shows single ticks rather than merged points.
 */
#include "quotedisplay/QdTickGraph.h"

#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdSeries.h"
#include "quotedisplay/QdTickList.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

namespace {

// Ticks this close in time and on screen become one point.
constexpr int64_t kMergeSeconds = 30;

// A missing series matches none of the type names, so it adds no range and draws nothing.
QString seriesType(const QdSeries *series)
{
    return series ? series->getName() : QString();
}

// Leaves the prices at their NaN defaults, which is what marks the point as a gap.
QdTickDisplayPoint gapPoint(const QDateTime &time)
{
    QdTickDisplayPoint point;
    point.time = time;
    return point;
}

} // namespace

void QdTickGraph::OnDataUpdated()
{
    // Empty points are the signal for the next OnLayout() to build them again.
    tickPoints.clear();
}

// Reports the full span of each list, not just the part in view.
void QdTickGraph::OnTimeLayout(QdTimeLayoutContext &context)
{
    for (const auto &list : tickLists) {
        if (list && list->getCount() > 0)
            context.addTimeRange(list->getMinTime(), list->getMaxTime());
    }
}

// Bounds are inclusive: a list that merely touches the edge of the view still counts.
bool QdTickGraph::overlapsView(const QdPaintContextClass &context, const QdTickList &list) const
{
    return list.getCount() > 0 && !(list.getMaxTime() < context.getViewBeginTime())
           && !(context.getViewEndTime() < list.getMinTime());
}

// Appends one list's points to tickPoints, merging ticks too close to tell apart and breaking the
// run where the volume falls.
void QdTickGraph::buildPoints(QdPaintContextClass &context, const QdTickList &list)
{
    const int i0 = list.getIndex(context.getViewBeginTime(), -1);
    if (i0 < 0)
        return;
    const int i1 = list.getIndex(context.getViewEndTime(), 1);
    // The leading gap keeps this list's line from joining the last point of the list before it.
    tickPoints.push_back(gapPoint(list[i0].time));
    // The maximum stands for "no tick yet", so the first tick gets a difference of 0 instead of
    // its whole volume.
    int64_t previous = std::numeric_limits<int64_t>::max();
    bool current = false;
    double lastX = 0.0;
    for (int i = i0; i <= i1; ++i) {
        const QdTickType &tick = list[i];
        const double x = context.timeToX(tick.time);
        int64_t delta = tick.volume - previous;
        if (previous == std::numeric_limits<int64_t>::max())
            delta = 0;
        // Volume is expected to grow from tick to tick, so a drop starts a new run. Volumes 100,
        // 150, 20, 50 give 0, 50, a gap, then 0 and 30.
        if (delta < 0) {
            tickPoints.push_back(gapPoint(tick.time));
            current = false;
            delta = 0;
        }
        previous = tick.volume;
        // Both limits are measured from the tick that opened the point, so merging cannot creep
        // along. For ticks within 30 seconds at x 10.0, 10.4, 10.9 and 11.2, the first three merge
        // and the fourth, 1.2 away, opens a new point.
        if (!current || x - lastX > 1.0
            || tickPoints.back().time.secsTo(tick.time) > kMergeSeconds) {
            // Positional initialisation: the order must match the fields of QdTickDisplayPoint,
            // where low comes last, so the price appears twice.
            tickPoints.push_back({tick.time, tick.price, tick.averagePrice, delta, tick.openInterest,
                                  tick.turnover, tick.price});
            current = true;
            lastX = x;
        } else {
            QdTickDisplayPoint &point = tickPoints.back();
            point.high = std::max(point.high, tick.price);
            point.low = std::min(point.low, tick.price);
            point.averagePrice = tick.averagePrice;
            // Keeps the largest single step, not the sum, in line with the per-tick differences
            // that addRange() reports. Open interest and turnover stay those of the first tick
            // merged.
            point.volumeDelta = std::max(point.volumeDelta, delta);
        }
    }
}

void QdTickGraph::addRange(QdPaintContextClass &context, const QdTickList &list) const
{
    const QString type = seriesType(context.getSeries());
    // A list wholly in view can use its stored extremes, which spares the pass over its ticks.
    const bool whole = !(list.getMinTime() < context.getViewBeginTime())
                       && !(context.getViewEndTime() < list.getMaxTime());
    if (whole) {
        if (type == QLatin1String("PRICE"))
            context.addValueRange(list.minPrice, list.maxPrice);
        else if (type == QLatin1String("VOLUME"))
            context.addValueRange(0.0, static_cast<double>(list.maxVolumeDelta));
        else if (type == QLatin1String("OPENINTEREST"))
            context.addValueRange(static_cast<double>(list.minOpenInterest),
                                  static_cast<double>(list.maxOpenInterest));
        return;
    }
    const int i0 = list.getIndex(context.getViewBeginTime(), -1);
    if (i0 < 0)
        return;
    const int i1 = list.getIndex(context.getViewEndTime(), 1);
    // The bars stand on zero, so zero has to be in the range whatever the volumes are.
    if (type == QLatin1String("VOLUME"))
        context.addValue(0.0);
    for (int i = i0; i <= i1; ++i) {
        const QdTickType &tick = list[i];
        if (type == QLatin1String("PRICE")) {
            context.addValue(tick.price);
            context.addValue(tick.averagePrice);
        } else if (type == QLatin1String("VOLUME") && i > i0) {
            // The first tick has no predecessor within the range and is left out; a falling volume
            // counts as 0, as in buildPoints().
            context.addValue(static_cast<double>(std::max<int64_t>(tick.volume - list[i - 1].volume, 0)));
        } else if (type == QLatin1String("OPENINTEREST")) {
            context.addValue(static_cast<double>(tick.openInterest));
        }
    }
}

void QdTickGraph::OnLayout(QdLayoutContext &layoutContext)
{
    // The index lookups need view times and timeToX(), so any other kind of layout context is
    // ignored.
    auto *context = dynamic_cast<QdPaintContextClass *>(&layoutContext);
    if (!context)
        return;
    // Points are built once and then kept, whereas the value ranges below are added on every pass.
    if (tickPoints.empty()) {
        for (const auto &list : tickLists) {
            if (list && overlapsView(*context, *list))
                buildPoints(*context, *list);
        }
    }
    for (const auto &list : tickLists) {
        if (list && overlapsView(*context, *list))
            addRange(*context, *list);
    }
}

void QdTickGraph::OnPaint(QdPaintContext &context)
{
    QPainter *painter = context.getPainter();
    if (!painter || !context.getPalette() || tickPoints.empty())
        return;
    const QdPalette &palette = *context.getPalette();
    const double ratio = context.getPixelRatio();
    const QString type = seriesType(context.getSeries());
    painter->save();
    painter->setBrush(Qt::NoBrush);
    if (type == QLatin1String("PRICE")) {
        QPainterPath price;
        QPainterPath average;
        bool runStarted = false;
        for (const QdTickDisplayPoint &point : tickPoints) {
            // A gap ends the run, and the next real point starts with moveTo(), leaving a break in
            // the line.
            if (std::isnan(point.high)) {
                runStarted = false;
                continue;
            }
            const double x = context.timeToX(point.time);
            if (!runStarted) {
                price.moveTo(x, context.valueToY(point.high));
                if (!std::isnan(point.averagePrice))
                    average.moveTo(x, context.valueToY(point.averagePrice));
                runStarted = true;
                continue;
            }
            // Goes to the high and then down to the low, so a merged point shows its full spread
            // as a vertical stroke and the next segment leaves from the low.
            price.lineTo(x, context.valueToY(point.high));
            if (point.low != point.high)
                price.lineTo(x, context.valueToY(point.low));
            if (!std::isnan(point.averagePrice))
                average.lineTo(x, context.valueToY(point.averagePrice));
        }
        // The average goes first so that the price line lies on top where they cross.
        painter->setPen(QdGraphStyle::pen(palette.highlight, 2, ratio));
        painter->drawPath(average);
        painter->setPen(QdGraphStyle::pen(palette.foreground, 1, ratio));
        painter->drawPath(price);
    } else if (type == QLatin1String("VOLUME")) {
        QVector<QLineF> lines;
        // All bars share this baseline, so it is mapped once outside the loop.
        const double zero = context.valueToY(0.0);
        for (const QdTickDisplayPoint &point : tickPoints) {
            if (std::isnan(point.high))
                continue;
            const double x = context.timeToX(point.time);
            lines.append(QLineF(x, context.valueToY(static_cast<double>(point.volumeDelta)), x, zero));
        }
        QdGraphStyle::drawLines(*painter, lines, QColor(0, 255, 0), 1, ratio);
    } else if (type == QLatin1String("OPENINTEREST") && tickPoints.size() > 1) {
        // Gap points are skipped without a new moveTo(), so unlike the price this line runs on
        // across gaps.
        QPainterPath path;
        for (const QdTickDisplayPoint &point : tickPoints) {
            if (std::isnan(point.high))
                continue;
            const QPointF p(context.timeToX(point.time),
                            context.valueToY(static_cast<double>(point.openInterest)));
            if (path.elementCount() == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        // The same path is stroked first in a wider background colour, which leaves a margin that
        // sets the thin line off from whatever lies under it.
        painter->setPen(QdGraphStyle::pen(palette.background, 2.6, ratio));
        painter->drawPath(path);
        painter->setPen(QdGraphStyle::pen(palette.openInterest, 1, ratio));
        painter->drawPath(path);
    }
    painter->restore();
}

void QdTickGraph::OnPaintLegend(QdLegendContext &context)
{
    const QDateTime t = context.getMouseTime();
    const auto list = getTickList(t);
    if (!list || !context.getPalette())
        return;
    const QdTickType &tick = list->getTick(t);
    // An invalid time is taken to mean that no tick was found for the mouse position.
    if (!tick.time.isValid())
        return;
    const QdSeries *series = context.getSeries();
    const QString type = series ? series->getName() : QString();
    const int digits = context.getPrecision();
    if (type == QLatin1String("PRICE")) {
        context.drawText(QStringLiteral("最新=") + QdGraphStyle::fixed(tick.price, digits),
                         context.getPalette()->foreground, 5);
        context.drawText(QStringLiteral("均价=") + QdGraphStyle::fixed(tick.averagePrice, digits),
                         QColor(Qt::yellow), 5);
        context.drawText(QStringLiteral("成交额=") + QdGraphStyle::fixed(tick.turnover, digits),
                         QColor(Qt::red), 5);
    } else if (type == QLatin1String("VOLUME")) {
        // Shows the tick's own volume figure, while the bars plot differences between ticks.
        context.drawText(QStringLiteral("成交量=") + QString::number(tick.volume), QColor(Qt::green), 5);
    } else if (type == QLatin1String("OPENINTEREST")) {
        context.drawText(QStringLiteral("持仓量=") + QString::number(tick.openInterest),
                         QColor(255, 0, 255), 5);
    }
}

void QdTickGraph::addTicks(const std::shared_ptr<QdTickList> &list)
{
    // Leaves tickPoints alone: if points are already built, the new list joins them after the next
    // OnDataUpdated().
    tickLists.push_back(list);
}

void QdTickGraph::clearTicks()
{
    tickLists.clear();
    // The points came from the lists just dropped, so they have to go too.
    tickPoints.clear();
}

// Both ends of a list's span count as inside. Where lists overlap in time, the one added first
// wins.
std::shared_ptr<QdTickList> QdTickGraph::getTickList(const QDateTime &time) const
{
    for (const auto &list : tickLists) {
        if (list && list->getCount() > 0 && !(time < list->getMinTime())
            && !(list->getMaxTime() < time))
            return list;
    }
    return nullptr;
}

} // namespace QuoteDisplay
