/*
 * Decides which bars or which time span a chart shows, lays the panes out for that choice and asks
 * the host for history the view runs into. With bars in the main pane the view is an index window
 * sized by capacity(); otherwise it is a range of trading milliseconds. A navigation call settles
 * the range through setBarWindow or setViewTradingRange, relayout then rebuilds the paint context
 * from it, and a repaint is requested. windowFirst and windowLast outlive the context's own
 * window, which each layout clears and derives again. New data enters through updateData, which
 * reads the document's lists as they stand and moves a saved window by the bars added in front.
 */
#include "quotedisplay/QdChartView.h"

#include "quotedisplay/QdAxisLabels.h"
#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdTimeScale.h"
#include "quotedisplay/QdTrendGraph.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QuoteDisplay {

namespace {

// A null time orders before every time of the data.
bool timeBefore(const QDateTime &a, const QDateTime &b)
{
    // Two null times are not before each other, so this keeps a strict order.
    if (!a.isValid())
        return b.isValid();
    if (!b.isValid())
        return false;
    return a < b;
}

bool timeEqual(const QDateTime &a, const QDateTime &b)
{
    // Two nulls count as equal, which is how an untouched loadedBegin and loadedEnd pair reads as
    // nothing asked yet.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a == b;
}

// Pixels the capacity keeps free beside the margins.
constexpr int kCapacitySlack = 4;
// A price label ends this far left of its pane, and starts a pixel in.
constexpr int kLabelGap = 7;

} // namespace

// The system clock is the default; replacing the member makes the first view reproducible without
// a widget.
QdChartView::QdChartView()
    : clock([] { return QDateTime::currentDateTime(); })
{
}

QRect QdChartView::bounds() const
{
    // An installed source wins over the plain rect, so a resize of the widget is seen at the next
    // call without copying its size here.
    return rectSource ? rectSource() : rect;
}

namespace {

// The bar list of the first graph of the kind among the main pane's first
// series.
template <typename Graph>
QdBarList *firstGraphBars(const QdDocumentClass &document)
{
    if (document.axes.empty() || document.axes.front().series.empty())
        return nullptr;
    // The first graph of the kind decides even if its bars pointer is null; later graphs are not
    // tried. The pointer returned is borrowed from the graph, so it is valid only as long as the
    // graph keeps that list.
    for (const auto &graph : document.axes.front().series.front().graphs) {
        if (auto *found = dynamic_cast<Graph *>(graph.get()))
            return found->bars.get();
    }
    return nullptr;
}

} // namespace

QdBarList *QdChartView::mainBarList() const
{
    return firstGraphBars<QdBarGraph>(document);
}

QdBarList *QdChartView::trendList() const
{
    return firstGraphBars<QdTrendGraph>(document);
}

bool QdChartView::barMode() const
{
    // An empty bar list does not count, so a bar chart whose bars have not arrived is driven by
    // time and can ask for its first data by range.
    const QdBarList *list = mainBarList();
    return list && list->getCount() > 0;
}

// Example: a plot with 600 free pixels and 12-pixel bars has 50 slots; with 2 pad bars that leaves
// 48 visible. The result depends on the bounds, the label column and barWidth, so it must be taken
// again after any of them changes.
QdChartView::Capacity QdChartView::capacity() const
{
    const QRect r = bounds();
    const int right = document.showSubScale ? document.rightMargin : 0;
    Capacity cap;
    cap.barWidth = std::max(barWidth, minBarWidth);
    const double available =
        std::max(1.0, double(r.right() - r.left() - document.plotLeft() - right - kCapacitySlack));
    cap.slotCount = int(std::floor(available / cap.barWidth));
    // The padding gives way before the bars do: at least one slot stays for a bar, and with fewer
    // than two slots there is no padding.
    cap.spare = cap.slotCount >= 2 ? std::min(rightPadBars, cap.slotCount - 1) : 0;
    // At least one bar is visible even in a plot narrower than a bar, so callers can divide by and
    // subtract this count.
    cap.visible = std::max(1, std::max(cap.slotCount, 1) - cap.spare);
    return cap;
}

// Both indices must lie inside a non-empty list, since they are used on it unchecked. This is
// where the context window and the remembered window are written together, which keeps them equal
// until the next clearWindows.
void QdChartView::applyBarWindow(QdBarList *list, int first, int last, const Capacity &cap)
{
    context.barWidth = cap.barWidth;
    context.barWindowList = list;
    context.barWindowFirst = first;
    context.barWindowRightSlots = std::max(cap.spare, 0);
    context.barWindowLast = last;
    const QdBarList &bars = *list;
    context.viewBeginTime = bars[first].startTime;
    context.viewEndTime = bars[last].startTime;
    // The drawings map through the view span, so bar mode keeps one too.
    if (QdTimeScale *scale = document.timeScale.get()) {
        context.viewBeginMsecs = scale->toTradingMsecs(context.viewBeginTime);
        // The end is kept at least 1 ms past the begin, so that code dividing by the view span has
        // a positive divisor even when one bar is shown.
        context.viewEndMsecs =
            std::max(scale->toTradingMsecs(bars[last].endTime), context.viewBeginMsecs + 1);
        context.viewSpanMsecs = context.viewEndMsecs - context.viewBeginMsecs;
    }
    windowFirst = first;
    windowLast = last;
}

// The window is rebuilt from its left end, and b matters as a bound for it: the right end is
// recounted from the capacity. With 100 bars and 48 visible, a request for 80..99 first gives 20
// bars, then the start is pulled back and 52..99 is applied. Reversed or out-of-range arguments
// are accepted.
void QdChartView::setBarWindow(int a, int b)
{
    QdBarList *list = mainBarList();
    if (!list || list->getCount() < 1)
        return;
    const int n = list->getCount();
    const Capacity cap = capacity();
    const int v = cap.visible;
    int first = 0;
    int last = n - 1;
    // When all bars fit, the arguments are ignored and the whole list is shown.
    if (v < n) {
        b = std::clamp(b, 0, n - 1);
        a = std::max(a, 0);
        first = std::min(a, b);
        last = std::min(first + v, n) - 1;
        if (last - first + 1 < v)
            first = std::max(0, last - v + 1);
    }
    applyBarWindow(list, first, last, cap);
}

// Leaves windowFirst and windowLast alone, because layoutBarWindow restores the window from them
// right afterwards.
void QdChartView::clearWindows()
{
    context.barWindowList = nullptr;
    context.barWindowFirst = -1;
    context.barWindowLast = -1;
    context.barWindowRightSlots = 0;
    context.barWidth = 0.0;
    context.trendFirstMsecs = QdPaintContextClass::noTradingMsecs;
    context.trendLastMsecs = QdPaintContextClass::noTradingMsecs;
}

// Refits the remembered window to the current capacity. Of 100 bars, 52..99 with room for only 24
// becomes 76..99, keeping the right end; 20..67 with room for 60 becomes 20..79, growing to the
// right while there are bars. Without a bar list the remembered window is dropped, with an empty
// one it is kept.
void QdChartView::layoutBarWindow()
{
    clearWindows();
    QdBarList *list = mainBarList();
    if (!list) {
        windowFirst = windowLast = -1;
        return;
    }
    const int n = list->getCount();
    if (n == 0)
        return;
    const Capacity cap = capacity();
    const int v = cap.visible;
    int l = windowLast;
    if (l < 0) {
        // The view's end time places the window only when none is remembered; a time without a bar
        // falls back to the newest bar.
        l = list->getIndex(context.viewEndTime, 0);
        if (l < 0)
            l = n - 1;
    }
    const int w = std::min(l, n - 1);
    int f = windowFirst;
    if (f < 0)
        f = std::max(0, w - v + 1);
    const int start = v < n ? std::min(w, std::max({f, 0, w - v + 1})) : 0;
    int last = std::min(start + v, n) - 1;
    // Keeps the remembered right end on screen if the recount stopped short of it; the start is
    // then counted back from the result.
    if (windowLast >= 0)
        last = std::max(last, std::min(n - 1, windowLast));
    const int first = std::max(0, last - v + 1);
    applyBarWindow(list, first, last, cap);
    // Recomputed by each layout of a non-empty list, so it overrides what a caller set before.
    // Dragging back to the newest bar thereby resumes following.
    followNewest = last >= n - 1;
}

// force lets the program place the view while canMove blocks the user's moves. The time branches
// take trading milliseconds, not wall-clock ones; a and b may be changed by the limits.
void QdChartView::setViewTradingRange(int64_t a, int64_t b, bool force)
{
    if (!canMove && !force)
        return;
    QdTimeScale *scale = document.timeScale.get();
    if (!scale)
        return;
    // Bars use only the end of the range: the bar found there becomes the right end and the
    // capacity gives the start. If no bar is found, the right end stays where it is.
    if (barMode()) {
        QdBarList *list = mainBarList();
        const int n = list->getCount();
        int e = list->getIndex(scale->fromTradingMsecs(b), 0);
        if (e < 0)
            e = context.barWindowActive() ? context.barWindowLast : n - 1;
        setBarWindow(std::max(0, e - capacity().visible + 1), e);
    } else if (trendList()) {
        context.viewBeginMsecs = a;
        context.viewEndMsecs = std::max(b, a + 1);
        context.viewSpanMsecs = context.viewEndMsecs - context.viewBeginMsecs;
        context.viewBeginTime = scale->fromTradingMsecs(context.viewBeginMsecs);
        context.viewEndTime = scale->fromTradingMsecs(context.viewEndMsecs);
    } else {
        if (context.dataEndTime.isValid()) {
            // The middle of the view is held inside the data, so up to half a view may be empty.
            // With data 0..1000, a view of 900..1300 has its middle at 1100 and is moved back to
            // 800..1200.
            const int64_t c = (a + b) / 2;
            if (c > context.dataEndMsecs) {
                const int64_t d = c - context.dataEndMsecs;
                a -= d;
                b -= d;
            } else if (c < context.dataBeginMsecs) {
                const int64_t d = context.dataBeginMsecs - c;
                a += d;
                b += d;
            }
        }
        // Span limits move the begin and keep the end, so a zoom stopped by a limit still shows
        // the same latest time.
        if (b - a < minViewTimeSpan)
            a = b - minViewTimeSpan;
        else if (b - a > maxViewTimeSpan)
            a = b - maxViewTimeSpan;
        context.viewBeginMsecs = a;
        context.viewEndMsecs = std::max(b, a + 1);
        context.viewSpanMsecs = context.viewEndMsecs - context.viewBeginMsecs;
        context.viewBeginTime = scale->fromTradingMsecs(context.viewBeginMsecs);
        context.viewEndTime = scale->fromTradingMsecs(context.viewEndMsecs);
        layoutBarWindow();
        // Comes before relayout because the host may deliver inside the call, and the panes should
        // be laid out with that data.
        requestAround();
    }
    relayout();
    requestRepaint();
}

// The loaded range records what was asked for, so an unanswered stretch is not asked for at every
// move. Each side is tested with a margin of 10% of the span but fetched with 110%: a 1000 ms view
// starting at 5000 tests 4900 and, if that is not covered, asks from 3900. Small pans then cause
// few requests.
void QdChartView::requestAround()
{
    const int64_t begin = context.viewBeginMsecs;
    const int64_t end = context.viewEndMsecs;
    const double span = double(context.viewSpanMsecs);
    QDateTime eb = fromTradingMsecs(begin - int64_t(span * 0.1));
    QDateTime ee = fromTradingMsecs(end + int64_t(span * 0.1));
    // On a fresh chart there is no range to extend, so the view and its margins are asked for in
    // one piece.
    if (timeEqual(loadedBegin, loadedEnd)) {
        loadedBegin = eb;
        loadedEnd = ee;
        rangeRequest(eb, ee);
        return;
    }
    if (timeBefore(eb, loadedBegin)) {
        eb = fromTradingMsecs(begin - int64_t(span * 1.1));
        rangeRequest(eb, loadedBegin);
        loadedBegin = eb;
    }
    if (timeBefore(loadedEnd, ee)) {
        ee = fromTradingMsecs(end + int64_t(span * 1.1));
        rangeRequest(loadedEnd, ee);
        loadedEnd = ee;
    }
}

// Cuts the range to what the time scale covers before asking; a null end means the scale's end. If
// nothing is left after the cut, the host is not called. The timeLayout afterwards takes in what
// the host added during the call.
void QdChartView::rangeRequest(QDateTime t1, QDateTime t2)
{
    QdTimeScale *scale = document.timeScale.get();
    if (!onNeedData || !scale || timeEqual(t1, t2))
        return;
    const QDateTime start = scale->getStartTime();
    const QDateTime end = scale->getEndTime();
    if (timeBefore(t1, start))
        t1 = start;
    if (!t2.isValid() || timeBefore(end, t2))
        t2 = end;
    if (timeEqual(t1, t2))
        return;
    QdNeedDataArgs args;
    args.begin = t1;
    args.end = t2;
    onNeedData(args);
    timeLayout();
}

// Acts only in bar mode when the wanted window starts before bar 0; otherwise the window comes
// back unchanged. The host may answer within the call, handled here, or later, handled by
// updateData with the saved pending window.
std::pair<int, int> QdChartView::countRequest(int first, int last)
{
    if (!barMode() || first >= 0 || !onNeedData || !document.timeScale)
        return {first, last};
    // One request at a time: until it is answered the window stays put, so a continued drag does
    // not ask for the same bars again.
    if (requestPending) {
        const int f = std::max(0, windowFirst);
        return {f, std::max(f, windowLast)};
    }
    const int n = mainBarList()->getCount();
    // Asks for the missing bars plus 40, but at least 200: a start of -10 asks for 200, a start of
    // -300 for 340.
    const int count = std::max(200, 40 + std::max(1, -first));
    const bool active = context.barWindowActive();
    pendingFirst = active ? context.barWindowFirst : std::max(0, windowFirst);
    pendingLast = std::max(pendingFirst, active ? context.barWindowLast : windowLast);
    pendingCount = n;
    requestPending = true;
    const QDateTime anchor = std::as_const(*mainBarList())[0].startTime;
    if (anchor.isValid() && count > 0) {
        QdNeedDataArgs args;
        args.kind = 1;
        args.countMode = 1;
        args.count = count;
        args.anchor = anchor;
        onNeedData(args);
        timeLayout();
    }
    // The list is looked up again because the host's handler may have changed the document.
    const QdBarList *list = mainBarList();
    const int grown = list ? list->getCount() - n : 0;
    // No bars came yet, so a window of the same length is put at the oldest bar. The request stays
    // pending for updateData.
    if (grown <= 0)
        return {0, std::max(0, last - first)};
    requestPending = false;
    std::pair<int, int> result(first + grown, last + grown);
    if (dragMode == 1) {
        // The press window must follow the bars it was measured on.
        panShift += grown;
    } else if (pendingCount == n && pendingFirst >= 0 && pendingLast >= 0) {
        // Older bars push every index up, so the saved window moves along: 5..52 becomes 205..252
        // after 200 bars, and the same bars stay on screen. The test fails once updateData has
        // used up the saved window during the call.
        result = {pendingFirst + grown, pendingLast + grown};
    }
    pendingFirst = pendingLast = pendingCount = -1;
    return result;
}

// Refreshes the data range and its millisecond form. A range set through setTimeRange replaces the
// one found in the data, side by side, and the loaded range is widened to include the result so
// that requestAround does not ask for it again.
void QdChartView::timeLayout()
{
    QdTimeScale *scale = document.timeScale.get();
    if (!scale || scale->getSegmentCount() < 1)
        return;
    context.timeScale = scale;
    document.runTimeLayout(context);
    if (requestedBegin.isValid())
        context.dataBeginTime = requestedBegin;
    if (requestedEnd.isValid())
        context.dataEndTime = requestedEnd;
    context.dataBeginMsecs = scale->toTradingMsecs(context.dataBeginTime);
    context.dataEndMsecs = scale->toTradingMsecs(context.dataEndTime);
    if (timeBefore(context.dataBeginTime, loadedBegin))
        loadedBegin = context.dataBeginTime;
    if (timeBefore(loadedEnd, context.dataEndTime))
        loadedEnd = context.dataEndTime;
}

void QdChartView::relayout()
{
    layoutPanes();
    // Labels wider than their column widen it, which narrows the plots:
    // the panes are laid out again in the wider column. The column only
    // grows until the view is reset, so a live quote never makes the
    // chart step sideways and back.
    if (fitLabelColumn())
        layoutPanes();
}

// Uses the scale and pixel ratio left in the context, so the panes must be laid out first. A
// widest label of 52.3 pixels needs a column of 53 + 7 = 60.
bool QdChartView::fitLabelColumn()
{
    if (!labelAdvance)
        return false;
    double widest = 0.0;
    for (const QdAxisClass &axis : document.axes)
        widest = std::max(widest, QdAxisLabels::paneWidth(axis, context.yScale, context.pixelRatio, labelAdvance));
    const int column = int(std::ceil(widest)) + kLabelGap;
    if (column <= document.plotLeft())
        return false;
    document.labelColumn = column;
    return true;
}

void QdChartView::layoutPanes()
{
    ++layoutSerial;
    QdTimeScale *scale = document.timeScale.get();
    context.timeScale = scale;
    context.plotRect = QRectF(bounds());
    layoutBarWindow();
    // Must follow layoutBarWindow, which clears these bounds on its way. The times may be in
    // either order, hence min and max.
    if (!barMode() && trendList() && scale) {
        const int64_t b = scale->toTradingMsecs(context.viewBeginTime);
        const int64_t e = scale->toTradingMsecs(context.viewEndTime);
        context.trendFirstMsecs = std::min(b, e);
        context.trendLastMsecs = std::max(b, e);
    }
    document.runLayout(context);
    // Pane rectangles before any paint, so that mapping and hit tests work
    // on a chart that has not been painted yet.
    context.plotRect = QRectF(bounds());
    document.layoutAxisPlotRect(context);
    if (scale) {
        context.dataBeginMsecs = scale->toTradingMsecs(context.dataBeginTime);
        context.dataEndMsecs = scale->toTradingMsecs(context.dataEndTime);
    }
}

bool QdChartView::setTimeRange(QDateTime begin, QDateTime end)
{
    // A null time orders first, so a single null ends up as the begin whichever argument it came
    // in.
    if (timeBefore(end, begin))
        std::swap(begin, end);
    // Kept beyond this call: timeLayout uses these as the data's range until they are replaced or
    // the view is reset.
    requestedBegin = begin;
    requestedEnd = end;
    if (barMode()) {
        context.viewBeginTime = begin;
        context.viewEndTime = end;
        layoutBarWindow();
        relayout();
        requestRepaint();
    } else {
        setViewTradingRange(tradingMsecs(begin), tradingMsecs(end), true);
    }
    return true;
}

// Unlike setTimeRange this moves the view without pinning the data's range.
bool QdChartView::setViewRange(QDateTime begin, QDateTime end)
{
    if (timeBefore(end, begin))
        std::swap(begin, end);
    if (barMode()) {
        context.viewBeginTime = begin;
        context.viewEndTime = end;
        followNewest = false;
        layoutBarWindow();
        relayout();
        requestRepaint();
    } else if (!trendList()) {
        setViewTradingRange(tradingMsecs(begin), tradingMsecs(end), true);
    } else {
        context.viewBeginTime = begin;
        context.viewEndTime = end;
        followNewest = true;
        relayout();
        requestRepaint();
    }
    return true;
}

// setBarWindow fills the window up again: with 100 bars, 48 visible and 2 pad bars, the start
// asked for is 54 and the window applied is 52..99.
void QdChartView::followEnd(int n)
{
    setBarWindow(std::max(0, n - std::max(1, capacity().visible - rightPadBars)), n - 1);
}

// To be called after the document's data changed. The order matters: a late answer to countRequest
// first moves the window by the added bars, then the follow rule may take it to the newest bar,
// and only then are the panes laid out. An unchanged bar count leaves a pending request open.
void QdChartView::updateData()
{
    timeLayout();
    QdBarList *list = mainBarList();
    bool placeCrosshair = false;
    if (list) {
        const int n = list->getCount();
        if (n != knownBarCount) {
            requestPending = false;
            if (pendingCount >= 0 && n > pendingCount && pendingFirst >= 0) {
                const int d = n - pendingCount;
                if (dragMode == 1) {
                    panShift += d;
                    // During a drag the window is measured from the press. Pressed at 10..57 and
                    // dragged 15 bars, it wanted to start at -5; after 200 older bars it starts at
                    // 10 + 200 - 15 = 195.
                    setBarWindow(pressFirst + panShift - panBars, pressLast + panShift - panBars);
                } else {
                    setBarWindow(pendingFirst + d, pendingLast + d);
                }
                pendingFirst = pendingLast = pendingCount = -1;
            }
        }
        if (followNewest && n > 0 && (!context.barWindowActive() || context.barWindowLast != n - 1))
            followEnd(n);
        if (n != knownBarCount) {
            if (n > knownBarCount && followNewest && n > 0)
                followEnd(n);
            if (n > 0) {
                if (!context.barWindowActive())
                    setBarWindow(std::max(0, n - capacity().visible), n - 1);
                else if (followNewest)
                    followEnd(n);
                else
                    setBarWindow(context.barWindowFirst, std::min(n - 1, context.barWindowLast));
            }
            knownBarCount = n;
        }
        // A cursor at (0, 0) stands for a crosshair that has not been placed.
        placeCrosshair = showMouseLine && cursorPos == QPoint(0, 0) && n > 0;
    } else {
        requestPending = false;
        pendingFirst = pendingLast = pendingCount = -1;
        windowFirst = windowLast = -1;
        knownBarCount = 0;
        if (!trendList()) {
            context.trendFirstMsecs = QdPaintContextClass::noTradingMsecs;
            context.trendLastMsecs = QdPaintContextClass::noTradingMsecs;
        }
    }
    relayout();
    // Placed on the laid-out panes, so that it lands on the bar's close.
    if (placeCrosshair) {
        QPoint ignored;
        putCrosshairOnBar(list->getCount() - 1, ignored);
    }
    requestRepaint();
}

void QdChartView::scrollToEnd()
{
    if (barMode()) {
        const int n = mainBarList()->getCount();
        followNewest = true;
        setBarWindow(std::max(0, n - capacity().visible + 1), n - 1);
        relayout();
        requestRepaint();
        return;
    }
    // In time mode both ends move by the same distance, which keeps the span: 1000..2000 with data
    // ending at 5000 becomes 4000..5000.
    if (!context.dataEndTime.isValid() || context.dataEndMsecs == context.viewEndMsecs)
        return;
    followNewest = false;
    setViewTradingRange(context.viewBeginMsecs + (context.dataEndMsecs - context.viewEndMsecs),
                        context.dataEndMsecs, false);
}

// Replacing the context drops its pointers to the time scale and the bar list along with the view.
// Clearing the label column lets it shrink again, and the new serial marks earlier frames as
// outdated. Bar width and crosshair position are kept.
void QdChartView::resetView()
{
    loadedBegin = loadedEnd = requestedBegin = requestedEnd = QDateTime();
    document.labelColumn = 0;
    context = QdPaintContextClass();
    ++layoutSerial;
    knownBarCount = 0;
    panShift = 0;
    windowFirst = windowLast = -1;
    followNewest = true;
    requestPending = false;
}

void QdChartView::resized()
{
    if (!document.timeScale)
        return;
    if (barMode())
        layoutBarWindow();
    relayout();
    requestRepaint();
}

void QdChartView::startFreshView()
{
    const int64_t now = tradingMsecs(clock());
    // Forced, so that a chart the user may not move still gets its first view. Without a time
    // scale nothing happens.
    setViewTradingRange(now - initialViewMsecs, now, true);
}

void QdChartView::fitToFont(const QFont &font)
{
    // So that the legends neither leave the widget at the top nor run into
    // the pane above.
    const QFontMetricsF metrics(font);
    document.topMargin = std::max(QdDocumentClass::defaultTopMargin, int(std::ceil(metrics.height())) + 2);
    // The metrics are captured by value, because the function outlives this call.
    labelAdvance = [metrics](const QString &text) { return metrics.horizontalAdvance(text); };
    document.labelColumn = 0;
}

// The highest value lies at the top. For a range of 10..20 in a pane starting at 50 and 200 high,
// price 15 gives 50 + 5 * 200 / 10 = 150. Without a usable value range the result is (0, 0); a
// price outside the range maps outside the pane.
QPointF QdChartView::mapToPoint(const QDateTime &time, double price)
{
    double minValue = 0.0;
    double maxValue = 0.0;
    if (!mainValueRange(minValue, maxValue))
        return QPointF(0, 0);
    const QRectF inner = document.axes.front().plotRect;
    const QRectF saved = context.plotRect;
    // The context maps times across its own plotRect, so the pane's inner rectangle is lent to it
    // for the call and the full one put back.
    context.plotRect = inner;
    const double x = context.timeToX(time);
    context.plotRect = saved;
    const double y = inner.top() + (maxValue - price) * inner.height() / (maxValue - minValue);
    return QPointF(x, y);
}

// The inverse of mapToPoint. price is written only when the point lies in the pane, so the caller
// must look at the returned time first.
QDateTime QdChartView::pointToChart(const QPointF &point, double &price)
{
    double minValue = 0.0;
    double maxValue = 0.0;
    if (!mainValueRange(minValue, maxValue))
        return QDateTime();
    const QRectF inner = document.axes.front().plotRect;
    if (!inner.contains(point))
        return QDateTime();
    const QRectF saved = context.plotRect;
    context.plotRect = inner;
    const QDateTime time = context.xToTime(point.x());
    context.plotRect = saved;
    price = maxValue - (point.y() - inner.top()) * (maxValue - minValue) / inner.height();
    return time;
}

// On success the two values differ and the pane has a size, which is what lets the mapping code
// divide by both. On failure the arguments are left untouched.
bool QdChartView::mainValueRange(double &minValue, double &maxValue)
{
    if (document.axes.empty() || !document.timeScale || context.viewSpanMsecs <= 0)
        return false;
    const QdAxisClass &main = document.axes.front();
    if (main.plotRect.width() <= 0 || main.plotRect.height() <= 0 || main.series.empty())
        return false;
    minValue = main.series.front().minValue;
    maxValue = main.series.front().maxValue;
    widenDegenerateRange(minValue, maxValue);
    return true;
}

void QdChartView::widenDegenerateRange(double minValue, double &maxValue)
{
    // The test is relative, as a difference far below the size of the values is lost in rounding.
    // Equal values meet it too, zeros included: 100..100 becomes 100..101.
    if (std::min(std::fabs(maxValue), std::fabs(minValue)) >= std::fabs(maxValue - minValue) * 1e12)
        maxValue = minValue + 1.0;
}

// A step is one bar while a bar window is active and one trading millisecond otherwise. Bar steps
// stop at the first and last bar; a time without a bar gives a null time.
QDateTime QdChartView::shiftTime(const QDateTime &time, int64_t steps)
{
    if (!time.isValid())
        return QDateTime();
    if (context.barWindowActive()) {
        const QdBarList *list = context.barWindowList;
        const int i = list->getIndex(time, 0);
        if (i < 0)
            return QDateTime();
        const int64_t target = std::clamp<int64_t>(i + steps, 0, list->getCount() - 1);
        return (*list)[int(target)].startTime;
    }
    if (!document.timeScale)
        return QDateTime();
    return fromTradingMsecs(tradingMsecs(time) + steps);
}

double QdChartView::panBarWidth()
{
    if (!context.barWindowActive())
        return 0.0;
    if (context.barWidth > 0)
        return context.barWidth;
    // The free slots at the right take up width too, so 48 bars and 2 slots across 600 pixels are
    // 12 pixels each.
    const double slotCount = std::max(
        1, context.barWindowLast - context.barWindowFirst + 1 + context.barWindowRightSlots);
    const double width = document.axes.front().plotRect.width() / slotCount;
    return width > 0 ? width : 0.0;
}

// A factor of -0.25 turns 12-pixel bars into 15-pixel ones. Bars zoom around the right end of the
// window and ignore x; time zooms around the time under x.
void QdChartView::zoomAt(double x, double factor)
{
    if (!canMove)
        return;
    QdBarList *list = mainBarList();
    if (list && list->getCount() > 0) {
        if (!context.barWindowActive())
            return;
        const int last = context.barWindowLast;
        // Has to be set before capacity() is asked, which counts the bars at the new width.
        barWidth = std::max(std::min((1 - factor) * barWidth, maxBarWidth), minBarWidth);
        const int v = capacity().visible;
        auto window = countRequest(std::max(0, last - v + 1), last);
        setBarWindow(window.first, window.second);
        relayout();
        requestRepaint();
        return;
    }
    if (list)
        return;
    const QRectF plot = document.axes.empty() || document.axes.front().plotRect.width() <= 0
                            ? context.plotRect
                            : document.axes.front().plotRect;
    if (plot.width() <= 0)
        return;
    const int64_t b = context.viewBeginMsecs;
    const int64_t d = context.viewEndMsecs;
    const int64_t e = b + int64_t((x - plot.left()) * double(context.viewSpanMsecs) / plot.width());
    // Each end moves in proportion to its distance from x. In 0..1000 with x at 400, a factor of
    // -0.5 gives 200..700, and 400 is still 40% of the way across.
    setViewTradingRange(b - int64_t(double(e - b) * factor), d + int64_t(double(d - e) * factor), false);
}

// Works from the position and window stored by savePress, not from the last mouse move, so
// rounding does not add up over a drag.
void QdChartView::panTo(const QPoint &cursor)
{
    if (context.barWindowActive()) {
        const double w = panBarWidth();
        if (w <= 0)
            return;
        // Whole bars only: 30 pixels at 12 per bar round to 3 bars. A drag to the right moves the
        // window towards older bars.
        const int k = int(std::lround((cursor.x() - pressPos.x()) / w));
        if (k == 0)
            return;
        followNewest = false;
        panBars = k;
        int first = pressFirst + (panShift - k);
        int last = pressLast + (panShift - k);
        if (first < 1) {
            const int shiftBefore = panShift;
            const auto window = countRequest(first, last);
            if (panShift != shiftBefore) {
                // A synchronous answer moved the press window with the bars.
                first = pressFirst + (panShift - k);
                last = pressLast + (panShift - k);
            } else {
                first = window.first;
                last = window.second;
            }
        }
        setBarWindow(first, last);
        relayout();
        requestRepaint();
        return;
    }
    const QRect r = bounds();
    const double plotWidth =
        r.width() - document.plotLeft() - (document.showSubScale ? document.rightMargin : 0);
    if (plotWidth <= 0)
        return;
    // Pixels become milliseconds at the current scale, and the offset is subtracted so that the
    // chart moves with the cursor.
    const int64_t offset = int64_t((cursor.x() - pressPos.x()) * double(context.viewSpanMsecs) / plotWidth);
    setViewTradingRange(pressViewBegin - offset, pressViewEnd - offset, false);
}

// Scrolls only as far as needed: a bar to the left of the window becomes its first, one to the
// right its last. An index outside the list is clamped. point is written only on success.
bool QdChartView::putCrosshairOnBar(int index, QPoint &point)
{
    QdBarList *list = mainBarList();
    if (!list || list->getCount() < 1 || document.axes.empty() || document.axes.front().series.empty())
        return false;
    const int n = list->getCount();
    const int v = capacity().visible;
    if (!context.barWindowActive()) {
        setBarWindow(std::max(0, n - v + 1), n - 1);
        relayout();
    }
    const int i = std::clamp(index, 0, n - 1);
    if (i < context.barWindowFirst) {
        setBarWindow(i, i + v - 1);
        relayout();
    } else if (i > context.barWindowLast) {
        setBarWindow(std::max(0, i - v + 1), i);
        relayout();
    }
    const QdAxisClass &main = document.axes.front();
    const QRectF inner = main.plotRect;
    const QRectF saved = context.plotRect;
    context.plotRect = inner;
    const double x = context.barIndexToX(i);
    context.plotRect = saved;
    // Read after any scrolling, because the layout for the new window may change the value range
    // and the pane.
    const double minValue = main.series.front().minValue;
    double maxValue = main.series.front().maxValue;
    widenDegenerateRange(minValue, maxValue);
    const double y = inner.top() + (maxValue - std::as_const(*list)[i].close) * inner.height() / (maxValue - minValue);
    showMouseLine = true;
    cursorPos = QPoint(int(std::lround(x)), int(std::lround(y)));
    point = cursorPos;
    return true;
}

// Without a placed crosshair it starts on the newest bar. The current bar is worked out from the
// cursor's x in the window on screen.
bool QdChartView::stepCrosshair(int step, QPoint &point)
{
    QdBarList *list = mainBarList();
    if (!list || list->getCount() < 1)
        return false;
    const int n = list->getCount();
    int target = n - 1;
    if (showMouseLine && cursorPos != QPoint(0, 0) && context.barWindowActive()) {
        const QRectF saved = context.plotRect;
        context.plotRect = document.axes.front().plotRect;
        const int at = context.barIndexAtX(cursorPos.x()) + step;
        context.plotRect = saved;
        if (at >= 0)
            target = at;
    }
    if (!putCrosshairOnBar(target, point))
        return false;
    if (context.barWindowLast < n - 1)
        followNewest = false;
    requestRepaint();
    return true;
}

void QdChartView::pageBy(int direction)
{
    const int s = std::max(1, capacity().visible);
    followNewest = false;
    // From 52..99 with 48 visible, a page back is 4..51; the next would start at -44, so
    // countRequest asks for older bars.
    if (barMode() && context.barWindowActive()) {
        // A page is the bars on screen.
        auto window = countRequest(context.barWindowFirst + direction * s, context.barWindowLast + direction * s);
        setBarWindow(window.first, window.second);
        relayout();
        requestRepaint();
        return;
    }
    // In time mode a page is the span on screen.
    const int64_t shift = direction * std::max<int64_t>(s, context.viewSpanMsecs);
    setViewTradingRange(context.viewBeginMsecs + shift, context.viewEndMsecs + shift, false);
}

// Must run before panTo. The press window holds indices of this moment, and panShift, restarted
// here, later accounts for bars inserted in front of them.
void QdChartView::savePress(const QPoint &pos)
{
    pressViewBegin = context.viewBeginMsecs;
    pressViewEnd = context.viewEndMsecs;
    pressFirst = context.barWindowFirst;
    pressLast = context.barWindowLast;
    panShift = 0;
    panBars = 0;
    pressPos = pos;
}

bool QdChartView::nothingLoaded() const
{
    // A loaded range of zero length counts as nothing loaded, just like two null times.
    return timeEqual(loadedBegin, loadedEnd);
}

int64_t QdChartView::tradingMsecs(const QDateTime &time) const
{
    return document.timeScale ? document.timeScale->toTradingMsecs(time) : 0;
}

QDateTime QdChartView::fromTradingMsecs(int64_t msecs) const
{
    return document.timeScale ? document.timeScale->fromTradingMsecs(msecs) : QDateTime();
}

void QdChartView::requestRepaint()
{
    // Calling an empty std::function throws, so the test is what allows use without a widget.
    if (repaint)
        repaint();
}

} // namespace QuoteDisplay
