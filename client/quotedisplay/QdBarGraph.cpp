/*
 * Draws bars as candles, volume bars or an open-interest line, with indicator curves over the
 * candles, and writes the matching legend. OnDataUpdated marks the data as changed, and the next
 * OnLayout copies the visible bars into displayBars, computes their overlays, mirrors them into
 * paintData and widens the value range. OnPaint reads that prepared state and picks a painter by
 * the series name, so layout has to come first. When bars are denser than pixels, the painters
 * draw from per-pixel columns kept between paints. An unchanged front part of the prepared items
 * is reused wherever the list's revision allows it.
 */
#include "quotedisplay/QdBarGraph.h"

#include "quotedisplay/QdBarColumns.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarPaintData.h"
#include "quotedisplay/QdColumnSpans.h"
#include "quotedisplay/QdCurvePoints.h"
#include "quotedisplay/QdGraphParamReader.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdIndicatorMath.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdRunningRange.h"
#include "quotedisplay/QdSeries.h"
#include "quotedisplay/QdSlotEdges.h"
#include "quotedisplay/QdTimeSpanSearch.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace QuoteDisplay {

// The curves and the legend texts index this same table. Overlays other than MA reuse its first
// two or three entries, so changing an entry recolours several curves.
const QColor QdBarGraph::maColors[5] = {QColor(255, 255, 255), QColor(220, 220, 10),
                                        QColor(255, 0, 255), QColor(0, 255, 0),
                                        QColor(128, 128, 255)};

namespace {

// Bars narrower than this are drawn as single lines.
constexpr double kNarrowBar = 1.5;

// The candles of one paint, one batch per colour and kind: rectangles and
// lines drawn in one call each cost far less than one path of thousands of
// sub-paths. Bars narrower than kNarrowBar are single lines, gathered by
// pixel column.
class CandleBatches
{
public:
    explicit CandleBatches(double pixelRatio)
        : ratio(pixelRatio)
        , risingColumns(pixelRatio)
        , fallingColumns(pixelRatio)
        , flatColumns(pixelRatio)
    {
    }

    // Sorts one bar into the batches without painting anything. A slot from 100 to 110 has its
    // wick at 105 and a body from 101 to 109, a tenth of the slot being left free on either side.
    void add(const QdBarPaintData::Price &bar, double x0, double x1, const QdPaintContextClass::ValueToY &toY)
    {
        const double w = x1 - x0;
        const double c = (x0 + x1) / 2.0;
        const double yH = toY(bar.high);
        const double yL = toY(bar.low);
        const bool up = bar.close > bar.open;
        const bool down = bar.open > bar.close;
        // The open and close are not mapped for such a bar, since a line from high to low shows no
        // body; the kind alone still chooses the colour.
        if (w <= kNarrowBar) {
            addNarrow(QdBarColumns::kindOf(bar.open, bar.close), c, yH, yL);
            return;
        }
        const double yO = toY(bar.open);
        const double yC = toY(bar.close);
        const double left = x0 + 0.1 * w;
        if (up) {
            // The wick is split into a part above the body and a part below it, as one line from
            // high to low would show through a hollow body. A part of one pixel or less is left
            // out.
            if (std::abs(yC - yH) > 1.0)
                risingLines.append(QLineF(c, yH, c, yC));
            risingBodies.append(QRectF(left, yC, 0.8 * w, yO - yC));
            if (std::abs(yL - yO) > 1.0)
                risingLines.append(QLineF(c, yO, c, yL));
        } else if (down) {
            if (std::abs(yO - yH) > 1.0)
                fallingLines.append(QLineF(c, yH, c, yO));
            if (std::abs(yL - yC) > 1.0)
                fallingLines.append(QLineF(c, yC, c, yL));
            fallingBodies.append(QRectF(left, yO, 0.8 * w, yC - yO));
        } else {
            if (std::abs(yL - yH) > 1.0)
                flatLines.append(QLineF(c, yH, c, yL));
            // With open equal to close there is no body, so a dash across the middle eight tenths
            // of the slot marks the price. It is added even when high equals low and the bar has
            // no wick.
            flatLines.append(QLineF(left, yO, x1 - 0.1 * w, yO));
        }
    }

    // A bar too narrow for a body, or the bars of one pixel column of a
    // kind: one upright line.
    void addNarrow(int kind, double c, double yH, double yL)
    {
        // A narrow bar without height adds nothing, which agrees with QdBarColumns::gatherPrice,
        // where a bar whose high is its low gets no candle.
        if (yH != yL)
            (kind == QdBarColumns::Rising ? risingColumns : kind == QdBarColumns::Falling ? fallingColumns : flatColumns)
                .addLine(c, yH, yL);
    }

    // Rising hollow, falling filled, flat last.
    void draw(QPainter &painter, const QdPalette &palette)
    {
        // The order decides what covers what where bars overlap. The pen and brush are left
        // changed, so the caller has to save and restore the painter, as paintPrice does.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QdGraphStyle::pen(palette.rise, 1, ratio));
        painter.drawRects(risingBodies);
        QdGraphStyle::drawLines(painter, risingLines, palette.rise, 1, ratio);
        risingColumns.fill(painter, palette.rise);
        // The filled bodies are drawn without a pen so that no outline widens them; the brush is
        // cleared again before the lines follow.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.fall);
        painter.drawRects(fallingBodies);
        painter.setBrush(Qt::NoBrush);
        QdGraphStyle::drawLines(painter, fallingLines, palette.fall, 1, ratio);
        fallingColumns.fill(painter, palette.fall);
        QdGraphStyle::drawLines(painter, flatLines, palette.flat, 1, ratio);
        flatColumns.fill(painter, palette.flat);
    }

private:
    double ratio;
    QVector<QRectF> risingBodies;
    QVector<QLineF> risingLines;
    QVector<QRectF> fallingBodies;
    QVector<QLineF> fallingLines;
    QVector<QLineF> flatLines;
    QdColumnSpans risingColumns;
    QdColumnSpans fallingColumns;
    QdColumnSpans flatColumns;
};

// What the columns keep of a curve, led by a point a pixel left of the
// first as QdGraphStyle::addCurvePoint leads a curve.
template<typename YOf>
void addKeptSamples(QdCurvePoints &curve, const QdColumnSamples &samples, const QdSlotEdges &edges, const YOf &yOf)
{
    if (samples.isEmpty())
        return;
    // The extra point takes the value of the first sample, so a curve with a single sample still
    // has two points and forms a short level stroke instead of nothing.
    const QdColumnSamples::Sample lead = samples.front();
    curve.addKept(QPointF(edges.centre(size_t(lead.item)) - 1.0, yOf(lead.value)));
    samples.forEachKept(yOf, [&](int item, double y) { curve.addKept(QPointF(edges.centre(size_t(item)), y)); });
}

// The overlay curves of one paint: the five averages, BOLL, EXPMA and ENE,
// each a line through the centres of its bars.
class OverlayCurves
{
public:
    explicit OverlayCurves(const QdBarGraph &graph)
    {
        // The done flags are used rather than the show flags, because they tell which overlays the
        // current items were computed with. The entries must stand in the order of Price::overlay,
        // as the same index k reads both: five averages, three for BOLL, two for EXPMA and three
        // for ENE.
        const bool kinds[QdBarPaintData::overlayCount] = {
            graph.maDone,   graph.maDone,    graph.maDone,    graph.maDone,  graph.maDone,
            graph.bollDone, graph.bollDone,  graph.bollDone,  graph.expmaDone, graph.expmaDone,
            graph.eneDone,  graph.eneDone,   graph.eneDone};
        std::copy(std::begin(kinds), std::end(kinds), shown);
    }

    void add(const QdBarPaintData::Price &entry, double c, const QdPaintContextClass::ValueToY &toY)
    {
        const int column = QdCurvePoints::columnOf(c);
        for (int k = 0; k < QdBarPaintData::overlayCount; ++k) {
            if (shown[k])
                QdGraphStyle::addCurvePoint(curves[k], column, c, entry.overlay[k], toY);
        }
    }

    // The samples the columns keep of each curve shown.
    void addColumns(const QdBarColumns &columns, const QdSlotEdges &edges, const QdPaintContextClass::ValueToY &toY)
    {
        for (int k = 0; k < QdBarPaintData::overlayCount; ++k) {
            if (!shown[k])
                continue;
            addKeptSamples(curves[k], columns.overlay(k), edges, toY);
        }
    }

    // MA in its five colours, each other overlay in the first two or three.
    void draw(QPainter &painter, double ratio)
    {
        // The index k runs over all curves in the order of the flags above: k = 4 is the fifth
        // average with colour 4, and k = 5 is the first BOLL curve, starting again at colour 0.
        static const int colorOf[QdBarPaintData::overlayCount] = {0, 1, 2, 3, 4, 0, 1, 2, 0, 1, 0, 1, 2};
        for (int k = 0; k < QdBarPaintData::overlayCount; ++k) {
            if (shown[k])
                QdGraphStyle::drawCurve(painter, curves[k].finish(), QdBarGraph::maColors[colorOf[k]], ratio);
        }
    }

private:
    QdCurvePoints curves[QdBarPaintData::overlayCount];
    bool shown[QdBarPaintData::overlayCount];
};

// The volume bars of one paint, one batch per kind: rising hollow, falling
// and flat filled. Bars narrower than kNarrowBar are lines from the volume
// to the bottom, gathered by pixel column; a flat one keeps a pixel's width.
class VolumeBatches
{
public:
    VolumeBatches(double pixelRatio, double bottomY)
        : ratio(pixelRatio)
        , bottom(bottomY)
        , risingColumns(pixelRatio)
        , fallingColumns(pixelRatio)
        , flatColumns(pixelRatio)
    {
    }

    // yV is the top of the bar, already mapped to a height, and the bar reaches from there to
    // bottom. Rising and falling bars share one geometry: for a slot from 100 to 110 the body
    // spans 101 to 109, while a narrow one becomes a line at the slot's left edge and not at its
    // centre.
    void add(int8_t direction, double x0, double x1, double yV)
    {
        const double w = x1 - x0;
        if (direction > 0) {
            if (w > kNarrowBar)
                risingBodies.append(QRectF(x0 + 0.1 * w, yV, 0.8 * w, bottom - yV));
            else
                risingColumns.addLine(x0, yV, bottom);
        } else if (direction < 0) {
            if (w > kNarrowBar)
                fallingBodies.append(QRectF(x0 + 0.1 * w, yV, 0.8 * w, bottom - yV));
            else
                fallingColumns.addLine(x0, yV, bottom);
        } else if (0.8 * w < 1.0) {
            // A flat bar is filled however narrow: one pixel wide at least.
            flatColumns.addLine(x0 + 0.1 * w + 0.5, yV, bottom);
        } else {
            flatBodies.append(QRectF(x0 + 0.1 * w, yV, 0.8 * w, bottom - yV));
        }
    }

    // A line of the kind at x from yV to the bottom.
    void addColumn(int kind, double x, double yV)
    {
        (kind == QdBarColumns::Rising ? risingColumns : kind == QdBarColumns::Falling ? fallingColumns : flatColumns)
            .addLine(x, yV, bottom);
    }

    // The rising and falling bars of one pixel column, from the least and
    // greatest volume of each kind. Every line reaches the bottom and the
    // falling one is drawn over the rising one, so the rising line stops
    // where the falling one begins: a dense chart would fill most of its
    // volume pane twice otherwise.
    void addColumns(double x, const QdColumnRanges::Extent *extents, const QdPaintContextClass::ValueToY &toY)
    {
        const QdColumnRanges::Extent &rising = extents[QdBarColumns::Rising];
        const QdColumnRanges::Extent &falling = extents[QdBarColumns::Falling];
        // The smaller y is the higher point on the screen, so the minimum finds the top of the
        // tallest bar whichever way the mapping runs. The 0.0 for a missing kind is never used, as
        // the branches below test has first.
        const double risingTop = rising.has ? std::min(toY(rising.low), toY(rising.high)) : 0.0;
        const double fallingTop = falling.has ? std::min(toY(falling.low), toY(falling.high)) : 0.0;
        if (rising.has && falling.has && risingTop <= bottom && fallingTop <= bottom) {
            // With bottom at 500, a rising top at 300 and a falling top at 380, the rising line
            // covers 300 to 380 and the falling one 380 to 500. With the rising top at 420 it
            // would be hidden entirely, so no rising line is added.
            if (risingTop < fallingTop)
                risingColumns.addLine(x, risingTop, fallingTop);
            fallingColumns.addLine(x, fallingTop, bottom);
            return;
        }
        // Reached when one kind is missing or a top lies below the bottom edge. Two lines per kind
        // are enough, because they all end at the bottom and the bars between the least and
        // greatest volume lie within those two.
        for (int kind : {QdBarColumns::Rising, QdBarColumns::Falling}) {
            if (extents[kind].has) {
                addColumn(kind, x, toY(extents[kind].low));
                addColumn(kind, x, toY(extents[kind].high));
            }
        }
    }

    void draw(QPainter &painter, const QdPalette &palette)
    {
        // This batch restores the painter itself, unlike CandleBatches::draw, since paintVolume
        // calls it without a save of its own.
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QdGraphStyle::pen(palette.rise, 1, ratio));
        painter.drawRects(risingBodies);
        risingColumns.fill(painter, palette.rise);
        fallingColumns.fill(painter, palette.fall);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.fall);
        painter.drawRects(fallingBodies);
        painter.setBrush(palette.flat);
        painter.drawRects(flatBodies);
        flatColumns.fill(painter, palette.flat);
        painter.restore();
    }

private:
    double ratio;
    double bottom;
    QVector<QRectF> risingBodies;
    QVector<QRectF> fallingBodies;
    QVector<QRectF> flatBodies;
    QdColumnSpans risingColumns;
    QdColumnSpans fallingColumns;
    QdColumnSpans flatColumns;
};

} // namespace

bool QdBarGraph::CacheKey::operator==(const CacheKey &other) const
{
    // Lists are compared by address, not by content. Changes inside the same list are followed
    // separately through cachedRevision.
    return list == other.list && parameters == other.parameters;
}

void QdBarGraph::OnDataUpdated()
{
    // Nothing is computed here, so several updates before the next layout cost a single refresh.
    // Without this flag OnLayout leaves the display items as they are while bars are visible.
    layoutPending = true;
}

void QdBarGraph::OnTimeLayout(QdTimeLayoutContext &context)
{
    if (bars && bars->getCount() > 0)
        context.addTimeRange(bars->getMinTime(), bars->getMaxTime());
}

// Finds the list indices of the first and last visible bar, both inclusive. On false the two
// outputs must not be used.
bool QdBarGraph::visibleRange(QdPaintContextClass &context, int &first, int &last) const
{
    if (!bars || bars->getCount() == 0)
        return false;
    // A bar window in the context applies only when it was set for this very list, as its indices
    // mean nothing in another one. They are taken over without a check against the list's size.
    if (context.barWindowActive() && context.barWindowList == bars.get()) {
        first = context.barWindowFirst;
        last = context.barWindowLast;
        return true;
    }
    first = bars->getIndex(context.getViewBeginTime(), -1);
    last = bars->getIndex(context.getViewEndTime(), 1);
    // Turns down a begin time for which no index was found and a view whose end falls before its
    // first bar. Callers rely on this, since they size vectors by last - first + 1.
    return first >= 0 && last >= first;
}

QdBarGraph::CacheKey QdBarGraph::currentKey() const
{
    CacheKey key;
    key.list = bars.get();
    // Everything that affects a computed overlay has to be listed here. A setting left out could
    // change without a rebuild, and the old values would remain on the items.
    key.parameters = {showMA, showBOLL, showEXPMA, showENE, maPeriods[0], maPeriods[1],
                      maPeriods[2], maPeriods[3], maPeriods[4], bollPeriod, bollWidth,
                      expmaPeriods[0], expmaPeriods[1], enePeriod, eneUpperPercent,
                      eneLowerPercent};
    return key;
}

// Brings displayBars to the bars first..last and returns whether anything changed. It keeps the
// items that are still valid, drops those that left the view on either side and computes the rest
// anew.
bool QdBarGraph::refreshDisplayBars(int first, int last)
{
    const QdBarList &list = *bars;
    const CacheKey key = currentKey();
    const bool sameInputs = !displayBars.empty() && key == cacheKey;
    // The question must be asked with the old revision, before cachedRevision is overwritten two
    // lines below; otherwise changes since the last refresh would go unnoticed.
    const int changedFrom = sameInputs ? list.firstChangeSince(cachedRevision) : 0;
    cacheKey = key;
    cachedRevision = list.getRevision();
    // Items are only ever appended at the back, so a view that moves to earlier bars is built from
    // scratch.
    if (!sameInputs || first < displayBars.front().barIndex) {
        rebuild(first, last);
        return true;
    }
    const int oldFirst = displayBars.front().barIndex;
    // The last bar that can be kept. With 100 to 199 held, a view of 110 to 209 and bar 199
    // changed, it is 198: ten items go from the front, 89 stay, and 199 to 209 are appended.
    const int keepLast = std::min({last, displayBars.back().barIndex, changedFrom - 1});
    // Nothing held overlaps the new view unchanged, as after a jump forward or a change at or
    // before the first visible bar.
    if (keepLast < first) {
        rebuild(first, last);
        return true;
    }
    // The comparison with the last held item catches a view that shrank on the right: all its bars
    // are kept, yet the surplus items still have to go.
    const bool unchanged = first == oldFirst && keepLast == last && keepLast == displayBars.back().barIndex;
    if (unchanged)
        return false;
    displayBars.erase(displayBars.begin(), displayBars.begin() + (first - oldFirst));
    displayBars.resize(static_cast<size_t>(keepLast - first + 1));
    const size_t from = displayBars.size();
    appendBars(keepLast + 1, last);
    // EXPMA continues from the item before as long as the view starts at the same bar. When the
    // start moved, all its values are computed again, so it needs a start of its own beside that
    // of the other overlays.
    const size_t expmaFrom = first == oldFirst ? from : 0;
    computeOverlays(from, expmaFrom);
    paintData.sync(displayBars, size_t(first - oldFirst), from, expmaFrom);
    return true;
}

void QdBarGraph::rebuild(int first, int last)
{
    displayBars.clear();
    displayBars.reserve(static_cast<size_t>(last - first + 1));
    appendBars(first, last);
    // The done flags are set nowhere else in these methods. That suffices because a switched
    // overlay changes the key and so leads here; during partial refreshes they agree with the show
    // flags.
    maDone = showMA;
    bollDone = showBOLL;
    expmaDone = showEXPMA;
    eneDone = showENE;
    computeOverlays(0, 0);
    // Clearing first makes the sync take over every item instead of matching them with entries of
    // the former view.
    paintData.clear();
    paintData.sync(displayBars, 0, 0, 0);
}

void QdBarGraph::appendBars(int from, int last)
{
    const QdBarList &list = *bars;
    for (int i = from; i <= last; ++i) {
        QdBarDisplayItem item;
        item.bar = list[i];
        item.barIndex = i;
        displayBars.push_back(item);
    }
}

// The first index applies to MA, BOLL and ENE, the second to EXPMA alone. Either may equal the
// item count, for example when the view only shrank, and the tests then prevent access past the
// end.
void QdBarGraph::computeOverlays(size_t from, size_t expmaFrom)
{
    if (from < displayBars.size()) {
        if (showMA)
            computeMA(from);
        if (showBOLL)
            computeBOLL(from);
        if (showENE)
            computeENE(from);
    }
    if (showEXPMA && expmaFrom < displayBars.size())
        computeEXPMA(expmaFrom);
}

void QdBarGraph::computeMA(size_t from)
{
    const int first = displayBars[from].barIndex;
    const int last = displayBars.back().barIndex;
    for (int k = 0; k < maCount; ++k) {
        // The results start at the bar of item from, hence the index i - from. The averages are
        // taken from the whole list and not from the visible items, so bars to the left of the
        // view can count.
        const std::vector<double> ma = QdIndicatorMath::closeMA(*bars, first, last, maPeriods[k]);
        for (size_t i = from; i < displayBars.size(); ++i)
            displayBars[i].ma[k] = ma[i - from];
    }
}

void QdBarGraph::computeBOLL(size_t from)
{
    const int first = displayBars[from].barIndex;
    const int last = displayBars.back().barIndex;
    const std::vector<double> mid = QdIndicatorMath::closeMA(*bars, first, last, bollPeriod);
    // The deviation is taken around the averages just computed, so both calls need the same bars
    // and period. With a mid of 100, a deviation of 2 and a width of 2 the bands lie at 104 and
    // 96.
    const std::vector<double> sd = QdIndicatorMath::closeSTD(*bars, first, last, bollPeriod, mid);
    for (size_t i = from; i < displayBars.size(); ++i) {
        QdBarDisplayItem &item = displayBars[i];
        item.bollMid = mid[i - from];
        item.bollUpper = QdIndicatorMath::finite(item.bollMid + bollWidth * sd[i - from]);
        item.bollLower = QdIndicatorMath::finite(item.bollMid - bollWidth * sd[i - from]);
    }
}

// One step of the recursion: e is the value at the bar before and index the bar's position in the
// whole list. With n = 12, e = 100 and a close of 113 the result is (1100 + 226) / 13 = 102. A
// period of 1 gives the close itself.
double QdBarGraph::expmaStep(double e, int index, double close, int32_t n)
{
    if (n < 1)
        return std::numeric_limits<double>::quiet_NaN();
    // The first bar of the list starts the average at its close, and whatever was passed as e is
    // ignored.
    if (index == 0)
        return close;
    // In double: a period near the int limits must not overflow.
    const double weight = n;
    return QdIndicatorMath::finite((e * (weight - 1) + 2.0 * close) / (weight + 1));
}

void QdBarGraph::computeEXPMA(size_t from)
{
    const QdBarList &list = *bars;
    const int32_t periods[2] = {expmaPeriods[0], expmaPeriods[1]};
    QdRecursionStates::State e{};
    // Starting at the first visible item, the state has to come from the bars left of the view.
    // The callback advances both averages bar by bar and hands back one state for each bar, in
    // order.
    if (from == 0) {
        e = expmaStates.before(list, {periods[0], periods[1], 0, 0}, 0, e, displayBars.front().barIndex,
                               [&](int first, int last, const QdRecursionStates::State &before,
                                   std::vector<QdRecursionStates::State> &out) {
                                   QdRecursionStates::State state = before;
                                   for (int i = first; i <= last; ++i) {
                                       for (int k = 0; k < 2; ++k)
                                           state[k] = expmaStep(state[k], i, list[i].close, periods[k]);
                                       out.push_back(state);
                                   }
                               });
    } else {
        // The item before was kept unchanged, so its stored values are exactly the state needed
        // and no earlier bar has to be read.
        e = {displayBars[from - 1].expma[0], displayBars[from - 1].expma[1], 0.0};
    }
    // The same step function serves here and in the callback above, so a value does not depend on
    // whether its bar was reached inside or outside the view.
    for (size_t i = from; i < displayBars.size(); ++i) {
        QdBarDisplayItem &item = displayBars[i];
        for (int k = 0; k < 2; ++k) {
            e[k] = expmaStep(e[k], item.barIndex, item.bar.close, periods[k]);
            item.expma[k] = e[k];
        }
    }
}

void QdBarGraph::computeENE(size_t from)
{
    const int first = displayBars[from].barIndex;
    const int last = displayBars.back().barIndex;
    const std::vector<double> mid = QdIndicatorMath::closeMA(*bars, first, last, enePeriod);
    for (size_t i = from; i < displayBars.size(); ++i) {
        QdBarDisplayItem &item = displayBars[i];
        const double m = mid[i - from];
        // Dividing by 100.0 keeps the fraction of the integer percentages. With m = 100, 11 above
        // and 9 below, the bands are 111 and 91 and the middle line is 101, which is the mean of
        // the bands and not m.
        item.eneUpper = QdIndicatorMath::finite((1.0 + eneUpperPercent / 100.0) * m);
        item.eneLower = QdIndicatorMath::finite((1.0 - eneLowerPercent / 100.0) * m);
        item.eneMid = QdIndicatorMath::finite((item.eneUpper + item.eneLower) / 2.0);
    }
}

// The range of every overlay value of the items from the given one on;
// the items before it kept their values.
void QdBarGraph::updateOverlayRange(size_t from)
{
    // Entry i of the range belongs to item i, so from must not lie beyond the first item that
    // moved or changed. The loop then pushes one entry for each remaining item.
    overlayRange.truncate(from);
    for (size_t i = overlayRange.size(); i < displayBars.size(); ++i) {
        const QdBarDisplayItem &item = displayBars[i];
        double low = QdRunningRange::none;
        double high = -QdRunningRange::none;
        auto take = [&](double v) {
            if (std::isnan(v))
                return;
            low = std::min(low, v);
            high = std::max(high, v);
        };
        if (maDone) {
            for (double v : item.ma)
                take(v);
        }
        if (bollDone) {
            take(item.bollMid);
            take(item.bollUpper);
            take(item.bollLower);
        }
        if (expmaDone) {
            take(item.expma[0]);
            take(item.expma[1]);
        }
        if (eneDone) {
            take(item.eneMid);
            take(item.eneUpper);
            take(item.eneLower);
        }
        // An item without any value pushes a low above its high, which widens nothing but keeps
        // the entries in step with the items.
        overlayRange.push(low, high);
    }
}

void QdBarGraph::OnLayout(QdLayoutContext &layoutContext)
{
    auto *context = dynamic_cast<QdPaintContextClass *>(&layoutContext);
    if (!context)
        return;
    int first = 0;
    int last = 0;
    if (!visibleRange(*context, first, last)) {
        // With no bars in view all prepared state goes, and OnPaint returns early on the empty
        // items. layoutPending is not cleared, so a pending refresh still takes place once bars
        // come into view.
        displayBars.clear();
        paintData.clear();
        cacheKey = CacheKey();
        overlayRange.truncate(0);
        return;
    }
    // Runs in the first layout after an update; later layouts, such as those of the other series,
    // find the items ready. The overlay values widen the range only in that first one.
    if (layoutPending) {
        // When nothing changed, overlayRange still fits the items and its old bounds are added to
        // the context again.
        if (refreshDisplayBars(first, last))
            updateOverlayRange(paintData.changedFrom());
        layoutPending = false;
        if (overlayRange.hasRange()) {
            context->addValue(overlayRange.low());
            context->addValue(overlayRange.high());
        }
    }
    const QdSeries *series = context->getSeries();
    addSeriesRange(*context, series ? series->getName() : QString(), first, last);
}

// The ranges of the three series over the bars first..last, kept until the
// bars or the range change and then redone from the first bar changed.
const QdBarGraph::SeriesRanges &QdBarGraph::seriesRanges(int first, int last)
{
    const QdBarList &list = *bars;
    SeriesRanges &r = ranges;
    size_t keep = 0;
    // Kept entries count from first, so a moved start makes them all useless, even where the bars
    // overlap.
    if (r.valid && r.list == bars.get() && r.first == first) {
        if (r.revision == list.getRevision() && r.last == last)
            return r;
        // Counts the leading entries that are still right. With 100 to 199 held, bar 199 changed
        // and last now 200, the minimum of 199, 200 and 201 less 100 keeps 99 entries, and bars
        // 199 and 200 are read again. A change before first would give a negative count, hence the
        // 0.
        keep = size_t(std::max(0, std::min({list.firstChangeSince(r.revision), r.last + 1, last + 1}) - first));
    }
    r.valid = true;
    r.list = bars.get();
    r.revision = list.getRevision();
    r.first = first;
    r.last = last;
    for (QdRunningRange *range : {&r.price, &r.volume, &r.interest})
        range->truncate(keep);
    // A bar without a finite value still pushes an empty entry. Skipping it would shift the later
    // entries, and truncate would then cut at the wrong bar.
    auto widen = [](QdRunningRange &range, double v) {
        if (std::isfinite(v))
            range.push(v, v);
        else
            range.push(QdRunningRange::none, -QdRunningRange::none);
    };
    for (int i = first + int(keep); i <= last; ++i) {
        const QdBarType &bar = list[i];
        if (QdGraphStyle::finitePrices(bar))
            r.price.push(bar.low, bar.high);
        else
            r.price.push(QdRunningRange::none, -QdRunningRange::none);
        widen(r.volume, bar.volume);
        widen(r.interest, bar.openInterest);
    }
    return r;
}

// The values of one series over the range, widened into the context at once.
void QdBarGraph::addSeriesRange(QdLayoutContext &context, const QString &type, int first, int last)
{
    const SeriesRanges &r = seriesRanges(first, last);
    if (type == QLatin1String("PRICE")) {
        if (r.price.hasRange())
            context.addValueRange(r.price.low(), r.price.high());
    } else if (type == QLatin1String("VOLUME")) {
        if (r.volume.hasRange()) {
            context.addValue(r.volume.low());
            context.addValue(r.volume.high());
        }
        // Zero always belongs to the volume range, even when no bar has a volume, so that the
        // height of a bar is measured from zero and not from the smallest volume in view.
        context.addValue(0.0);
    } else if (type == QLatin1String("OPENINTEREST")) {
        if (r.interest.hasRange()) {
            context.addValue(r.interest.low());
            context.addValue(r.interest.high());
        }
    }
}

void QdBarGraph::OnPaint(QdPaintContext &paintContext)
{
    auto *context = dynamic_cast<QdPaintContextClass *>(&paintContext);
    // A context of another class, a missing painter or palette and an empty view all end here, so
    // the paint methods below use them without further tests.
    if (!context || !context->getPainter() || !context->getPalette() || displayBars.empty())
        return;
    const QdSeries *series = context->getSeries();
    const QString type = series ? series->getName() : QString();
    if (type == QLatin1String("PRICE"))
        paintPrice(*context);
    else if (type == QLatin1String("VOLUME"))
        paintVolume(*context);
    else if (type == QLatin1String("OPENINTEREST"))
        paintOpenInterest(*context);
}

// Candles and overlay curves in one pass over the bars: the items are large
// and a dense chart has thousands, so each pass costs memory traffic. A
// chart denser than the screen draws what falls into each pixel column.
void QdBarGraph::paintPrice(QdPaintContextClass &context)
{
    const double ratio = context.getPixelRatio();
    CandleBatches candles(ratio);
    OverlayCurves curves(*this);
    const QdPaintContextClass::ValueToY toY = context.valueMapping();
    const QdSlotEdges edges(context, bars.get(), displayBars);
    if (edges.denserThanPixels()) {
        // The columns are shared by the three paint methods. Each brings them up to date itself,
        // so their order does not matter, and a call with the same data, slots and pixel ratio
        // returns at once.
        columns.update(paintData, edges, ratio);
        for (int kind : {QdBarColumns::Rising, QdBarColumns::Falling, QdBarColumns::Flat}) {
            columns.candles().forEach(
                kind, [&](double x, float low, float high) { candles.addNarrow(kind, x, toY(high), toY(low)); });
        }
        curves.addColumns(columns, edges, toY);
    } else {
        const std::vector<QdBarPaintData::Price> &prices = paintData.prices();
        for (size_t i = 0; i < prices.size(); ++i) {
            const QdBarPaintData::Price &price = prices[i];
            // One test covers four prices, because an infinite or NaN price makes the whole sum
            // non-finite. Such a bar gets neither a candle nor curve points.
            if (!std::isfinite(price.open + price.high + price.low + price.close))
                continue;
            double x0 = 0.0;
            double x1 = 0.0;
            edges.get(i, x0, x1);
            candles.add(price, x0, x1, toY);
            curves.add(price, (x0 + x1) / 2.0, toY);
        }
    }
    QPainter &painter = *context.getPainter();
    painter.save();
    // The curves are drawn after the candles and so lie on top of them.
    candles.draw(painter, *context.getPalette());
    curves.draw(painter, ratio);
    painter.restore();
}

void QdBarGraph::paintVolume(QdPaintContextClass &context)
{
    const double ratio = context.getPixelRatio();
    const double bottom = context.getPlotRect().top() + context.getPlotRect().height();
    VolumeBatches volumeBars(ratio, bottom);
    const QdPaintContextClass::ValueToY toY = context.valueMapping();
    const QdSlotEdges edges(context, bars.get(), displayBars);
    if (edges.denserThanPixels()) {
        columns.update(paintData, edges, ratio);
        // Rising and falling extents of a column arrive together, which addColumns needs to
        // shorten the rising line. Flat bars stand at a different x and are therefore kept in
        // columns of their own.
        columns.volumes().forEachColumn([&](double x, const QdColumnRanges::Extent *extents) {
            volumeBars.addColumns(x, extents, toY);
        });
        columns.flatVolumes().forEach(QdBarColumns::Flat, [&](double x, float low, float high) {
            volumeBars.addColumn(QdBarColumns::Flat, x, toY(low));
            volumeBars.addColumn(QdBarColumns::Flat, x, toY(high));
        });
    } else {
        const std::vector<QdBarPaintData::Volume> &volumes = paintData.volumes();
        for (size_t i = 0; i < volumes.size(); ++i) {
            // A bar whose volume is not finite leaves its slot empty; the bars after it keep their
            // places, since edges are looked up by index.
            if (!std::isfinite(volumes[i].volume))
                continue;
            double x0 = 0.0;
            double x1 = 0.0;
            edges.get(i, x0, x1);
            volumeBars.add(volumes[i].direction, x0, x1, toY(volumes[i].volume));
        }
    }
    volumeBars.draw(*context.getPainter(), *context.getPalette());
}

void QdBarGraph::paintOpenInterest(QdPaintContextClass &context)
{
    QdCurvePoints line;
    const QdSlotEdges edges(context, bars.get(), displayBars);
    const QdPaintContextClass::ValueToY toY = context.valueMapping();
    // Interest values are floats, so the top is narrowed before the comparison. A top of 123456789
    // becomes 123456792 as a float, and comparing the double with the stored value would miss the
    // match.
    const double top = context.getMaxValue();
    // A line on the top edge would be half clipped away.
    auto yOf = [&](float interest) { return toY(interest) + (float(top) == interest ? 1.0 : 0.0); };
    if (edges.denserThanPixels()) {
        columns.update(paintData, edges, context.getPixelRatio());
        addKeptSamples(line, columns.interest(), edges, yOf);
    } else {
        const std::vector<QdBarPaintData::Volume> &volumes = paintData.volumes();
        for (size_t i = 0; i < volumes.size(); ++i) {
            if (!std::isfinite(volumes[i].interest))
                continue;
            const double c = edges.centre(i);
            const double y = yOf(volumes[i].interest);
            // As with the kept samples, a point one pixel to the left at the same height opens the
            // line, so a single visible bar still shows a stroke.
            if (line.isEmpty())
                line.add(QPointF(c - 1.0, y));
            line.add(QPointF(c, y));
        }
    }
    QdGraphStyle::drawOutlinedPolyline(*context.getPainter(), line.finish(), context.getPalette()->background,
                                       2.6, context.getPalette()->openInterest, 1, context.getPixelRatio());
}

const std::vector<QdBarDisplayItem> &QdBarGraph::getDisplayBars() const
{
    return displayBars;
}

const QdBarDisplayItem *QdBarGraph::findDisplayItem(const QDateTime &time) const
{
    // The search goes by start and end times and relies on the items being in time order, which
    // they take from the list. The result points into displayBars and is valid only until the next
    // refresh.
    return QdTimeSpanSearch::find(
        displayBars, time, [](const QdBarDisplayItem &item) { return item.bar.startTime; },
        [](const QdBarDisplayItem &item) { return item.bar.endTime; });
}

void QdBarGraph::OnPaintLegend(QdLegendContext &context)
{
    if (!bars || !context.getPalette())
        return;
    const QDateTime t = context.getMouseTime();
    // The bar is looked up in the whole list, not among the visible items. as_const keeps the
    // access on the list's const members.
    const QdBarType *bar = std::as_const(*bars).getBar(t);
    if (!bar)
        return;
    const int index = bars->getIndex(t, 0);
    // The first bar of the list has no bar before it, so its own open stands in for the previous
    // close.
    const double previousClose = index > 0 ? std::as_const(*bars)[index - 1].close : bar->open;
    const QdSeries *series = context.getSeries();
    const QString type = series ? series->getName() : QString();
    const QdPalette &palette = *context.getPalette();
    if (type == QLatin1String("PRICE")) {
        paintPriceLegend(context, *bar, previousClose);
    } else if (type == QLatin1String("VOLUME")) {
        context.drawText(QStringLiteral("成交量=") + QdGraphStyle::whole(bar->volume),
                         palette.highlight, 5);
    } else if (type == QLatin1String("OPENINTEREST")) {
        context.drawText(QStringLiteral("持仓量=") + QdGraphStyle::whole(bar->openInterest),
                         QColor(255, 0, 255), 5);
    }
}

void QdBarGraph::paintPriceLegend(QdLegendContext &context, const QdBarType &bar,
                                  double previousClose) const
{
    const QdPalette &palette = *context.getPalette();
    const int digits = context.getPrecision();
    // The bar and previous close are handed on only while the crosshair shows; the four prices
    // below are written either way.
    if (context.isCrosshairVisible())
        context.setLegendBar(bar, previousClose);
    context.drawText(QStringLiteral("开=") + QdGraphStyle::fixed(bar.open, digits), palette.highlight, 5);
    context.drawText(QStringLiteral("高=") + QdGraphStyle::fixed(bar.high, digits), QColor(Qt::red), 5);
    context.drawText(QStringLiteral("低=") + QdGraphStyle::fixed(bar.low, digits), QColor(Qt::green), 5);
    context.drawText(QStringLiteral("收=") + QdGraphStyle::fixed(bar.close, digits), palette.highlight, 5);
    // Overlay values exist for the visible items alone. For a time outside them the legend ends
    // after the four prices.
    const QdBarDisplayItem *item = findDisplayItem(context.getMouseTime());
    if (!item)
        return;
    auto value = [digits](double v) { return QdGraphStyle::fixed(v, digits); };
    const QColor white(Qt::white);
    // The done flags match the values held by the item. An overlay just switched on is therefore
    // left out until it has been computed, and an average that is NaN is skipped by itself.
    if (maDone) {
        for (int k = 0; k < maCount; ++k) {
            if (!std::isnan(item->ma[k]))
                context.drawText(QStringLiteral("MA%1=%2").arg(maPeriods[k]).arg(value(item->ma[k])),
                                 maColors[k], 5);
        }
    }
    if (bollDone) {
        context.drawText(QStringLiteral("BOLL(%1,%2)").arg(bollPeriod).arg(bollWidth), white, 5);
        context.drawText(QStringLiteral("MID=") + value(item->bollMid), maColors[0], 5);
        context.drawText(QStringLiteral("UPPER=") + value(item->bollUpper), maColors[1], 5);
        context.drawText(QStringLiteral("LOWER=") + value(item->bollLower), maColors[2], 5);
    }
    if (expmaDone) {
        context.drawText(QStringLiteral("EXPMA(%1,%2)").arg(expmaPeriods[0]).arg(expmaPeriods[1]),
                         white, 5);
        context.drawText(QStringLiteral("MA1=") + value(item->expma[0]), maColors[0], 5);
        context.drawText(QStringLiteral("MA2=") + value(item->expma[1]), maColors[1], 5);
    }
    if (eneDone) {
        context.drawText(QStringLiteral("ENE(%1,%2,%3)")
                             .arg(enePeriod)
                             .arg(eneUpperPercent)
                             .arg(eneLowerPercent),
                         white, 5);
        context.drawText(QStringLiteral("UPPER=") + value(item->eneUpper), maColors[1], 5);
        context.drawText(QStringLiteral("ENE=") + value(item->eneMid), maColors[0], 5);
        context.drawText(QStringLiteral("LOWER=") + value(item->eneLower), maColors[2], 5);
    }
}

void QdBarGraph::OnGetParams(QMap<QString, QString> &params)
{
    QdGraphParamReader::write(params, QStringLiteral("MA"), maPeriods, maCount);
    // The place in the array gives each number its meaning, so the keys and the order must stay
    // the same here and in OnSetParams.
    const int32_t boll[2] = {bollPeriod, bollWidth};
    QdGraphParamReader::write(params, QStringLiteral("BOLL"), boll, 2);
    QdGraphParamReader::write(params, QStringLiteral("EXPMA"), expmaPeriods, 2);
    const int32_t ene[3] = {enePeriod, eneUpperPercent, eneLowerPercent};
    QdGraphParamReader::write(params, QStringLiteral("ENE"), ene, 3);
}

void QdBarGraph::OnSetParams(const QMap<QString, QString> &params)
{
    QdGraphParamReader::read(params, QStringLiteral("MA"), maPeriods, maCount);
    // The array starts with the current settings, so a number that read does not overwrite keeps
    // its value when the array is copied back.
    int32_t boll[2] = {bollPeriod, bollWidth};
    QdGraphParamReader::read(params, QStringLiteral("BOLL"), boll, 2);
    bollPeriod = boll[0];
    bollWidth = boll[1];
    QdGraphParamReader::read(params, QStringLiteral("EXPMA"), expmaPeriods, 2);
    int32_t ene[3] = {enePeriod, eneUpperPercent, eneLowerPercent};
    QdGraphParamReader::read(params, QStringLiteral("ENE"), ene, 3);
    // Nothing is recomputed here. The new numbers alter the result of currentKey, and the first
    // layout with visible bars after OnDataUpdated then rebuilds the items.
    enePeriod = ene[0];
    eneUpperPercent = ene[1];
    eneLowerPercent = ene[2];
}

std::shared_ptr<QdBarList> &QdBarGraph::getBars()
{
    // A reference to the member itself, so assigning through it replaces the list just as setBars
    // does.
    return bars;
}

void QdBarGraph::setBars(const std::shared_ptr<QdBarList> &list)
{
    // Only the pointer is replaced. The display items still come from the former list until the
    // next refresh sees a different list in the key.
    bars = list;
}

bool QdBarGraph::getShowMA() const
{
    return showMA;
}

void QdBarGraph::setShowMA(bool show)
{
    // Sets the wish alone; drawing and legend follow maDone, which takes over this value at the
    // next rebuild. The other three switches work the same way.
    showMA = show;
}

bool QdBarGraph::getShowBOLL() const
{
    return showBOLL;
}

void QdBarGraph::setShowBOLL(bool show)
{
    showBOLL = show;
}

bool QdBarGraph::getShowEXPMA() const
{
    return showEXPMA;
}

void QdBarGraph::setShowEXPMA(bool show)
{
    showEXPMA = show;
}

bool QdBarGraph::getShowENE() const
{
    return showENE;
}

void QdBarGraph::setShowENE(bool show)
{
    showENE = show;
}

} // namespace QuoteDisplay
