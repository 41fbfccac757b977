/*
 * Checks how the paint context turns bar indexes, times and values into plot coordinates and back.
 * The horizontal mapping depends on which fields are set: a window of bar slots, a window of
 * trading milliseconds, or a view given by its begin and span. The tests fill in those fields
 * directly, with plot sizes chosen so that the expected pixels come out round. Later tests cover
 * the gathering of value and time ranges and the legend line that texts use up from the left.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdPalette.h"
#include "quotedisplay/QdPaintContextClass.h"
#include "quotedisplay/QdSeriesClass.h"
#include "quotedisplay/QdTimeScale.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace QuoteDisplay;

namespace {

QDateTime minute(int m)
{
    return bj(2026, 12, 11, 9, 0).addSecs(60 * m);
}

// Bar i covers minute i up to minute i + 1, so the bars touch and each inner minute is both an end
// and a start.
QdBarList tenMinuteBars()
{
    QdBarList list;
    for (int i = 0; i < 10; ++i)
        list.AddBar(chartBar(minute(i), minute(i + 1), 100 + i));
    return list;
}

// Sessions of 75 and 60 minutes stand either side of a 15-minute break that takes no trading time.
// Minute 90 is therefore 75 minutes of trading, the same as minute 75.
std::shared_ptr<QdTimeScale> morning()
{
    auto scale = QdTimeScale::Create();
    scale->addSegments({chartSession(minute(0), minute(75), 20261211),
                        chartSession(minute(90), minute(150), 20261211)});
    return scale;
}

// A bar window of bars 0..9 with two empty slots on a 120 px plot at x 50.
struct BarWindow
{
    BarWindow()
    {
        context.plotRect = QRectF(50, 0, 120, 100);
        // The context points at this object's own list, so a copy of the struct would still refer
        // to the list of the original.
        context.barWindowList = &bars;
        context.barWindowFirst = 0;
        context.barWindowLast = 9;
        // Ten bars and two empty slots share 120 px, which gives slots of 10 px. Bar i is centred
        // at 50 + 10 * i + 5.
        context.barWindowRightSlots = 2;
    }
    QdBarList bars = tenMinuteBars();
    QdPaintContextClass context;
};

TEST(QdPaintContextTest, StartsWithTheDocumentedValues)
{
    const QdPaintContextClass context;
    EXPECT_EQ(context.xScale, 80.0);
    EXPECT_EQ(context.yScale, 35.0);
    EXPECT_EQ(context.pixelRatio, 1.0);
    EXPECT_TRUE(context.crosshairVisible);
    EXPECT_TRUE(context.orderMode);
    EXPECT_EQ(context.mousePrice, -1.0);
    EXPECT_EQ(context.barWindowFirst, -1);
    EXPECT_EQ(context.trendFirstMsecs, QdPaintContextClass::noTradingMsecs);
    EXPECT_FALSE(context.barWindowActive());
    EXPECT_FALSE(context.trendWindowActive());
}

TEST(QdPaintContextTest, BarSlotsFitThePlotWidth)
{
    BarWindow w;
    EXPECT_DOUBLE_EQ(w.context.barIndexToX(0), 55.0); // 10 px slots
    EXPECT_DOUBLE_EQ(w.context.barIndexToX(9), 145.0);
    // An index past the window is held at the last bar and does not run into the empty slots.
    EXPECT_DOUBLE_EQ(w.context.barIndexToX(20), 145.0);
    EXPECT_EQ(w.context.barIndexAtX(50), 0);
    EXPECT_EQ(w.context.barIndexAtX(69.9), 1);
    EXPECT_EQ(w.context.barIndexAtX(165), 9);  // the empty slots clamp to the last bar
    EXPECT_EQ(w.context.barIndexAtX(-100), 0);
    // A bar width that is set replaces the fitted slot width: bar 1 is then centred at 50 + 1.5 *
    // 4 = 56.
    w.context.barWidth = 4;
    EXPECT_DOUBLE_EQ(w.context.barIndexToX(1), 56.0);

    // Without a bar list the window is inactive, so the index is -1 and the position falls back to
    // the left edge of the plot.
    QdPaintContextClass inactive;
    inactive.plotRect = QRectF(50, 0, 120, 100);
    EXPECT_EQ(inactive.barIndexAtX(60), -1);
    EXPECT_DOUBLE_EQ(inactive.barIndexToX(3), 50.0);
}

TEST(QdPaintContextTest, TimeToXInsideTheBarWindow)
{
    BarWindow w;
    EXPECT_DOUBLE_EQ(w.context.timeToX(minute(0)), 50.0);
    // Half way through bar 2 is 2.5 slots from the left: 50 + 25 = 75.
    EXPECT_DOUBLE_EQ(w.context.timeToX(minute(2).addSecs(30)), 75.0);
    // A bar's end is the right edge of its slot.
    EXPECT_DOUBLE_EQ(w.context.timeToX(minute(10)), 150.0);
    // Times after the last bar stay at its right edge, 150, not at the plot's edge of 170.
    EXPECT_DOUBLE_EQ(w.context.timeToX(minute(40)), 150.0);
    // The way back snaps to a whole bar: (77 - 50) / 10 is 2.7, which gives the start of bar 2.
    EXPECT_EQ(w.context.xToTime(77), minute(2));
    w.context.mousePos = QPointF(77, 10);
    EXPECT_EQ(w.context.getMouseTime(), minute(2));
}

TEST(QdPaintContextTest, MouseOutsideThePlotGivesTheTimeAtItsRightEdge)
{
    BarWindow w;
    // A position left of the plot does not give the first bar. It is read as the right edge, whose
    // empty slot clamps to bar 9.
    w.context.mousePos = QPointF(10, 10);
    EXPECT_EQ(w.context.getMouseTime(), minute(9));
    w.context.mousePos = QPointF(170, 10);
    EXPECT_EQ(w.context.getMouseTime(), minute(9));
}

TEST(QdPaintContextTest, LinearMappingOverTheView)
{
    auto scale = morning();
    QdPaintContextClass context;
    context.timeScale = scale.get();
    context.plotRect = QRectF(20, 0, 600, 100);
    context.viewBeginMsecs = scale->toTradingMsecs(minute(70));
    context.viewSpanMsecs = 60000;
    context.viewEndMsecs = context.viewBeginMsecs + context.viewSpanMsecs;
    // 30 s of trading after the view begin is half of the 600 px.
    EXPECT_DOUBLE_EQ(context.timeToX(minute(70).addSecs(30)), 320.0);
    // 10:14:30 + 60 s of trading spans the break.
    context.viewBeginMsecs = scale->toTradingMsecs(minute(74).addSecs(30));
    // From 10:14:30 to the break is 30 s of trading, so 10:30 lies half way through the 60 s view:
    // 20 + 300 = 320.
    EXPECT_DOUBLE_EQ(context.timeToX(minute(90)), 320.0);
    EXPECT_DOUBLE_EQ(context.timeToX(minute(90).addSecs(30)), 620.0);
    // The trading time at 320 is both the end of one session and the begin of the next, and the
    // later begin is returned.
    EXPECT_EQ(context.xToTime(320), minute(90));
    // 150 of 600 px is a quarter of the 60 s, so 15 s are added to 10:14:30.
    EXPECT_EQ(context.xToTime(170), minute(74).addSecs(45));

    // With no span there is nothing to divide by, and times map to the left edge of the plot.
    context.viewSpanMsecs = 0;
    EXPECT_DOUBLE_EQ(context.timeToX(minute(90)), 20.0);
}

TEST(QdPaintContextTest, TrendWindowMapsTradingMilliseconds)
{
    auto scale = morning();
    QdPaintContextClass context;
    context.timeScale = scale.get();
    context.plotRect = QRectF(0, 0, 100, 100);
    context.trendFirstMsecs = 0;
    // Both ends are included, so 0..99 is 100 units, one for each pixel of the plot.
    context.trendLastMsecs = 99;
    EXPECT_DOUBLE_EQ(context.pixelsPerTradingMsec(), 1.0);
    EXPECT_DOUBLE_EQ(context.timeToX(minute(0).addMSecs(40)), 40.0);
    EXPECT_DOUBLE_EQ(context.timeToX(minute(5)), 99.0); // clamped to the last unit
    EXPECT_EQ(context.tradingMsecsAtX(40.5), 40);
    EXPECT_EQ(context.tradingMsecsAtX(500), 99);
    EXPECT_EQ(context.xToTime(40.5), minute(0).addMSecs(40));
    context.trendUnitWidth = 0.5;
    EXPECT_DOUBLE_EQ(context.pixelsPerTradingMsec(), 0.5);

    // The unit width set just above does not revive a window whose last value precedes its first.
    context.trendLastMsecs = -1; // before the first: not active
    EXPECT_EQ(context.tradingMsecsAtX(10), QdPaintContextClass::noTradingMsecs);
    EXPECT_DOUBLE_EQ(context.pixelsPerTradingMsec(), 0.0);
}

TEST(QdPaintContextTest, BarWindowForATradingRange)
{
    auto scale = morning();
    QdBarList bars = tenMinuteBars();
    QdPaintContextClass context;
    context.timeScale = scale.get();
    // Bars 3 and 5 start at the two ends of the range, and the window reaches one bar further on
    // each side, giving 2..6. A range that runs past the data stops at the last bar.
    context.trendFirstMsecs = scale->toTradingMsecs(minute(3));
    context.trendLastMsecs = scale->toTradingMsecs(minute(5));
    int first = -1;
    int last = -1;
    ASSERT_TRUE(context.getBarWindowForTradingRange(&bars, first, last));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 6);
    context.trendLastMsecs = scale->toTradingMsecs(minute(140));
    ASSERT_TRUE(context.getBarWindowForTradingRange(&bars, first, last));
    EXPECT_EQ(last, 9);
    QdBarList empty;
    EXPECT_FALSE(context.getBarWindowForTradingRange(&empty, first, last));
    EXPECT_FALSE(context.getBarWindowForTradingRange(nullptr, first, last));
}

TEST(QdPaintContextTest, ValuesMapToHeightsBothWaysUp)
{
    QdPaintContextClass context;
    context.plotRect = QRectF(0, 10, 100, 200);
    context.minValue = 100;
    context.maxValue = 200;
    context.valueSpan = 100;
    // Upright, y is 10 + (200 - value) * 2; inverted, it is 10 + (value - 100) * 2, so 175 gives
    // 160. The range 1000..2000 is ten times 100..200, hence the factor of ten in the loop.
    struct Case
    {
        bool inverted;
        double value;
        double y;
    } cases[] = {{false, 200, 10}, {false, 100, 210}, {false, 150, 110},
                 {true, 200, 210}, {true, 100, 10}, {true, 175, 160}};
    for (const Case &c : cases) {
        context.inverted = c.inverted;
        EXPECT_DOUBLE_EQ(context.valueToY(c.value), c.y);
        EXPECT_DOUBLE_EQ(context.yToValue(c.y), c.value);
        EXPECT_DOUBLE_EQ(context.yToRangeValue(c.y, 1000, 2000), c.value * 10);
    }
    QdSeriesClass series;
    series.minValue = 0;
    series.maxValue = 10;
    context.inverted = false;
    // Row 60 is a quarter of the way down the 200 px plot, so the series range 0..10 gives 10 -
    // 2.5 = 7.5, whatever range the context itself holds.
    EXPECT_DOUBLE_EQ(context.yToSeriesValue(60, series), 7.5);

    context.valueSpan = 0; // before the widget set it: no division by zero
    EXPECT_TRUE(std::isfinite(context.valueToY(150)));
}

TEST(QdPaintContextTest, RangesIgnoreNotANumber)
{
    QdPaintContextClass context;
    // An inverted range of extremes means "nothing added yet": the first real value lowers the
    // minimum and raises the maximum. A pair with one bad number is dropped whole, so the 1 leaves
    // no trace either.
    context.minValue = 3.4e38;
    context.maxValue = -3.4e38;
    context.addValue(NAN);
    context.addValueRange(1, NAN);
    EXPECT_GT(context.minValue, context.maxValue);
    context.addValueRange(5, 3); // low only lowers the minimum, high only raises the maximum
    EXPECT_EQ(context.minValue, 5);
    EXPECT_EQ(context.maxValue, 3);
    context.addValue(4);
    EXPECT_EQ(context.minValue, 4);
    EXPECT_EQ(context.maxValue, 4);

    context.addTime(QDateTime());
    EXPECT_TRUE(context.dataBeginTime.isNull());
    // The arguments come in reverse order, and each end is still taken into both the earliest and
    // the latest time.
    context.addTimeRange(minute(3), minute(1));
    EXPECT_EQ(context.dataBeginTime, minute(1));
    EXPECT_EQ(context.dataEndTime, minute(3));
}

TEST(QdPaintContextTest, LegendTextsConsumeTheLineFromTheLeft)
{
    QImage image(300, 40, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QFont font = painter.font();
    QFontMetricsF metrics(font);
    QdPaintContextClass context;
    // The context only borrows the painter, font and metrics, so these locals have to outlive the
    // calls that draw.
    context.painter = &painter;
    context.font = &font;
    context.fontMetrics = &metrics;
    context.legendRect = QRectF(10, 0, 280, 40);
    context.drawText("MA5=1.0", Qt::white, 4);
    // Each text moves the left edge on by its own width plus the gap passed in, here 4, while the
    // right edge stays put. The next text therefore starts where this one ended.
    EXPECT_DOUBLE_EQ(context.legendRect.left(), 10 + metrics.horizontalAdvance("MA5=1.0") + 4);
    EXPECT_DOUBLE_EQ(context.legendRect.right(), 290);

    QdBarType bar = chartBar(minute(1), minute(2), 7);
    context.setLegendBar(bar, 6.5);
    EXPECT_EQ(context.legendBar.close, 7);
    EXPECT_EQ(context.legendReferencePrice, 6.5);

    QdLegendContext &legend = context;
    QdPalette palette;
    context.palette = &palette;
    EXPECT_EQ(legend.getPalette(), &palette);
}

} // namespace
