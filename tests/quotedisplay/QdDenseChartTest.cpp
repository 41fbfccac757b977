// A chart with more bars than pixel columns draws its columns, kept from
// frame to frame: whatever the bars and the view went through, a frame
// equals the frame of a chart drawn afresh.
#include "ChartPaintRig.h"

#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarMACDGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <utility>

using namespace QuoteDisplay;

namespace {

// Builds the bar of one fixture minute. Each call takes random numbers from the shared generator,
// so adding or moving a call changes all bars after it.
QdBarType randomBar(int minute, double open, std::mt19937 &random)
{
    std::uniform_real_distribution<double> move(-3.0, 3.0);
    QdBarType bar = chartBar(fixtureMinute(minute), fixtureMinute(minute + 1), open + move(random));
    bar.open = open;
    // Some bars close where they open, some have one price only.
    if (minute % 9 == 0)
        bar.close = open;
    // Minutes divisible by 13 get no wicks, and those also divisible by 9 (0, 117, 234) have four
    // equal prices. Elsewhere the high is 1 to 3 above the body: minute 14 gives 1 + 14 % 3 = 3.
    bar.high = std::max(bar.open, bar.close) + (minute % 13 == 0 ? 0.0 : 1.0 + minute % 3);
    bar.low = std::min(bar.open, bar.close) - (minute % 13 == 0 ? 0.0 : 1.0);
    bar.volume = 10 + (minute * 7) % 23;
    bar.openInterest = 500 + (minute * 5) % 17;
    return bar;
}

// Candles with MA and BOLL over volume and open interest and MACD, 400
// pixels wide.
struct DenseChart
{
    // One graph object is attached to the price, volume and open interest series. The members
    // declared below are initialised before this body runs, so graph and macd already exist here.
    explicit DenseChart(const std::shared_ptr<QdBarList> &list)
        : rig(400, 300)
    {
        graph->setBars(list);
        graph->setShowMA(true);
        graph->setShowBOLL(true);
        QdAxis *price = rig.document.getMainAxis();
        price->getMainSeries()->setName(QStringLiteral("PRICE"));
        price->getMainSeries()->addGraph(graph);
        QdAxis *volume = rig.document.addAxis();
        volume->getMainSeries()->setName(QStringLiteral("VOLUME"));
        volume->getMainSeries()->addGraph(graph);
        volume->addSeries()->setName(QStringLiteral("OPENINTEREST"));
        volume->getSeriesAt(1)->addGraph(graph);
        macd->bars = list;
        rig.document.addAxis()->getMainSeries()->addGraph(macd);
    }

    // Returns a reference to the rig's image, which the next call on the same chart draws over.
    // Comparing two frames therefore takes two charts.
    const QImage &frame(int first, int last)
    {
        graph->OnDataUpdated();
        rig.setBarWindow(graph->bars.get(), first, last);
        rig.frame();
        return rig.image;
    }

    ChartPaintRig rig;
    std::shared_ptr<QdBarGraph> graph = std::make_shared<QdBarGraph>();
    std::shared_ptr<QdBarMACDGraph> macd = std::make_shared<QdBarMACDGraph>(12, 26, 8);
};

TEST(QdDenseChart, KeptColumnsDrawWhatAFreshChartDrawsAfterEveryChange)
{
    std::mt19937 random(23);
    auto list = std::make_shared<QdBarList>();
    int nextMinute = 0;
    for (int m = 0; m < 2000; ++m)
        list->AddBar(randomBar(nextMinute++, m == 0 ? 3500 : list->getLastBar().close, random));
    // The view starts with 1800 bars on a chart 400 pixels wide, more than four bars for each
    // pixel column.
    int first = 200;
    int last = 1999;
    DenseChart kept(list);
    // This first frame comes before any change, so the chart already has something kept when the
    // first step runs.
    kept.frame(first, last);
    struct Step
    {
        const char *name;
        std::function<void()> apply;
    };
    // The steps capture by reference: each one works on the view and list its predecessors left
    // behind.
    const Step steps[] = {
        {"last bar in view updated",
         [&] {
             // A copy is edited; the list sees the change through UpdateBar. High and low only
             // widen, so the new close stays between them.
             QdBarType bar = std::as_const(*list)[last];
             bar.close += std::uniform_real_distribution<double>(-6.0, 6.0)(random);
             bar.high = std::max(bar.high, bar.close);
             bar.low = std::min(bar.low, bar.close);
             bar.volume += 40;
             list->UpdateBar(bar);
         }},
        {"bar appended, view follows",
         [&] {
             list->UpdateLast(randomBar(nextMinute++, list->getLastBar().close, random));
             ++first;
             // After a scroll back, last jumps to the newest bar while first moves by one, so the
             // view also grows.
             last = list->getCount() - 1;
         }},
        {"bar appended, view stays",
         [&] { list->UpdateBar(randomBar(nextMinute++, list->getLastBar().close, random)); }},
        {"bar in the middle replaced",
         [&] {
             // Forty rounds can scroll last back to 1719 at the lowest, so this index stays valid,
             // and the view is wide enough to contain it.
             QdBarType bar = std::as_const(*list)[last - 300];
             bar.high += 30;
             list->UpdateBar(bar);
         }},
        {"view scrolled back",
         [&] {
             // Both ends move by the same amount and first stops at 0: with first at 5, both go
             // back 5.
             const int back = std::min(first, 7);
             first -= back;
             last -= back;
         }},
        {"view widened", [&] { first = std::max(0, first - 150); }},
    };
    for (int round = 0; round < 40; ++round) {
        const Step &step = steps[random() % std::size(steps)];
        step.apply();
        const QImage &keptFrame = kept.frame(first, last);
        // The fresh chart shares the changed list but has its own rig and graphs, so it carries
        // nothing over from earlier rounds.
        DenseChart fresh(list);
        ASSERT_TRUE(keptFrame == fresh.frame(first, last)) << "round " << round << ": " << step.name;
    }
}

} // namespace
