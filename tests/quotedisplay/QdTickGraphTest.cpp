/*
 * Runs one hour of made-up ticks through a tick graph and checks the merged points, the value
 * ranges and the legend texts. Both tests build the same chart, in which one graph object serves a
 * price pane and a volume pane, and call frame() before they look at results. The tick values
 * follow from the tick's index, so expected numbers can be worked out by hand.
 */
#include "ChartPaintRig.h"

#include "quotedisplay/QdTickGraph.h"
#include "quotedisplay/QdTickList.h"
#include "quotedisplay/QdTimeScale.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QuoteDisplay;

namespace {

struct TickChart
{
    TickChart()
        : rig(200 + 5, 232)
    {
        rig.document.leftMargin = 0;
        rig.document.topMargin = 0;
        scale->addSegment(chartSession(bj(2026, 12, 11, 9, 0), bj(2026, 12, 11, 10, 0), 20261211));
        for (int i = 0; i < 600; ++i) {
            QdTickType tick;
            tick.time = bj(2026, 12, 11, 9, 0).addSecs(i * 6);
            tick.price = 3500 + (i % 7);
            tick.averagePrice = 3502;
            // The day's volume falls back once, as after a feed restart.
            tick.volume = i < 300 ? 10 * i : 10 * (i - 300);
            tick.openInterest = 2000 + i % 5;
            tick.turnover = 1.5 * i;
            ticks->AddTick(tick);
        }
        graph->addTicks(ticks);
        rig.document.getMainAxis()->getMainSeries()->setName(QStringLiteral("PRICE"));
        rig.document.getMainAxis()->getMainSeries()->addGraph(graph);
        QdAxis *volume = rig.document.addAxis();
        volume->getMainSeries()->setName(QStringLiteral("VOLUME"));
        // The same graph goes into both panes; the series name decides which values its legend
        // shows.
        volume->getMainSeries()->addGraph(graph);
        // The context gets a bare pointer, so the scale member has to stay alive while the chart
        // is painted.
        rig.context.timeScale = scale.get();
        rig.context.viewBeginTime = scale->getStartTime();
        rig.context.viewEndTime = scale->getEndTime();
        rig.context.viewSpanMsecs = scale->toTradingMsecs(scale->getEndTime());
    }

    ChartPaintRig rig;
    std::shared_ptr<QdTimeScale> scale = QdTimeScale::Create();
    std::shared_ptr<QdTickList> ticks = std::make_shared<QdTickList>();
    std::shared_ptr<QdTickGraph> graph = std::make_shared<QdTickGraph>();
};

TEST(QdTickGraphTest, MergesTicksIntoPointsAndBreaksAtFallingVolume)
{
    TickChart chart;
    chart.rig.frame();
    const auto &points = chart.graph->tickPoints;
    ASSERT_GT(points.size(), 100u);
    EXPECT_LT(points.size(), 300u);
    EXPECT_TRUE(std::isnan(points.front().high));
    int gaps = 0;
    for (const auto &point : points) {
        if (std::isnan(point.high)) {
            ++gaps;
            continue;
        }
        EXPECT_LE(point.low, point.high);
        // The volume rises by 10 a tick, and 600 ticks in under 300 points have to share, so a
        // shared point must not add up its ticks' rises.
        EXPECT_LE(point.volumeDelta, 10);
    }
    // One gap is the first point, the other the fall from 2990 to 0 at tick 300.
    EXPECT_EQ(gaps, 2);
    EXPECT_DOUBLE_EQ(chart.rig.series(0, 0).minValue, 3500);
    EXPECT_DOUBLE_EQ(chart.rig.series(0, 0).maxValue, 3506);
    EXPECT_DOUBLE_EQ(chart.rig.series(1, 0).minValue, 0);
    EXPECT_DOUBLE_EQ(chart.rig.series(1, 0).maxValue, 10);
}

TEST(QdTickGraphTest, LegendShowsTheTickAtTheMouse)
{
    TickChart chart;
    chart.rig.frame();
    struct Case
    {
        const char *series;
        QDateTime mouse;
        QStringList texts;
    };
    // Ticks come every 6 seconds, so 9:00:14 falls to tick 2 at 9:00:12: price 3500 + 2, volume 10
    // * 2, turnover 1.5 * 2. 10:30 lies after the last tick, at 9:59:54, and gives no text.
    const Case cases[] = {
        {"PRICE", bj(2026, 12, 11, 9, 0, 14), {"最新=3502.0", "均价=3502.0", "成交额=3.0"}},
        {"VOLUME", bj(2026, 12, 11, 9, 0, 14), {"成交量=20"}},
        {"PRICE", bj(2026, 12, 11, 10, 30), {}},
    };
    for (const Case &c : cases) {
        RecordingLegendContext legend;
        legend.precision = 1;
        legend.series.name = QString::fromUtf8(c.series);
        legend.mouseTime = c.mouse;
        chart.graph->OnPaintLegend(legend);
        EXPECT_EQ(legend.texts(), c.texts) << c.series;
    }
}

} // namespace
