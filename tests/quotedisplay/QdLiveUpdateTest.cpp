// Overlays and indicators carried from one layout pass to the next: a live
// update redoes only the bars that changed, and whatever the list went
// through, the values equal those of a graph laid out afresh.
#include "ChartPaintRig.h"

#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarKDJGraph.h"
#include "quotedisplay/QdBarMACDGraph.h"
#include "quotedisplay/QdBarRSIGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace QuoteDisplay;

namespace {

// Makes a bar from its minute and close alone, so the same arguments give the same bar again. The
// open goes through half a point below, at and half a point above the close as m % 3 runs from 0
// to 2, which gives rising, flat and falling bars.
QdBarType minuteBar(int m, double close)
{
    QdBarType bar = chartBar(fixtureMinute(m), fixtureMinute(m + 1), close);
    bar.open = close - 0.5 + (m % 3) * 0.5;
    bar.high = std::max(bar.open, bar.close) + 1;
    bar.low = std::min(bar.open, bar.close) - 1;
    bar.volume = 10 + m % 7;
    bar.openInterest = 500 + m % 11;
    return bar;
}

// Every overlay and the three indicators, each in a pane of its own, over
// one bar list, laid out the way the chart widget lays them out.
struct Chart
{
    // The graphs share the list rather than copy it, so a change to the list reaches them at their
    // next layout. The members below are initialized before this body runs, so it can use them.
    explicit Chart(const std::shared_ptr<QdBarList> &list)
        : rig(800, 600)
    {
        prices->setBars(list);
        prices->setShowMA(true);
        prices->setShowBOLL(true);
        prices->setShowEXPMA(true);
        prices->setShowENE(true);
        rig.document.getMainAxis()->getMainSeries()->setName(QStringLiteral("PRICE"));
        rig.document.getMainAxis()->getMainSeries()->addGraph(prices);
        for (const auto &indicator : indicators()) {
            indicator->bars = list;
            rig.document.addAxis()->getMainSeries()->addGraph(indicator);
        }
    }

    // The order is fixed, so the same index gives the same kind of indicator in two charts.
    std::vector<std::shared_ptr<QdBarIndicatorGraph>> indicators() const { return {macd, kdj, rsi}; }

    // The window is given in bar indexes and has to be set before the layout, which computes the
    // values for it.
    void layout(int first, int last)
    {
        rig.setBarWindow(prices->bars.get(), first, last);
        rig.layout();
    }

    ChartPaintRig rig;
    std::shared_ptr<QdBarGraph> prices = std::make_shared<QdBarGraph>();
    std::shared_ptr<QdBarMACDGraph> macd = std::make_shared<QdBarMACDGraph>(12, 26, 8);
    std::shared_ptr<QdBarKDJGraph> kdj = std::make_shared<QdBarKDJGraph>(9, 3, 3);
    std::shared_ptr<QdBarRSIGraph> rsi = std::make_shared<QdBarRSIGraph>(6, 12, 24);
};

// Equal to the last bit, or both NaN whatever their bits. No tolerance is allowed: a kept value
// has to be the very number a fresh computation gives.
bool same(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void expectSameOverlays(const std::vector<QdBarDisplayItem> &kept, const std::vector<QdBarDisplayItem> &fresh,
                        const char *step)
{
    ASSERT_EQ(kept.size(), fresh.size()) << step;
    for (size_t i = 0; i < kept.size(); ++i) {
        const QdBarDisplayItem &a = kept[i];
        const QdBarDisplayItem &b = fresh[i];
        // Bars added in front move the indexes of the kept items, so the index is compared as well
        // as the values.
        ASSERT_EQ(a.barIndex, b.barIndex) << step;
        EXPECT_EQ(a.bar.close, b.bar.close) << step << " bar " << a.barIndex;
        // A failure reports the position in this list: 0 to 4 are the averages, 5 to 7 BOLL, 8 and
        // 9 EXPMA, 10 to 12 ENE. The list below must keep the same order.
        const double left[] = {a.ma[0], a.ma[1], a.ma[2], a.ma[3], a.ma[4], a.bollMid, a.bollUpper, a.bollLower,
                               a.expma[0], a.expma[1], a.eneUpper, a.eneLower, a.eneMid};
        const double right[] = {b.ma[0], b.ma[1], b.ma[2], b.ma[3], b.ma[4], b.bollMid, b.bollUpper, b.bollLower,
                                b.expma[0], b.expma[1], b.eneUpper, b.eneLower, b.eneMid};
        for (size_t k = 0; k < std::size(left); ++k)
            EXPECT_TRUE(same(left[k], right[k])) << step << " bar " << a.barIndex << " value " << k << ": "
                                                 << left[k] << " against " << right[k];
    }
}

// Matches items by position, so one item too many or too few stops the comparison at once. The
// start times show that both sides speak of the same bar.
void expectSameItems(const std::vector<QdIndicatorItem> &kept, const std::vector<QdIndicatorItem> &fresh,
                     const char *step)
{
    ASSERT_EQ(kept.size(), fresh.size()) << step;
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i].startTime, fresh[i].startTime) << step;
        EXPECT_TRUE(same(kept[i].value1, fresh[i].value1) && same(kept[i].value2, fresh[i].value2)
                    && same(kept[i].value3, fresh[i].value3))
            << step << " item " << i;
    }
}

TEST(QdLiveUpdate, ALastBarUpdateRedoesTheLastBarOnly)
{
    auto list = std::make_shared<QdBarList>();
    for (int m = 0; m < 400; ++m)
        list->AddBar(minuteBar(m, 3500 + (m * 37) % 23));
    Chart chart(list);
    chart.layout(100, 399);
    // Marks every kept value, so that a value computed again shows.
    const double mark = -12345.0;
    // Writes into the graph's own items, which the next layout may reuse. Prices near 3500 can
    // never produce the mark, so wherever it survives the value was not computed again.
    for (QdBarDisplayItem &item : chart.prices->displayBars)
        item.ma[0] = item.bollMid = item.expma[0] = mark;
    for (const auto &indicator : chart.indicators()) {
        for (QdIndicatorItem &item : indicator->indicatorItems)
            item.value1 = mark;
    }
    QdBarType last = list->getLastBar();
    last.close += 3;
    // The close only rises, so the high may have to follow it and the low still holds.
    last.high = std::max(last.high, last.close);
    list->UpdateLast(last);
    chart.layout(100, 399);

    const auto &items = chart.prices->getDisplayBars();
    // Stops before the last item, the one bar that changed. Writing i + 1 < size instead of i <
    // size - 1 keeps an empty list from wrapping round.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        ASSERT_TRUE(items[i].ma[0] == mark && items[i].bollMid == mark && items[i].expma[0] == mark) << i;
    // The last item is bar 399, and its average of period 5 must take in the new close.
    EXPECT_DOUBLE_EQ(items.back().ma[0], list->getCloseMA(399, 5));
    for (const auto &indicator : chart.indicators()) {
        const auto &values = indicator->getIndicatorItems();
        for (size_t i = 0; i + 1 < values.size(); ++i)
            ASSERT_EQ(values[i].value1, mark) << indicator->getIndicatorItems().size() << " item " << i;
        EXPECT_NE(values.back().value1, mark);
    }
}

// A random run of what a chart window does to a shared list between two
// frames, each step followed by a layout of the kept graphs and of new ones.
TEST(QdLiveUpdate, KeptValuesEqualAFreshLayoutAfterEveryChange)
{
    auto list = std::make_shared<QdBarList>();
    // Minutes 1000 to 1299 are filled at first, which leaves earlier times free for the history
    // pages. Bar i of the list is always minute firstMinute + i.
    int nextMinute = 1000;
    int firstMinute = 1000;
    for (int m = 0; m < 300; ++m)
        list->AddBar(minuteBar(nextMinute++, 3500 + (m * 37) % 23));
    Chart kept(list);
    int first = 50;
    int last = 299;
    kept.layout(first, last);

    // The seed is fixed, so a failing run repeats. The engine draws both the steps and the price
    // moves, so adding a step changes the whole sequence.
    std::mt19937 random(17);
    std::uniform_real_distribution<double> move(-3.0, 3.0);
    struct Step
    {
        const char *name;
        std::function<void()> apply;
    };
    const Step steps[] = {
        {"last bar updated",
         [&] {
             QdBarType bar = list->getLastBar();
             bar.close += move(random);
             bar.high = std::max(bar.high, bar.close);
             bar.low = std::min(bar.low, bar.close);
             list->UpdateLast(bar);
         }},
        {"bar appended, view follows",
         [&] {
             // A bar later than the last one is appended rather than replacing it. If the view had
             // been scrolled back, last jumps to the end and the window grows.
             list->UpdateLast(minuteBar(nextMinute++, list->getLastBar().close + move(random)));
             ++first;
             last = list->getCount() - 1;
         }},
        {"bar appended, view stays",
         [&] { list->UpdateBar(minuteBar(nextMinute++, list->getLastBar().close + move(random))); }},
        {"history prepended",
         [&] {
             std::vector<QdBarType> page;
             // Oldest first: the first page holds minutes 970 to 999, directly before the 1000 the
             // list began with.
             for (int k = 30; k > 0; --k)
                 page.push_back(minuteBar(firstMinute - k, 3500 + move(random)));
             firstMinute -= 30;
             list->UpdateBars(page);
             // The same bars now have indexes 30 higher, so the view moves along and still shows
             // them.
             first += 30;
             last += 30;
         }},
        {"bar in the middle replaced",
         [&] {
             // as_const picks the reading operator[], so the list changes through UpdateBar alone;
             // the next step writes through the other one. The index stays valid: last starts at
             // 299 and 40 rounds can lower it by 200 at most.
             QdBarType bar = std::as_const(*list)[last - 40];
             bar.close += 1.5;
             bar.high = std::max(bar.high, bar.close);
             list->UpdateBar(bar);
         }},
        {"bar written in place",
         [&] { (*list)[last - 3].close -= 1.0; }},
        {"view scrolled back",
         [&] {
             // At the first bar the start stands still while the end moves on back, so the window
             // narrows; the other end does the same when scrolling on.
             first = std::max(0, first - 5);
             last = std::max(first, last - 5);
         }},
        {"view scrolled on",
         [&] {
             first += 3;
             last = std::min(last + 3, list->getCount() - 1);
         }},
    };
    for (int round = 0; round < 40; ++round) {
        const Step &step = steps[random() % std::size(steps)];
        step.apply();
        kept.layout(first, last);
        // A new chart has nothing kept, so it computes every value from the list as it now stands.
        Chart fresh(list);
        fresh.layout(first, last);
        expectSameOverlays(kept.prices->getDisplayBars(), fresh.prices->getDisplayBars(), step.name);
        const auto keptIndicators = kept.indicators();
        const auto freshIndicators = fresh.indicators();
        for (size_t k = 0; k < keptIndicators.size(); ++k)
            expectSameItems(keptIndicators[k]->getIndicatorItems(), freshIndicators[k]->getIndicatorItems(),
                            step.name);
        // A wrong kept value would carry into later rounds, so the run ends at the step that
        // caused it. An ASSERT inside the helpers leaves only the helper, which is why the check
        // is made here.
        if (HasFailure())
            return;
    }
}

} // namespace
