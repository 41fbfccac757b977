/*
 * Paints quote charts into images and checks pixels, layout and text against values worked out
 * from the bars and settings. The usual path is to configure a rig's widget, load bars, call
 * paint, then read the image together with the rig's layout, which says where the panes are. Some
 * tests skip the pixels and call the tick, label or info-box helpers directly.
 */
#include "ChartWidgetRig.h"

#include "quotedisplay/QdChartPainter.h"
#include "quotedisplay/QdInfoBox.h"
#include "quotedisplay/QdTimeAxisText.h"
#include "quotedisplay/QdPalette.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QuoteDisplay;

namespace {

QRectF mainInner(ChartWidgetRig &rig)
{
    return rig.view().document.axes.front().plotRect;
}

// Left edges of the runs of red pixels along a row, between two columns.
std::vector<int> redRuns(const QImage &image, int y, int from, int to)
{
    std::vector<int> runs;
    bool inRun = false;
    for (int x = from; x < to; ++x) {
        const QColor c = image.pixelColor(x, y);
        // The limits accept pure red dimmed by blending, such as (130, 0, 0), yet reject white and
        // grey, whose green and blue are high as well.
        const bool red = c.red() > 120 && c.green() < 20 && c.blue() < 20;
        if (red && !inRun)
            runs.push_back(x);
        inRun = red;
    }
    return runs;
}

TEST(QdChartPaint, WithoutTimeScaleOnlyTheNotice)
{
    std::unique_ptr<QdQuoteDisplayWidget> widget(QdQuoteDisplayWidget::Create(nullptr));
    widget->resize(300, 200);
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    static_cast<QdQuoteDisplayWidgetClass *>(widget.get())->paintFrame(painter);
    painter.end();
    int lit = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() > 100) {
                ++lit;
                EXPECT_LT(y, 40) << "only the notice's line at the top";
            }
        }
    }
    // The check inside the loops passes when nothing is lit, so this count proves that the notice
    // was drawn at all.
    EXPECT_GT(lit, 20);
}

TEST(QdChartPaint, FirstPaintAsksForTheFourHoursBeforeNow)
{
    ChartWidgetRig rig(659, 400);
    std::vector<QdNeedDataArgs> requests;
    // With no graph left in the main series there are no bars to place a window on, so the view
    // goes by time and asks for a time range.
    rig.widget->getDocument().getMainAxis()->getMainSeries()->clearGraphs();
    rig.widget->setOnNeedData([&requests](QdNeedDataArgs &args) { requests.push_back(args); });
    rig.paint();
    ASSERT_EQ(requests.size(), 1u);
    const int64_t now = rig.view().tradingMsecs(bj(2027, 11, 4, 14, 0));
    EXPECT_EQ(rig.view().context.viewEndMsecs, now);
    // The view is 14400000 ms, four hours, and a tenth of it, 1440000 ms, is added at both ends,
    // so the request spans 17280000 ms. The sums are done in trading milliseconds and converted
    // back to times afterwards.
    EXPECT_EQ(requests[0].end, rig.view().fromTradingMsecs(now + 1440000));
    EXPECT_EQ(requests[0].begin, rig.view().fromTradingMsecs(now - 14400000 - 1440000));
}

TEST(QdChartPaint, DaySeparatorsAreThinnedAndLeftOutOnDayCharts)
{
    struct Case
    {
        QString title;
        bool separators;
    };
    // The bars are the same daily ones in the four cases; the title alone decides. No title and a
    // five-minute title (5分钟线) expect separators, a daily (日线) or weekly (周线) title none.
    for (const Case &c : {Case{QString(), true}, Case{QStringLiteral("5分钟线"), true},
                          Case{QStringLiteral("日线"), false}, Case{QStringLiteral("周线"), false}}) {
        ChartWidgetRig rig(659, 400);
        // Without the crosshair and with a pure red axis colour, the red pixels in the scanned row
        // can be taken for separators.
        rig.widget->setShowMouseLine(false);
        rig.widget->getPalette().axis = QColor(255, 0, 0);
        rig.widget->getDocument().getMainAxis()->setTitle(c.title);
        rig.load(dailyBars(kFirstDay, 60));
        const QImage image = rig.paint();
        const QRectF inner = mainInner(rig);
        const std::vector<int> runs =
            redRuns(image, int(inner.bottom()) - 3, int(inner.left()) + 2, int(inner.right()) - 1);
        if (!c.separators) {
            EXPECT_TRUE(runs.empty()) << c.title.toStdString();
            continue;
        }
        // A new day at every 12-pixel bar: one separator in three bars.
        EXPECT_GE(runs.size(), 10u) << c.title.toStdString();
        for (size_t i = 1; i < runs.size(); ++i)
            EXPECT_GE(runs[i] - runs[i - 1], 31);
    }
}

// Minute bars of several days: a separator at the first bar of each day and
// nowhere else.
TEST(QdChartPaint, DaySeparatorsStandAtTheFirstBarOfEachDay)
{
    ChartWidgetRig rig(659, 400);
    rig.widget->setShowMouseLine(false);
    rig.widget->getPalette().axis = QColor(255, 0, 0);
    rig.load(minuteBars(kFirstDay, 240 * 3 + 100));
    // At 0.75 pixels a bar, 600 pixels have room for 800 bars, so the window reaches over several
    // day changes.
    rig.view().barWidth = 0.75;
    rig.view().relayout();
    const QImage image = rig.paint();
    const QdPaintContextClass &context = rig.view().context;
    ASSERT_TRUE(context.barWindowActive());
    std::vector<int> expected;
    const QdBarList &bars = *rig.bars;
    // Each bar is compared with the one before it, so the loop starts one past the window's first
    // bar and leaves that bar's own separator out of the expected list.
    for (int i = context.barWindowFirst + 1; i <= context.barWindowLast; ++i) {
        if (bars[i].startTime.date() != bars[i - 1].startTime.date())
            expected.push_back(int(context.barIndexToX(i)));
    }
    ASSERT_GE(expected.size(), 2u);
    const QRectF inner = mainInner(rig);
    std::vector<int> runs = redRuns(image, int(inner.bottom()) - 3, int(inner.left()) + 2, int(inner.right()) - 1);
    // The window's first bar carries one too when it lies inside the pane.
    if (!runs.empty() && runs.front() < expected.front() - 30)
        runs.erase(runs.begin());
    // A two-pixel line centred on the bar's left edge.
    ASSERT_EQ(runs.size(), expected.size());
    // The line starts about a pixel left of the bar's edge: an edge at 200 gives a run from 199.
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_NEAR(runs[i], expected[i], 1) << i;
}

TEST(QdChartPaint, TicksOfAThousandBarWindowFallOnEvery200thBar)
{
    ChartWidgetRig rig(659, 400);
    rig.load(minuteBars(kFirstDay, 1000));
    QdPaintContextClass &context = rig.view().context;
    // The window is written into the context by hand, so it is bars 0 to 999 whatever window the
    // layout chose for this pane width.
    context.barWindowList = rig.bars.get();
    context.barWindowFirst = 0;
    context.barWindowLast = 999;
    context.barWindowRightSlots = 0;
    context.barWidth = 0;
    const QRectF plot(54, 0, 600, 368);
    context.plotRect = plot;
    QImage image(659, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const std::vector<double> ticks = QdChartPainter(rig.view(), painter, 1.0).tickPositions(plot, 368);
    ASSERT_GE(ticks.size(), 2u);
    // Mapping a tick back to its bar checks the spacing without knowing pixel positions: bars 0,
    // 200, 400, 600 and 800 leave no remainder.
    for (double x : ticks)
        EXPECT_EQ(context.barIndexAtX(x) % 200, 0) << x;
}

TEST(QdChartPaint, TickLabelsNameTheDateOnceThenWhatChanged)
{
    struct Step
    {
        QDateTime time;
        QString text;
    };
    // The order of the steps matters, because each label depends on the date the previous call
    // left in memory. An unset memory gives year and date, the same day the time, a new day month
    // and day, and a new year the year alone.
    const Step steps[] = {
        {bj(2026, 12, 30, 9, 5), QStringLiteral("2026 12/30")},
        {bj(2026, 12, 30, 13, 45), QStringLiteral("13:45")},
        {bj(2026, 12, 31, 9, 0), QStringLiteral("12/31")},
        {bj(2026, 12, 31, 10, 0), QStringLiteral("10:00")},
        {bj(2027, 1, 4, 9, 0), QStringLiteral("2027")},
        {bj(2027, 1, 4, 9, 30), QStringLiteral("9:30")},
    };
    QDate memory;
    for (const Step &step : steps)
        EXPECT_EQ(QdTimeAxisText::dateAwareLabel(step.time, memory), step.text);
    EXPECT_EQ(QdTimeAxisText::dateAwareLabel(QDateTime(), memory), QString());

    struct Format
    {
        int format;
        bool trend;
        QString text;
    };
    // The 42 seconds tell the formats apart: format 2 prints them, while formats 4 and 0 print a
    // fixed 00.
    const QDateTime t = bj(2026, 12, 30, 9, 5, 42);
    for (const Format &f : {Format{1, false, "2026/12/30"}, Format{2, false, "9:05:42"},
                            Format{4, false, "2026/12/30\n9:05:00"}, Format{0, false, "2026/12/30 9:05:00"},
                            Format{4, true, "9:05"}}) {
        EXPECT_EQ(t.toString(QdTimeAxisText::crosshairTimeFormat(f.format, f.trend)), f.text) << f.format;
    }
}

TEST(QdChartPaint, InformationBoxRowsShowTheChangeOrDashes)
{
    QdPalette palette;
    QdBarType bar = chartBar(bj(2026, 12, 30, 9, 5), bj(2026, 12, 30, 9, 6));
    bar.open = 100;
    bar.high = 104;
    bar.low = 98;
    bar.close = 102;
    // Colours compare with the reference price 99, but the change is taken from the open: 102 -
    // 100 = 2.0 and 2 / 100 = 2.00%, where 99 would have given 3.0.
    std::vector<QdInfoBox::Row> rows = QdInfoBox::rows(bar, 99, 1, palette);
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0].text, "12300905");
    EXPECT_EQ(rows[1].color, palette.rise);
    EXPECT_EQ(rows[2].text, "100.0");
    EXPECT_EQ(rows[4].color, palette.rise);
    EXPECT_EQ(rows[6].color, palette.fall);
    EXPECT_EQ(rows[14].text, "2.0");
    EXPECT_EQ(rows[16].text, "2.00%");
    EXPECT_EQ(rows[16].color, palette.rise);

    // An open of zero cannot divide the change, so the percentage becomes dashes; zero is also
    // below 99, which turns row 1 to the fall colour.
    bar.open = 0;
    rows = QdInfoBox::rows(bar, 99, 1, palette);
    EXPECT_EQ(rows[16].text, "--");
    EXPECT_EQ(rows[1].color, palette.fall);
}

TEST(QdChartPaint, InformationBoxOnlyWithCrosshairAndLabel)
{
    struct Case
    {
        QString label;
        bool crosshair;
        bool box;
    };
    for (const Case &c : {Case{"MA", true, true}, Case{QString(), true, false}, Case{"MA", false, false}}) {
        ChartWidgetRig rig(659, 400);
        rig.widget->getDocument().getMainAxis()->setLabel(c.label);
        rig.widget->setShowMouseLine(c.crosshair);
        rig.load(minuteBars(kFirstDay, 300));
        const QImage image = rig.paint();
        const QRectF inner = mainInner(rig);
        // The box's left border runs down the main pane near its left edge
        // (the crosshair sits on the newest bar, on the right).
        const QColor border = rig.widget->getPalette().foreground;
        bool borderFound = false;
        // A column counts as the border when over 100 of its pixels have exactly the foreground
        // colour, which sets it apart from short strokes of text.
        for (int x = int(inner.left()); x < int(inner.left()) + 10 && !borderFound; ++x) {
            int run = 0;
            for (int y = int(inner.top()); y < int(inner.bottom()); ++y)
                run += image.pixelColor(x, y) == border ? 1 : 0;
            borderFound = run > 100;
        }
        EXPECT_EQ(borderFound, c.box) << c.label.toStdString() << c.crosshair;
        // The main pane's top price label shows, box or not.
        int grey = 0;
        for (int y = int(inner.top()) - 6; y < int(inner.top()) + 6; ++y) {
            for (int x = 0; x < int(inner.left()) - 6; ++x)
                grey += image.pixelColor(x, y).lightness() > 60 ? 1 : 0;
        }
        EXPECT_GT(grey, 5);
    }
}

TEST(QdChartPaint, OrderModeDrawsTheOrderLineInsteadOfTheCrosshair)
{
    for (bool orderMode : {false, true}) {
        ChartWidgetRig rig(659, 400);
        rig.load(minuteBars(kFirstDay, 300));
        rig.widget->setDrawOrder(orderMode);
        const QRectF inner = mainInner(rig);
        const int y = int(inner.top()) + 100;
        rig.move(QPoint(300, y));
        const QImage image = rig.paint();
        const QColor line = image.pixelColor(int(inner.left()) - 3, y);
        const QColor above = image.pixelColor(300, int(inner.top()) + 20);
        if (orderMode) {
            EXPECT_GT(line.blue(), 60);
            EXPECT_LT(line.red(), 30);
            EXPECT_LT(above.lightness(), 100) << "no vertical crosshair line";
            const QdSeriesClass &series = rig.view().document.axes.front().series.front();
            // The price falls evenly from maxValue at the pane's top to minValue at its bottom.
            // With prices 100 to 200 on a pane 400 high, 100 pixels down means 200 - 100 * 100 /
            // 400 = 175.
            EXPECT_NEAR(rig.view().context.mousePrice,
                        series.maxValue - (y - inner.top()) * (series.maxValue - series.minValue) / inner.height(),
                        1e-6);
        } else {
            EXPECT_GT(line.red(), 60);
            // Close red and blue values mean a grey line, against the blue one of order mode.
            EXPECT_NEAR(line.red(), line.blue(), 10);
        }
    }
}

} // namespace
