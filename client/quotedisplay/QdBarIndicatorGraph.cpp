/*
 * Lays out, caches and paints an indicator of three values per bar, each computed from a running
 * state carried over from the bar before. The layout pass brings the items to the visible span,
 * recomputing only from the first changed bar, and keeps their value range in step. The paint pass
 * thins those items to about one per pixel and reuses the positions that cannot have moved. Both
 * caches hang on revision counters: the bar list's tells which items are stale, and the items' own
 * tells which drawn positions are. Layout must therefore run before paint and legend, which read
 * the items as the last layout left them.
 */
#include "quotedisplay/QdBarIndicatorGraph.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdColumnSpans.h"
#include "quotedisplay/QdCurvePoints.h"
#include "quotedisplay/QdExchangeTime.h"
#include "quotedisplay/QdGraphParamReader.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdLayoutContext.h"
#include "quotedisplay/QdLegendContext.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdTimeLayoutContext.h"
#include "quotedisplay/QdTimeSpanSearch.h"

#include <QPainter>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QuoteDisplay {

namespace {

// Items closer than this to the last drawn one are skipped.
constexpr double kMinStep = 0.9;

} // namespace

// The seed belongs to the key because a recursion started at another bar gives other values for
// the same bars. The first item's bar is left out; refreshItems compares it separately.
bool QdBarIndicatorGraph::CacheKey::operator==(const CacheKey &other) const
{
    return list == other.list && parameters == other.parameters && seed == other.seed;
}

// The doubles are compared exactly: any change of slot width or left edge shifts the positions, so
// even a tiny one has to miss.
bool QdBarIndicatorGraph::DrawnKey::operator==(const DrawnKey &other) const
{
    return windowFirst == other.windowFirst && windowLast == other.windowLast && slotWidth == other.slotWidth
           && left == other.left && itemsFirstBar == other.itemsFirstBar;
}

void QdBarIndicatorGraph::OnTimeLayout(QdTimeLayoutContext &context)
{
    if (bars && bars->getCount() > 0)
        context.addTimeRange(bars->getMinTime(), bars->getMaxTime());
}

// Works without the caches, so it suits any list and view. With seed 0, first 100 and last 199 it
// computes 200 items, then drops the 100 that only warmed up the recursion.
std::vector<QdIndicatorItem> QdBarIndicatorGraph::computeAll(const QdBarList &list, const QDateTime &viewBegin,
                                                             const QDateTime &viewEnd) const
{
    std::vector<QdIndicatorItem> items;
    std::vector<State> itemStates;
    Span span;
    if (!itemSpan(list, viewBegin, viewEnd, span))
        return items;
    appendItems(list, span.seed, span.last, initialState(list, span), items, itemStates);
    items.erase(items.begin(), items.begin() + (span.first - span.seed));
    return items;
}

// The state to continue from at span.first. seedStates calls back for the states it lacks, and the
// items computed on the way are thrown away.
QdBarIndicatorGraph::State QdBarIndicatorGraph::stateBefore(const QdBarList &list, const Span &span)
{
    const Parameters p = getParameters();
    return seedStates.before(list, {p[0], p[1], p[2], 0}, span.seed, initialState(list, span), span.first,
                             [&](int from, int last, const State &before, std::vector<State> &out) {
                                 std::vector<QdIndicatorItem> passed;
                                 passed.reserve(size_t(last - from + 1));
                                 appendItems(list, from, last, before, passed, out);
                             });
}

void QdBarIndicatorGraph::OnLayout(QdLayoutContext &context)
{
    Span span;
    // With nothing to show, all per-item data is emptied together. The new revision makes drawn
    // positions stale, and the blank key stops a later layout from continuing from old items.
    if (!bars || !itemSpan(*bars, context.getViewBeginTime(), context.getViewEndTime(), span)) {
        indicatorItems.clear();
        states.clear();
        regularEnds.clear();
        ++itemsRevision;
        itemsChangedFrom = 0;
        cacheKey = CacheKey();
        itemsRange.truncate(0);
        return;
    }
    if (refreshItems(span))
        updateItemsRange(itemsChangedFrom);
    if (itemsRange.hasRange())
        context.addValueRange(itemsRange.low(), itemsRange.high());
}

// Keeps the leading items that are still valid and appends the rest. Example: items cover bars 100
// to 199, bar 199 changed and bar 200 is new. Then keepLast is 198, 99 items stay, and bars 199
// and 200 are computed from the state after bar 198. Returns false, leaving the revision alone, if
// nothing changed.
bool QdBarIndicatorGraph::refreshItems(const Span &span)
{
    const QdBarList &list = *bars;
    CacheKey key;
    key.list = bars.get();
    key.parameters = getParameters();
    key.seed = span.seed;
    const bool sameStart = !indicatorItems.empty() && key == cacheKey && itemsFirstBar == span.first;
    // Has to be asked before cachedRevision is overwritten below, or changes since the last layout
    // would go unnoticed.
    const int changedFrom = sameStart ? list.firstChangeSince(cachedRevision) : 0;
    cacheKey = key;
    cachedRevision = list.getRevision();
    // Uses the old itemsFirstBar, so it must come before the assignment further down.
    const int cachedLast = itemsFirstBar + int(indicatorItems.size()) - 1;
    const int keepLast = sameStart ? std::min({span.last, cachedLast, changedFrom - 1}) : span.first - 1;
    // If the span only got shorter at its end, this does not hold: the surplus items still have to
    // be cut off and the range redone.
    if (sameStart && keepLast == span.last && keepLast == cachedLast)
        return false;
    const size_t kept = keepLast < span.first ? 0 : size_t(keepLast - span.first + 1);
    indicatorItems.resize(kept);
    states.resize(kept);
    itemsFirstBar = span.first;
    // states[i] is the state after item i, so its last kept entry is what the next bar needs. With
    // no item kept, the state comes from the bars before the span.
    const State state = kept == 0 ? stateBefore(list, span) : states.back();
    appendItems(list, span.first + int(kept), span.last, state, indicatorItems, states);
    // The two items before the new ones look at the new ones' bars.
    const size_t from = kept < 2 ? 0 : kept - 2;
    regularEnds.resize(from);
    for (size_t i = from; i < indicatorItems.size(); ++i)
        regularEnds.push_back(endsRegularly(i));
    ++itemsRevision;
    itemsChangedFrom = from;
    return true;
}

// One entry is pushed per item, even if all its values are NaN, so that range entries and items
// share their indices and the loop can resume at itemsRange.size().
void QdBarIndicatorGraph::updateItemsRange(size_t from)
{
    itemsRange.truncate(from);
    for (size_t i = itemsRange.size(); i < indicatorItems.size(); ++i) {
        const QdIndicatorItem &item = indicatorItems[i];
        double low = QdRunningRange::none;
        double high = -QdRunningRange::none;
        for (double v : {item.value1, item.value2, item.value3}) {
            if (std::isnan(v))
                continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        itemsRange.push(low, high);
    }
}

// The bar after the item's own starts where it ends or later, and the one
// after that later still: then the item's end lies on the right edge of its
// bar's slot.
bool QdBarIndicatorGraph::endsRegularly(size_t i) const
{
    const QdBarList &list = *bars;
    const int bar = itemsFirstBar + int(i);
    const int64_t end = QdExchangeTime::toMsecs(list[bar].endTime);
    return bar + 1 >= list.getCount()
           || (QdExchangeTime::toMsecs(list[bar + 1].startTime) >= end
               && (bar + 2 >= list.getCount() || QdExchangeTime::toMsecs(list[bar + 2].startTime) > end));
}

// Items follow their bars one to one, so in the bar window the end of an
// item is the right edge of its bar's slot, as timeToX would find it by a
// search; only bars that end where a later bar than the next starts (empty
// or overlapping bars) take the search. The last two items look at bars
// that may have come since they were computed.
double QdBarIndicatorGraph::itemEndX(QdPaintContextClass &context, size_t i) const
{
    // Example: with itemsFirstBar 100, item 4, window start 100 and a slot width of 8, the slot is
    // 105 and x lies 40 right of the plot's left edge. The clamp holds items outside the window at
    // its edges.
    const QdIndicatorItem &item = indicatorItems[i];
    const double w = context.barWindowActive() && context.barWindowList == bars.get() ? context.barSlotWidth() : 0.0;
    const bool regular = i + 2 < regularEnds.size() ? regularEnds[i] != 0 : endsRegularly(i);
    if (w <= 0.0 || !regular)
        return context.timeToX(item.endTime);
    const int slot = std::clamp(itemsFirstBar + int(i) + 1, context.barWindowFirst, context.barWindowLast + 1);
    return (slot - context.barWindowFirst) * w + context.plotRect.x();
}

// The index of the first item whose drawn position may be out of date; the item count means none
// is. In a live update that kept 99 items, itemsChangedFrom is 97, so positions 0 to 96 stay.
size_t QdBarIndicatorGraph::firstMovedItem(const DrawnKey &key) const
{
    const uint64_t barsRevision = bars->getRevision();
    if (!drawnKept || !(key == drawnKey))
        return 0;
    if (drawnItemsRevision == itemsRevision && drawnBarsRevision == barsRevision)
        return indicatorItems.size();
    // Only the last change of the items says where it began.
    size_t from = drawnItemsRevision == itemsRevision       ? indicatorItems.size()
                  : drawnItemsRevision + 1 == itemsRevision ? itemsChangedFrom
                                                            : 0;
    // The ends of the last two items look at the bars after them.
    return std::min(from, indicatorItems.size() < 2 ? size_t(0) : indicatorItems.size() - 2);
}

// Picks items from left to right, each more than kMinStep from the last one picked: of x 10.0,
// 10.5 and 11.0 the middle one is skipped. A choice depends only on earlier ones, so after
// dropping the stale tail the loop can go on from the last kept entry.
const std::vector<QdBarIndicatorGraph::DrawnItem> &QdBarIndicatorGraph::drawnItems(QdPaintContextClass &context)
{
    const bool inWindow = context.barWindowActive() && context.barWindowList == bars.get();
    const DrawnKey key{context.barWindowFirst, context.barWindowLast, inWindow ? context.barSlotWidth() : 0.0,
                       context.plotRect.x(), itemsFirstBar};
    // Outside this list's bar window positions come from timeToX, which DrawnKey does not cover,
    // so they are redone at each paint.
    const size_t from = inWindow ? firstMovedItem(key) : 0;
    while (!drawn.empty() && drawn.back().item >= from)
        drawn.pop_back();
    drawnKept = inWindow;
    drawnKey = key;
    drawnItemsRevision = itemsRevision;
    drawnBarsRevision = bars->getRevision();
    double lastX = drawn.empty() ? std::numeric_limits<double>::min() : drawn.back().x;
    for (size_t i = drawn.empty() ? 0 : drawn.back().item + 1; i < indicatorItems.size(); ++i) {
        const double x = itemEndX(context, i);
        if (!(x - lastX > kMinStep))
            continue;
        lastX = x;
        drawn.push_back({i, x});
    }
    return drawn;
}

// As a histogram, the third value becomes vertical lines from the zero level, coloured by sign and
// painted over the curves; otherwise it is a third curve.
void QdBarIndicatorGraph::paintCurves(QdPaintContext &paintContext, bool histogram)
{
    auto *context = dynamic_cast<QdPaintContextClass *>(&paintContext);
    QPainter *painter = paintContext.getPainter();
    if (!context || !painter || !paintContext.getPalette() || indicatorItems.empty())
        return;
    const QdPalette &palette = *paintContext.getPalette();
    const double ratio = paintContext.getPixelRatio();
    const QdPaintContextClass::ValueToY toY = context->valueMapping();
    QdCurvePoints curves[3];
    QdColumnSpans rising(ratio);
    QdColumnSpans falling(ratio);
    const double zeroY = toY(0.0);
    for (const DrawnItem &drawnItem : drawnItems(*context)) {
        const QdIndicatorItem &item = indicatorItems[drawnItem.item];
        const double x = drawnItem.x;
        QdGraphStyle::addCurvePoint(curves[0], x, item.value1, toY);
        QdGraphStyle::addCurvePoint(curves[1], x, item.value2, toY);
        if (!histogram) {
            QdGraphStyle::addCurvePoint(curves[2], x, item.value3, toY);
            continue;
        }
        if (std::isnan(item.value3))
            continue;
        const double y = toY(item.value3);
        // Lines of kMinStep or shorter are left out, so values near zero show no column.
        if (std::abs(y - zeroY) > kMinStep) {
            // Whole pixels, so that neighbouring lines neither merge nor gap.
            (item.value3 >= 0.0 ? rising : falling).addLine(std::round(x), std::round(y), std::round(zeroY));
        }
    }
    painter->save();
    const QColor colors[3] = {QColor(255, 255, 255), palette.highlight, QColor(255, 0, 255)};
    for (int k = 0; k < (histogram ? 2 : 3); ++k)
        QdGraphStyle::drawCurve(*painter, curves[k].finish(), colors[k], ratio);
    rising.fill(*painter, palette.rise);
    falling.fill(*painter, palette.fall);
    painter->restore();
}

// The pointer goes into indicatorItems and holds only until the next layout changes them.
const QdIndicatorItem *QdBarIndicatorGraph::findItem(const QDateTime &time) const
{
    return QdTimeSpanSearch::find(
        indicatorItems, time, [](const QdIndicatorItem &item) { return item.startTime; },
        [](const QdIndicatorItem &item) { return item.endTime; });
}

void QdBarIndicatorGraph::OnPaintLegend(QdLegendContext &context)
{
    const Parameters p = getParameters();
    context.drawText(QStringLiteral("%1(%2,%3,%4)").arg(getIndicatorName()).arg(p[0]).arg(p[1]).arg(p[2]),
                     QColor(Qt::gray), 5);
    // The name and parameters above are drawn even when no item lies under the mouse; only the
    // values need one.
    const QdIndicatorItem *item = findItem(context.getMouseTime());
    if (!item || !context.getPalette())
        return;
    const QStringList labels = getValueLabels();
    const double values[3] = {item->value1, item->value2, item->value3};
    const QColor colors[3] = {QColor(255, 255, 255), context.getPalette()->highlight, getValue3Color()};
    for (int k = 0; k < 3; ++k) {
        if (!std::isnan(values[k]))
            context.drawText(labels.value(k) + QLatin1Char('=') + QdGraphStyle::general(values[k]),
                             colors[k], 5);
    }
}

void QdBarIndicatorGraph::OnGetParams(QMap<QString, QString> &params)
{
    const Parameters p = getParameters();
    QdGraphParamReader::write(params, getIndicatorName(), p.data(), 3);
}

void QdBarIndicatorGraph::OnSetParams(const QMap<QString, QString> &params)
{
    // Starts from the current parameters, so entries the reader leaves untouched keep their
    // values. New values miss the cache key, and the next layout recomputes all items.
    Parameters p = getParameters();
    QdGraphParamReader::read(params, getIndicatorName(), p.data(), 3);
    setParameters(p);
}

const std::vector<QdIndicatorItem> &QdBarIndicatorGraph::getIndicatorItems() const
{
    return indicatorItems;
}

} // namespace QuoteDisplay
