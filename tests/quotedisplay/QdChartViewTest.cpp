/*
 * Drives the chart view without a widget: it loads bars, moves the window or time range, and
 * checks the bars shown and the history requests sent. With candles in the main pane the view
 * works in bar indices and asks for a count of bars; with an empty pane it works in trading
 * milliseconds and asks for a time range. The rig's request callback records the arguments and
 * then runs an optional answer, so a host can be played as answering at once, later or not at all.
 * A late answer has to be followed by updateData.
 */
#include "ChartWidgetRig.h"

#include "quotedisplay/QdChartView.h"
#include "quotedisplay/QdTrendGraph.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QuoteDisplay;

namespace {

// A headless view of the given width with candles (or nothing) in the main
// pane and every history request recorded.
struct ViewRig
{
    explicit ViewRig(int width, bool withBars = true)
    {
        view.rect = QRect(0, 0, width, 400);
        // The sessions start well before the loaded bars: load begins at day 100 and prepend at
        // day 10, so older bars can be put in front.
        view.document.timeScale = daySessions(kFirstDay, 400);
        if (withBars) {
            graph->setBars(bars);
            view.document.axes.front().series.front().name = QStringLiteral("PRICE");
            view.document.axes.front().series.front().graphs.push_back(graph);
        }
        // The lambda keeps this, so a rig must not be copied or moved. The request is recorded
        // before the answer runs, so changes the answer makes to args do not show in requests.
        view.onNeedData = [this](QdNeedDataArgs &args) {
            requests.push_back(args);
            if (answer)
                answer(args);
        };
        // Comes last, since the layout works from the rect, time scale and graph set above.
        view.relayout();
    }

    void load(int count)
    {
        for (const QdBarType &bar : minuteBars(kFirstDay.addDays(100), count))
            bars->AddBar(bar);
        view.updateData();
    }

    // Bars before the oldest one, as a host answering a count request would
    // put them.
    void prepend(int count)
    {
        std::vector<QdBarType> older = minuteBars(kFirstDay.addDays(10), count);
        bars->UpdateBars(older);
    }

    int first() const { return view.context.barWindowFirst; }
    int last() const { return view.context.barWindowLast; }

    QdChartView view;
    std::shared_ptr<QdBarList> bars = std::make_shared<QdBarList>();
    std::shared_ptr<QdBarGraph> graph = std::make_shared<QdBarGraph>();
    std::vector<QdNeedDataArgs> requests;
    std::function<void(QdNeedDataArgs &)> answer;
};

TEST(QdChartView, CapacityFollowsBarWidthAndPaneWidth)
{
    // available = width - 1 - 54 (left margin) - 4.
    struct Case
    {
        int width;
        double barWidth;
        int slotCount;
        int visible;
    };
    // Slots are the room divided by the bar width, and two of them stay free: 60 / 12 = 5 slots, 3
    // bars. Two slots would leave no bar, so one is shown, and a width of 50 gives negative room,
    // which counts as no slots.
    const Case cases[] = {
        {59 + 36, 12.0, 3, 1},  // three slots keep two spare: one bar
        {59 + 48, 12.0, 4, 2},  // one slot wider shows one more bar
        {59 + 60, 12.0, 5, 3},
        {59 + 24, 12.0, 2, 1},
        {59 + 100, 0.1, 500, 498},  // below 0.2 counts as 0.2
        {50, 12.0, 0, 1},           // no room still shows one bar
    };
    for (const Case &c : cases) {
        ViewRig rig(c.width);
        rig.view.barWidth = c.barWidth;
        const QdChartView::Capacity cap = rig.view.capacity();
        EXPECT_EQ(cap.slotCount, c.slotCount) << c.width;
        EXPECT_EQ(cap.visible, c.visible) << c.width;
    }
}

TEST(QdChartView, ShowsTheWholeListWhenItFits)
{
    ViewRig rig(800);
    rig.load(10);
    EXPECT_EQ(rig.first(), 0);
    EXPECT_EQ(rig.last(), 9);
    EXPECT_TRUE(rig.view.followNewest);
}

TEST(QdChartView, FollowsTheNewestBarAsBarsArrive)
{
    ViewRig rig(659);  // 600 px: 50 slots, 48 bars
    rig.load(300);
    EXPECT_EQ(rig.view.capacity().visible, 48);
    EXPECT_EQ(rig.last(), 299);
    EXPECT_EQ(rig.first(), 252);
    // The first 300 bars are sent again unchanged and ten are new, so the last index ends at 309
    // only if known bars are updated in place.
    for (const QdBarType &bar : minuteBars(kFirstDay.addDays(100), 310))
        rig.bars->UpdateBar(bar);
    rig.view.updateData();
    EXPECT_EQ(rig.last(), 309);
}

TEST(QdChartView, CountRequestsAskForTheMissingBarsPlusForty)
{
    struct Case
    {
        int first;
        int count;
    };
    // The count is the missing bars plus 40, but at least 200: -5 gives 45, raised to 200; -160
    // gives exactly 200; -161 gives 201.
    for (const Case &c : {Case{-5, 200}, Case{-300, 340}, Case{-160, 200}, Case{-161, 201}}) {
        ViewRig rig(659);
        rig.load(100);
        rig.view.countRequest(c.first, c.first + 40);
        ASSERT_EQ(rig.requests.size(), 1u);
        const QdNeedDataArgs &args = rig.requests.front();
        EXPECT_EQ(args.kind, 1);
        EXPECT_EQ(args.countMode, 1);
        EXPECT_EQ(args.count, c.count) << c.first;
        EXPECT_EQ(args.anchor, (*rig.bars)[0].startTime);
        EXPECT_FALSE(args.begin.isValid());
        EXPECT_FALSE(args.end.isValid());
    }
}

TEST(QdChartView, NoSecondCountRequestWhileOneIsPending)
{
    ViewRig rig(659);
    rig.load(100);
    const int first = rig.first();
    const int last = rig.last();
    // No answer is set, so the request stays open. Meanwhile the wanted window is moved to the
    // oldest bar with its length kept: -5 to 40 becomes 0 to 45.
    const auto answer = rig.view.countRequest(-5, 40);
    EXPECT_EQ(answer, std::make_pair(0, 45));
    EXPECT_TRUE(rig.view.requestPending);
    const auto again = rig.view.countRequest(-8, 37);
    EXPECT_EQ(rig.requests.size(), 1u);
    // While a request is open, a further call gives back the window already held instead of the
    // one asked for.
    EXPECT_EQ(again, std::make_pair(std::max(0, rig.view.windowFirst), std::max(first, rig.view.windowLast)));
    EXPECT_EQ(rig.view.windowLast, last);
}

TEST(QdChartView, LateBarsPrependedShiftTheWindow)
{
    ViewRig rig(659);
    rig.load(100);
    rig.view.setBarWindow(10, 57);
    rig.view.relayout();
    const QDateTime shownFirst = (*rig.bars)[rig.first()].startTime;
    rig.view.countRequest(-5, 42);
    ASSERT_EQ(rig.requests.size(), 1u);
    rig.prepend(200);
    // The 200 new bars at the front move the window by as much, 10 to 210 and 57 to 257, so the
    // same bars stay in view.
    rig.view.updateData();
    EXPECT_EQ(rig.first(), 210);
    EXPECT_EQ(rig.last(), 257);
    EXPECT_EQ((*rig.bars)[rig.first()].startTime, shownFirst);
    EXPECT_FALSE(rig.view.requestPending);
}

TEST(QdChartView, SynchronousAnswerShiftsTheWantedWindow)
{
    ViewRig rig(659);
    rig.load(100);
    // The host adds the bars inside the callback, so countRequest must notice them and shift its
    // result itself, with no updateData call and nothing left pending.
    rig.answer = [&rig](QdNeedDataArgs &) { rig.prepend(200); };
    const auto window = rig.view.countRequest(-5, 42);
    EXPECT_EQ(window.first, 200 + rig.view.windowFirst);
    EXPECT_FALSE(rig.view.requestPending);
    EXPECT_EQ(rig.view.pendingCount, -1);
}

TEST(QdChartView, TimeViewKeepsTheMinimumAndMaximumSpan)
{
    ViewRig rig(659, false);
    const int64_t end = rig.view.tradingMsecs(bj(2026, 12, 1, 10, 0));
    struct Case
    {
        int64_t span;
        int64_t expected;
    };
    rig.view.maxViewTimeSpan = 3600000;
    // The end stays put and the begin gives way: 1000 ms is widened to a minute, 7200000 ms is cut
    // to the one-hour maximum set above.
    for (const Case &c : {Case{1000, 60000}, Case{600000, 600000}, Case{7200000, 3600000}}) {
        rig.view.setViewTradingRange(end - c.span, end, true);
        EXPECT_EQ(rig.view.context.viewSpanMsecs, c.expected) << c.span;
        EXPECT_EQ(rig.view.context.viewEndMsecs, end);
    }
}

TEST(QdChartView, TrendViewTakesTheRangeUnchanged)
{
    ViewRig rig(659, false);
    auto trend = std::make_shared<QdTrendGraph>();
    trend->setBars(rig.bars);
    rig.view.document.axes.front().series.front().graphs.push_back(trend);
    const int64_t end = rig.view.tradingMsecs(bj(2026, 12, 1, 10, 0));
    // 1000 ms is below the minute that a view without graphs is widened to, so an unchanged span
    // shows that the limit does not apply here.
    rig.view.setViewTradingRange(end - 1000, end, true);
    EXPECT_EQ(rig.view.context.viewSpanMsecs, 1000);
    EXPECT_TRUE(rig.requests.empty());
}

TEST(QdChartView, RangeRequestsAskForTheViewThenForTheGap)
{
    ViewRig rig(659, false);
    const int64_t end = rig.view.tradingMsecs(bj(2026, 12, 1, 14, 0));
    const int64_t span = 4000000;
    rig.view.setViewTradingRange(end - span, end, true);
    ASSERT_EQ(rig.requests.size(), 1u);
    EXPECT_EQ(rig.requests[0].kind, 0);
    EXPECT_EQ(rig.requests[0].countMode, 0);
    EXPECT_EQ(rig.requests[0].count, 0);
    EXPECT_FALSE(rig.requests[0].anchor.isValid());
    // A tenth of the span, 400000 ms, is added on both sides, so loading begins 4400000 ms before
    // end.
    EXPECT_EQ(rig.requests[0].begin, rig.view.fromTradingMsecs(end - span - span / 10));
    EXPECT_EQ(rig.requests[0].end, rig.view.fromTradingMsecs(end + span / 10));
    const QDateTime loadedBegin = rig.view.loadedBegin;

    // Half a span earlier: the begin passes the loaded begin.
    rig.view.setViewTradingRange(end - span - span / 2, end - span / 2, false);
    ASSERT_EQ(rig.requests.size(), 2u);
    // The new begin lies 6000000 ms before end, past the loaded 4400000. The request reaches a
    // further 4400000 back, to 10400000, and stops at the old loaded begin, so no stretch is asked
    // for twice.
    const int64_t newBegin = end - span - span / 2;
    EXPECT_EQ(rig.requests[1].begin, rig.view.fromTradingMsecs(newBegin - span * 11 / 10));
    EXPECT_EQ(rig.requests[1].end, loadedBegin);
    EXPECT_EQ(rig.view.loadedBegin, rig.requests[1].begin);

    // Inside what is loaded: nothing more.
    rig.view.setViewTradingRange(end - span, end, false);
    EXPECT_EQ(rig.requests.size(), 2u);
}

TEST(QdChartView, SwappedTimeRangeActsAsOrdered)
{
    const QDateTime a = bj(2026, 12, 1, 9, 30);
    const QDateTime b = bj(2026, 12, 1, 11, 0);
    ViewRig ordered(659, false);
    ViewRig swapped(659, false);
    EXPECT_TRUE(ordered.view.setTimeRange(a, b));
    EXPECT_TRUE(swapped.view.setTimeRange(b, a));
    EXPECT_EQ(swapped.view.requestedBegin, a);
    EXPECT_EQ(swapped.view.requestedEnd, b);
    EXPECT_EQ(swapped.view.context.viewBeginMsecs, ordered.view.context.viewBeginMsecs);
    EXPECT_EQ(swapped.view.context.viewEndMsecs, ordered.view.context.viewEndMsecs);
    ASSERT_EQ(swapped.requests.size(), ordered.requests.size());
    EXPECT_EQ(swapped.requests[0].begin, ordered.requests[0].begin);
}

TEST(QdChartView, ScrollToEndInBarModeShowsTheNewestBar)
{
    ViewRig rig(659);
    rig.load(300);
    // The view times decide the window only while no window is kept.
    rig.view.setViewRange((*rig.bars)[10].startTime, (*rig.bars)[40].startTime);
    EXPECT_EQ(rig.last(), 299);
    // A window ending at bar 57 of 300 switches following off; scrollToEnd switches it on again.
    rig.view.setBarWindow(10, 57);
    rig.view.relayout();
    EXPECT_FALSE(rig.view.followNewest);
    EXPECT_EQ(rig.last(), 57);
    rig.view.scrollToEnd();
    EXPECT_EQ(rig.last(), 299);
    EXPECT_TRUE(rig.view.followNewest);
}

TEST(QdChartView, ScrollToEndInTimeModeClearsFollowing)
{
    ViewRig rig(659, false);
    auto trend = std::make_shared<QdTrendGraph>();
    auto list = std::make_shared<QdBarList>();
    for (const QdBarType &bar : minuteBars(kFirstDay.addDays(100), 480))
        list->AddBar(bar);
    trend->setBars(list);
    rig.view.document.axes.front().series.front().graphs.push_back(trend);
    rig.view.updateData();
    const int64_t begin = rig.view.tradingMsecs((*list)[0].startTime);
    // In time mode scrollToEnd keeps this one-hour span and moves its end to the end of the data,
    // but leaves followNewest false, unlike in bar mode.
    rig.view.setViewTradingRange(begin, begin + 3600000, true);
    rig.view.scrollToEnd();
    EXPECT_FALSE(rig.view.followNewest);
    EXPECT_EQ(rig.view.context.viewEndMsecs, rig.view.context.dataEndMsecs);
    EXPECT_EQ(rig.view.context.viewSpanMsecs, 3600000);
}

TEST(QdChartView, ResetViewForgetsEveryRangeAndScale)
{
    ViewRig rig(659, false);
    // These fields are first moved off their defaults, so the checks below fail if resetView skips
    // one of them.
    rig.view.context.xScale = 120;
    rig.view.context.yScale = 50;
    rig.view.setTimeRange(bj(2026, 12, 1, 9, 30), bj(2026, 12, 1, 11, 0));
    rig.view.knownBarCount = 7;
    rig.view.followNewest = false;
    rig.view.resetView();
    EXPECT_TRUE(rig.view.nothingLoaded());
    EXPECT_FALSE(rig.view.loadedBegin.isValid());
    EXPECT_FALSE(rig.view.requestedBegin.isValid());
    EXPECT_FALSE(rig.view.requestedEnd.isValid());
    EXPECT_EQ(rig.view.context.xScale, 80.0);
    EXPECT_EQ(rig.view.context.yScale, 35.0);
    EXPECT_EQ(rig.view.context.pixelRatio, 1.0);
    EXPECT_EQ(rig.view.context.viewSpanMsecs, 0);
    EXPECT_EQ(rig.view.knownBarCount, 0);
    EXPECT_TRUE(rig.view.followNewest);
    EXPECT_EQ(rig.view.windowLast, -1);
}

TEST(QdChartView, FreshChartStartsAtTheFourHoursBeforeNow)
{
    ViewRig rig(659, false);
    const QDateTime now = bj(2026, 12, 1, 14, 0);
    rig.view.clock = [now] { return now; };
    rig.view.startFreshView();
    EXPECT_EQ(rig.view.context.viewEndMsecs, rig.view.tradingMsecs(now));
    EXPECT_EQ(rig.view.context.viewSpanMsecs, QdChartView::initialViewMsecs);
    ASSERT_EQ(rig.requests.size(), 1u);
    // Asking for a range is enough to count it as loaded, even though no bars came back.
    EXPECT_FALSE(rig.view.nothingLoaded());
}

TEST(QdChartView, MappingRoundTripsInTheMainPane)
{
    ViewRig rig(659);
    rig.load(300);
    const QdBarType &bar = (*rig.bars)[280];
    const QPointF point = rig.view.mapToPoint(bar.startTime, bar.close);
    double price = 0;
    EXPECT_EQ(rig.view.pointToChart(point, price), bar.startTime);
    EXPECT_NEAR(price, bar.close, 1e-9);
    // This point is in the left margin, outside the pane, and so has no time.
    EXPECT_FALSE(rig.view.pointToChart(QPointF(2, 2), price).isValid());
}

} // namespace
