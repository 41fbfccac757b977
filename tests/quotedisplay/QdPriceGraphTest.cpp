/*
 * Draws candle charts, indicators and time-share lines through a paint rig, then checks the
 * display items, the series ranges, the pixels and the legend texts. Data goes from a bar list
 * into a graph, the graph is added to one or more series, and a frame lays out the ranges before
 * painting. The name of a series decides what a shared graph contributes to it, so names have to
 * be set to match. Tests that count pixels first map values and times back through the range and
 * plot of the painted pane.
 */
#include "ChartPaintRig.h"

#include "quotedisplay/QdBarGraph.h"
#include "quotedisplay/QdBarMACDGraph.h"
#include "quotedisplay/QdBarRSIGraph.h"
#include "quotedisplay/QdGraphStyle.h"
#include "quotedisplay/QdTimeScale.h"
#include "quotedisplay/QdTrendGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QuoteDisplay;

namespace {

QdBarType ohlc(int minute, double open, double high, double low, double close, double volume = 10)
{
    QdBarType bar = chartBar(fixtureMinute(minute), fixtureMinute(minute + 1));
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    bar.volume = volume;
    // Open interest depends on the minute, which lets a test tell from the range or the legend
    // which bar was read.
    bar.openInterest = 1000 + minute;
    bar.average = (high + low) / 2;
    return bar;
}

// A K-line chart: candles in pane 0, volume and open interest in pane 1.
struct KLineChart
{
    // The graph has a default initialiser, so it already exists when the constructor body hands it
    // the bars and adds it to the series.
    explicit KLineChart(std::shared_ptr<QdBarList> list, int width = 200, int height = 232)
        : rig(width, height)
        , bars(std::move(list))
    {
        graph->setBars(bars);
        rig.document.leftMargin = 0;
        rig.document.topMargin = 10;
        QdAxis *price = rig.document.getMainAxis();
        price->getMainSeries()->setName(QStringLiteral("PRICE"));
        // One graph object serves three series. It tells price, volume and open interest apart by
        // the series name, so a changed name here would change what is laid out and drawn.
        price->getMainSeries()->addGraph(graph);
        rig.document.axes.front().weight = 100000;
        QdAxis *volume = rig.document.addAxis();
        volume->getMainSeries()->setName(QStringLiteral("VOLUME"));
        volume->getMainSeries()->addGraph(graph);
        volume->addSeries()->setName(QStringLiteral("OPENINTEREST"));
        volume->getSeriesAt(1)->addGraph(graph);
    }

    void show(int first, int last)
    {
        // The window has to be set before the frame, because the frame takes its bars and ranges
        // from it. Tests call this again after changing the graph's settings.
        rig.setBarWindow(bars.get(), first, last);
        rig.frame();
    }

    // Maps with the pane's own range, as its paint did.
    double yOf(int axis, double value)
    {
        const QdSeriesClass &s = rig.series(axis, 0);
        const QRectF plot = rig.document.axes[size_t(axis)].plotRect;
        // This is valid only after a frame has set the range of the series. The maximum maps to
        // the top of the plot and the minimum to its bottom.
        return plot.top() + (s.maxValue - value) * plot.height() / (s.maxValue - s.minValue);
    }

    double xOf(const QDateTime &t)
    {
        // timeToX reads the plot held in the context, so pane 0's is put there first rather than
        // relying on whatever was left in it.
        rig.context.plotRect = rig.document.axes[0].plotRect;
        return rig.context.timeToX(t);
    }

    // Flooring picks the pixel that covers the coordinate; x = 12.9 belongs to column 12.
    QColor pixel(double x, double y) const { return rig.image.pixelColor(int(std::floor(x)), int(std::floor(y))); }

    ChartPaintRig rig;
    std::shared_ptr<QdBarList> bars;
    std::shared_ptr<QdBarGraph> graph = std::make_shared<QdBarGraph>();
};

int countColour(const QImage &image, const QRectF &area, const QColor &colour)
{
    int count = 0;
    // The area is widened to whole pixels, so fractional edges are counted in, and then cut to the
    // image because reading a pixel outside it is invalid. The right and bottom of a QRect are
    // inclusive, hence the <= in both loops.
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

TEST(QdPriceGraphTest, LayoutCoversTheWindowAndItsOverlays)
{
    auto list = std::make_shared<QdBarList>();
    for (int i = 0; i < 10; ++i)
        list->AddBar(ohlc(i, 100 + i, 105 + i, 95 + i, 101 + i, 10 * (i + 1)));
    KLineChart chart(list);
    chart.show(3, 5);
    const auto &items = chart.graph->getDisplayBars();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].barIndex, 3);
    // Display items are numbered from the start of the window, while barIndex keeps the position
    // in the list.
    EXPECT_EQ(items[2].barIndex, 5);
    EXPECT_EQ(items[1].bar.startTime, (*list)[4].startTime);
    struct Case
    {
        int axis;
        int series;
        double min;
        double max;
    };
    // Bars 3 to 5 have lows from 98 and highs up to 110. Their volumes are 40, 50 and 60, but the
    // volume range starts at 0 so that the columns have a base. Open interest spans only its own
    // values, 1003 to 1005.
    for (const Case &c : {Case{0, 0, 98, 110}, Case{1, 0, 0, 60}, Case{1, 1, 1003, 1005}}) {
        EXPECT_DOUBLE_EQ(chart.rig.series(c.axis, c.series).minValue, c.min) << c.axis << c.series;
        EXPECT_DOUBLE_EQ(chart.rig.series(c.axis, c.series).maxValue, c.max) << c.axis << c.series;
    }

    // The 2-bar average of bar 3 is (103 + 104) / 2; a 2-bar BOLL deviates
    // 0.5, here 20 times either side; both widen the price range only.
    chart.graph->maPeriods[0] = 2;
    // The period is written straight to the field, so it takes effect with the next frame. Closes
    // are 101 + i, so the 2-bar average uses bar 2, which lies outside the window.
    chart.graph->setShowMA(true);
    chart.graph->bollPeriod = 2;
    chart.graph->bollWidth = 20;
    chart.graph->setShowBOLL(true);
    chart.show(3, 5);
    EXPECT_DOUBLE_EQ(chart.graph->getDisplayBars()[0].ma[0], 103.5);
    EXPECT_DOUBLE_EQ(chart.rig.series(0, 0).minValue, 103.5 - 10);
    // The upper band of bar 5 is the mean of 105 and 106 plus 20 * 0.5, which is 115.5. The volume
    // range below must stay at 60.
    EXPECT_DOUBLE_EQ(chart.rig.series(0, 0).maxValue, 105.5 + 10);
    EXPECT_DOUBLE_EQ(chart.rig.series(1, 0).maxValue, 60);
}

// With MA 5 and 60 over 30 bars the 60 line is absent and the 5 line starts
// where five bars after bar 0 exist.
TEST(QdPriceGraphTest, ShortHistoryLeavesLongAveragesOut)
{
    auto list = std::make_shared<QdBarList>();
    for (int i = 0; i < 30; ++i)
        list->AddBar(ohlc(i, 100, 101, 99, 100.5));
    KLineChart chart(list);
    chart.graph->setShowMA(true);
    chart.show(0, 29);
    const auto &items = chart.graph->getDisplayBars();
    // The first value appears at index 5 and not at index 4, although five bars exist by then.
    EXPECT_TRUE(std::isnan(items[4].ma[0]));
    EXPECT_DOUBLE_EQ(items[5].ma[0], 100.5);
    // Slot 4 holds the period of 60, which 30 bars cannot fill. The legend must leave such a line
    // out instead of showing a number for it.
    for (const auto &item : items)
        EXPECT_TRUE(std::isnan(item.ma[4]));
    RecordingLegendContext legend;
    legend.series.name = QStringLiteral("PRICE");
    legend.mouseTime = fixtureMinute(29);
    chart.graph->OnPaintLegend(legend);
    const QStringList texts = legend.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("MA5=100.50")));
    EXPECT_FALSE(texts.join(' ').contains(QStringLiteral("MA60")));
}

TEST(QdPriceGraphTest, CandlesRiseHollowAndFallFilled)
{
    auto list = std::make_shared<QdBarList>();
    // Both candles have the same high and low and a body from 100 to 110, one rising and one
    // falling. The price 105 therefore lies inside either body.
    list->AddBar(ohlc(0, 100, 115, 95, 110));
    list->AddBar(ohlc(1, 110, 115, 95, 100));
    KLineChart chart(list);
    chart.show(0, 1);
    const QdPalette &palette = chart.rig.document.palette;
    const double yMid = chart.yOf(0, 105);
    const double x0 = chart.xOf(fixtureMinute(0));
    const double x1 = chart.xOf(fixtureMinute(1));
    const double x2 = chart.xOf(fixtureMinute(2));
    // Rising: outline in the rise colour, the inside left empty.
    EXPECT_EQ(chart.pixel((x0 + x1) / 2 - 10, yMid), palette.background);
    // The samples at the middle are taken 10 px off the centre to miss the wick. This strip spans
    // the whole slot, so it has to cross the sides of the outline.
    EXPECT_GT(countColour(chart.rig.image, QRectF(x0, yMid - 2, x1 - x0, 4), palette.rise), 0);
    // Falling: the whole body in the fall colour.
    EXPECT_EQ(chart.pixel((x1 + x2) / 2 - 10, yMid), palette.fall);
    EXPECT_EQ(chart.pixel((x1 + x2) / 2 + 10, yMid), palette.fall);
}

TEST(QdPriceGraphTest, NarrowVolumeBarsStayVisible)
{
    auto list = std::make_shared<QdBarList>();
    for (int i = 0; i < 150; ++i) {
        const double open = 100;
        // The kinds take turns, which gives 50 bars each of rising, falling and flat.
        const double close = i % 3 == 0 ? 101 : i % 3 == 1 ? 99 : 100;
        list->AddBar(ohlc(i, open, 102, 98, close, 50));
    }
    KLineChart chart(list);
    chart.show(0, 149);
    const double w = chart.xOf(fixtureMinute(1)) - chart.xOf(fixtureMinute(0));
    // The test is about columns hardly wider than a pixel. If the layout changed and the slots
    // grew, this would stop it from passing for the wrong reason.
    ASSERT_LE(w, 1.5);
    const QRectF volumePane = chart.rig.document.axes[1].plotRect;
    const QdPalette &palette = chart.rig.document.palette;
    // Every kind leaves pixels: rising and falling as lines, flat filled.
    EXPECT_GT(countColour(chart.rig.image, volumePane, palette.rise), 40);
    EXPECT_GT(countColour(chart.rig.image, volumePane, palette.fall), 40);
    EXPECT_GT(countColour(chart.rig.image, volumePane, palette.flat), 10);
}

// A single visible bar shows each overlay as a one-pixel dash.
TEST(QdPriceGraphTest, SingleBarOverlayIsADash)
{
    auto list = std::make_shared<QdBarList>();
    list->AddBar(ohlc(0, 100, 110, 100, 110));
    list->AddBar(ohlc(1, 100, 110, 100, 110));
    KLineChart chart(list);
    // With a period of 1 the average is the close itself, 110, and 6 percent above it is 116.6.
    // That exceeds the high of 110, so it sets the top of the range, and the dash is expected on
    // the first row of the plot.
    chart.graph->enePeriod = 1;
    chart.graph->setShowENE(true);
    chart.show(1, 1);
    // The dash is looked for in a 3 px strip around the middle of the slot. The two checks after
    // it require that nothing runs on to the left or right.
    const double c = (chart.xOf(fixtureMinute(1)) + chart.xOf(fixtureMinute(2))) / 2;
    const double y = chart.yOf(0, 110 * 1.06);
    const QColor upper = QdBarGraph::maColors[1];
    EXPECT_DOUBLE_EQ(y, chart.rig.document.axes[0].plotRect.top());
    EXPECT_GT(countColour(chart.rig.image, QRectF(c - 2, y, 3, 1), upper), 0);
    EXPECT_EQ(countColour(chart.rig.image, QRectF(0, y - 1, c - 3, 3), upper), 0);
    EXPECT_EQ(countColour(chart.rig.image, QRectF(c + 2, y - 1, 200, 3), upper), 0);
}

// A bar without usable numbers is left out of the ranges and the drawing;
// the rest of the chart is drawn as usual.
TEST(QdPriceGraphTest, BarsWithoutNumbersAreLeftOut)
{
    auto list = std::make_shared<QdBarList>();
    for (int i = 0; i < 20; ++i)
        list->AddBar(ohlc(i, 100, 105, 95, 101, 10));
    (*list)[7].close = std::numeric_limits<double>::quiet_NaN();
    (*list)[8].high = std::numeric_limits<double>::infinity();
    (*list)[9].volume = std::numeric_limits<double>::infinity();
    (*list)[10].openInterest = std::numeric_limits<double>::quiet_NaN();
    // Each of bars 7 to 10 has one bad number in a different field. The finite closes are all 101,
    // so the overlays stay inside 95..105 and the expected limits are those of the good bars.
    KLineChart chart(list);
    chart.graph->setShowMA(true);
    chart.graph->setShowBOLL(true);
    chart.show(0, 19);
    for (int axis : {0, 1}) {
        EXPECT_TRUE(std::isfinite(chart.rig.series(axis, 0).minValue));
        EXPECT_TRUE(std::isfinite(chart.rig.series(axis, 0).maxValue));
    }
    EXPECT_DOUBLE_EQ(chart.rig.series(0, 0).maxValue, 105);
    EXPECT_DOUBLE_EQ(chart.rig.series(1, 0).maxValue, 10);
    EXPECT_GT(countColour(chart.rig.image, chart.rig.document.axes[0].plotRect, chart.rig.document.palette.rise), 0);
}

// Overlay values come from a cache that only a change of the bars, the
// parameters or the range renews, and a change of the last bar renews that
// bar alone.
TEST(QdPriceGraphTest, OverlaysAreComputedOncePerDataChange)
{
    auto list = indicatorFixture();
    KLineChart chart(list);
    chart.graph->setShowMA(true);
    chart.show(10, 39);
    auto &cached = chart.graph->displayBars;
    // An average of these prices cannot be -1, so the marker survives only as long as the item is
    // not computed again.
    cached[0].ma[0] = -1; // marks the cached computation
    cached.back().ma[0] = -1;
    chart.show(10, 39);
    EXPECT_EQ(chart.graph->getDisplayBars()[0].ma[0], -1);
    EXPECT_EQ(chart.graph->getDisplayBars().back().ma[0], -1);
    QdBarType last = list->getLastBar();
    last.close += 1;
    // Only the last bar changes, so its marker must give way to a fresh average while the marker
    // of the first item stays.
    list->UpdateLast(last);
    chart.show(10, 39);
    EXPECT_DOUBLE_EQ(chart.graph->getDisplayBars().back().ma[0], list->getCloseMA(39, 5));
    EXPECT_EQ(chart.graph->getDisplayBars()[0].ma[0], -1);
    chart.graph->displayBars[0].ma[0] = -1;
    // A new period affects all the averages. This time the first item has to be computed again,
    // now over six bars.
    chart.graph->OnSetParams({{QStringLiteral("MA0"), QStringLiteral("6")}});
    chart.show(10, 39);
    EXPECT_DOUBLE_EQ(chart.graph->getDisplayBars()[0].ma[0], list->getCloseMA(10, 6));
}

TEST(QdPriceGraphTest, ParametersRoundTrip)
{
    QdBarGraph graph;
    QMap<QString, QString> params;
    graph.OnGetParams(params);
    EXPECT_EQ(params.size(), 12);
    EXPECT_EQ(params.value("MA4"), "60");
    EXPECT_EQ(params.value("BOLL1"), "2");
    EXPECT_EQ(params.value("ENE2"), "6");
    // An empty text keeps the current value, text that is not a number becomes 0, a leading space
    // is tolerated and a negative number is taken as it is. The same rules are expected of the
    // MACD parameters below.
    graph.OnSetParams({{"MA0", ""}, {"MA1", "abc"}, {"BOLL0", "30"}, {"EXPMA1", " 7"}, {"ENE1", "-3"}});
    EXPECT_EQ(graph.maPeriods[0], 5);
    EXPECT_EQ(graph.maPeriods[1], 0);
    EXPECT_EQ(graph.bollPeriod, 30);
    EXPECT_EQ(graph.expmaPeriods[1], 7);
    EXPECT_EQ(graph.eneUpperPercent, -3);

    QdBarMACDGraph macd;
    QMap<QString, QString> macdParams{{"MACD0", "5"}, {"MACD1", ""}, {"MACD2", "x"}};
    macd.OnSetParams(macdParams);
    EXPECT_EQ(macd.fastPeriod, 5);
    EXPECT_EQ(macd.slowPeriod, 26);
    EXPECT_EQ(macd.deaWeight, 0);
    QMap<QString, QString> written;
    macd.OnGetParams(written);
    // Writing gives back the values in use and not the texts passed in, so the empty MACD1 comes
    // out as 26 and the "x" as 0.
    EXPECT_EQ(written, (QMap<QString, QString>{{"MACD0", "5"}, {"MACD1", "26"}, {"MACD2", "0"}}));
}

TEST(QdPriceGraphTest, LegendTexts)
{
    auto list = std::make_shared<QdBarList>();
    list->AddBar(ohlc(0, 100, 115, 95, 110));
    // Minute 1 has no bar, which leaves a gap for the case where the mouse points at nothing.
    QdBarType later = ohlc(2, 110, 120.5, 105.25, 112, 1234567);
    list->AddBar(later);
    KLineChart chart(list);
    chart.graph->setShowBOLL(true);
    // Over a single bar the deviation is zero, so the middle, upper and lower lines all equal the
    // close of 112.
    chart.graph->bollPeriod = 1;
    chart.show(0, 1);

    struct Case
    {
        const char *series;
        QDateTime mouse;
        QStringList texts;
    };
    const Case cases[] = {
        {"PRICE", fixtureMinute(2),
         {"开=110.00", "高=120.50", "低=105.25", "收=112.00", "BOLL(1,2)", "MID=112.00", "UPPER=112.00",
          "LOWER=112.00"}},
        {"VOLUME", fixtureMinute(2), {"成交量=1234567"}},
        {"OPENINTEREST", fixtureMinute(2), {"持仓量=1002"}},
        // Between the two bars nothing is shown.
        {"PRICE", fixtureMinute(1).addSecs(30), {}},
    };
    for (const Case &c : cases) {
        RecordingLegendContext legend;
        legend.series.name = QString::fromUtf8(c.series);
        legend.mouseTime = c.mouse;
        chart.graph->OnPaintLegend(legend);
        EXPECT_EQ(legend.texts(), c.texts) << c.series;
    }
    RecordingLegendContext legend;
    legend.series.name = QStringLiteral("PRICE");
    legend.mouseTime = fixtureMinute(2);
    chart.graph->OnPaintLegend(legend);
    EXPECT_TRUE(legend.legendBarSet);
    // The reference price is the close of the bar before, 110. The second text, the high of
    // 120.50, lies above it and is expected in red.
    EXPECT_EQ(legend.legendReference, 110);
    EXPECT_EQ(legend.items[1].second, QColor(Qt::red));

    auto macd = std::make_shared<QdBarMACDGraph>();
    macd->bars = indicatorFixture();
    ChartPaintRig rig(300, 200);
    rig.document.getMainAxis()->getMainSeries()->setName(QStringLiteral("BAR-MACD"));
    rig.document.getMainAxis()->getMainSeries()->addGraph(macd);
    rig.context.viewBeginTime = macd->bars->getMinTime();
    rig.context.viewEndTime = macd->bars->getMaxTime();
    // Laying out is enough here: the indicator values are ready for the legend without anything
    // being painted.
    rig.layout();
    RecordingLegendContext indicatorLegend;
    indicatorLegend.mouseTime = fixtureMinute(39).addSecs(30);
    macd->OnPaintLegend(indicatorLegend);
    // The three figures agree with MACD being twice the difference: 2 * (0.845995 - 0.834637) =
    // 0.022716, which matches the text up to rounding.
    EXPECT_EQ(indicatorLegend.texts(),
              (QStringList{"MACD(12,26,8)", "DIFF=0.845995", "DEA=0.834637", "MACD=0.0227147"}));
    RecordingLegendContext titleOnly;
    // Past the last bar there are no values to show, but the title with its parameters stays.
    titleOnly.mouseTime = fixtureMinute(100);
    macd->OnPaintLegend(titleOnly);
    EXPECT_EQ(titleOnly.texts(), QStringList{"MACD(12,26,8)"});
}

// At the start of a bar, where the bar before ends, every legend shows the
// bar that starts there, as in the middle of it: the crosshair sits on a
// bar's start, and the price, the overlays and the indicators must all
// read the same bar (the live one included).
TEST(QdPriceGraphTest, LegendsAtABarsStartShowThatBar)
{
    const std::shared_ptr<QdBarList> list = indicatorFixture();
    KLineChart chart(list);
    chart.graph->setShowMA(true);
    chart.show(0, list->getCount() - 1);
    auto macd = std::make_shared<QdBarMACDGraph>();
    macd->bars = list;
    ChartPaintRig rig(300, 200);
    rig.document.getMainAxis()->getMainSeries()->setName(QStringLiteral("BAR-MACD"));
    rig.document.getMainAxis()->getMainSeries()->addGraph(macd);
    rig.context.viewBeginTime = list->getMinTime();
    rig.context.viewEndTime = list->getMaxTime();
    rig.layout();

    // Each call gets a new recording context, so texts from an earlier time cannot mix into the
    // comparison.
    const auto legendAt = [&](QdGraphObject &graph, const QDateTime &time) {
        RecordingLegendContext legend;
        legend.series.name = QStringLiteral("PRICE");
        legend.mouseTime = time;
        graph.OnPaintLegend(legend);
        return legend.texts();
    };
    // Bar 0 is left out because no bar ends where it starts. The others are the second bar, one in
    // the middle and the last.
    for (int bar : {1, 20, 39}) {
        SCOPED_TRACE(bar);
        const QDateTime start = fixtureMinute(bar);
        const QDateTime inside = start.addSecs(30);
        const QStringList price = legendAt(*chart.graph, start);
        // Comparing start and middle alone would also pass if both read the same wrong bar, so the
        // price legend is first tied to this bar's own close.
        ASSERT_TRUE(price.contains(QStringLiteral("收=") + QdGraphStyle::fixed((*list)[bar].close, 2)))
            << price.join(' ').toStdString();
        EXPECT_EQ(price, legendAt(*chart.graph, inside));
        EXPECT_EQ(legendAt(*macd, start), legendAt(*macd, inside));
    }
}

// Time-share bars of two trading days at 100 and 120.
struct TimeShare
{
    TimeShare()
        : rig(240, 232)
    {
        rig.document.leftMargin = 0;
        rig.document.topMargin = 0;
        // Two sessions of ten minutes on different trading days give 20 minutes of trading. The
        // night between them takes no width on the chart.
        scale->addSegments({chartSession(bj(2026, 12, 10, 9, 0), bj(2026, 12, 10, 9, 10), 20261210),
                            chartSession(bj(2026, 12, 11, 9, 0), bj(2026, 12, 11, 9, 10), 20261211)});
        for (int day = 0; day < 2; ++day) {
            for (int m = 0; m < 10; ++m) {
                const QDateTime start = bj(2026, 12, 10 + day, 9, m);
                QdBarType bar = chartBar(start, start.addSecs(60), day == 0 ? 100 : 120);
                // With the average equal to the close, both lines run at the same height and the
                // graph stays level at 100 and then 120.
                bar.average = bar.close;
                bars->AddBar(bar);
            }
        }
        graph->setBars(bars);
        rig.document.getMainAxis()->getMainSeries()->setName(QStringLiteral("PRICE"));
        rig.document.getMainAxis()->getMainSeries()->addGraph(graph);
        rig.context.timeScale = scale.get();
        rig.context.viewBeginTime = scale->getStartTime();
        rig.context.viewEndTime = scale->getEndTime();
        // The view is set both as wall times and as trading milliseconds, from 0 to the 1,200,000
        // of both sessions. The two forms have to describe the same range.
        rig.context.viewBeginMsecs = 0;
        rig.context.viewSpanMsecs = scale->toTradingMsecs(scale->getEndTime());
    }

    ChartPaintRig rig;
    std::shared_ptr<QdTimeScale> scale = QdTimeScale::Create();
    std::shared_ptr<QdBarList> bars = std::make_shared<QdBarList>();
    std::shared_ptr<QdTrendGraph> graph = std::make_shared<QdTrendGraph>();
};

TEST(QdPriceGraphTest, TwoTradingDaysGiveTwoTimeShareLines)
{
    TimeShare chart;
    chart.rig.frame();
    const QRectF plot = chart.rig.document.axes[0].plotRect;
    const QdSeriesClass &price = chart.rig.series(0, 0);
    auto y = [&](double v) { return plot.top() + (price.maxValue - v) * plot.height() / (price.maxValue - price.minValue); };
    // Both days trade equally long, so the change of day falls in the middle of the plot. The
    // areas counted below keep a few pixels clear of it.
    const double boundary = plot.left() + plot.width() / 2;
    const QColor white = chart.rig.document.palette.foreground;
    EXPECT_GT(countColour(chart.rig.image, QRectF(plot.left(), y(100) - 1, boundary - 5, 3), white), 50);
    EXPECT_GT(countColour(chart.rig.image, QRectF(boundary + 5, y(120) - 1, boundary - 10, 3), white), 50);
    // Nothing joins the two days.
    EXPECT_EQ(countColour(chart.rig.image, QRectF(boundary - 3, y(117), 6, y(103) - y(117)), white), 0);
}

TEST(QdPriceGraphTest, TimeShareScaleIsSymmetricAboutTheBase)
{
    TimeShare chart;
    // Lows are 2 below the base of 100 and highs 1 above it. The larger distance is used on both
    // sides, giving 98..102. The closes of 120 on the second day do not enter the range.
    for (QdBarType &bar : *chart.bars) {
        bar.high = 101;
        bar.low = 98;
    }
    chart.graph->setBaseValue(100);
    chart.rig.frame();
    EXPECT_DOUBLE_EQ(chart.rig.series(0, 0).minValue, 98);
    EXPECT_DOUBLE_EQ(chart.rig.series(0, 0).maxValue, 102);

    RecordingLegendContext legend;
    legend.series.name = QStringLiteral("PRICE");
    // Half way through the fourth minute of the second day the latest price is that day's close of
    // 120, even though it lies outside the scale.
    legend.mouseTime = bj(2026, 12, 11, 9, 3, 30);
    chart.graph->OnPaintLegend(legend);
    EXPECT_EQ(legend.texts(), (QStringList{"最新=120.00", "均价=120.00", "成交额=0.00"}));
}

} // namespace
