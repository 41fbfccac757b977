#include "form/FloatingWindowPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(FloatingWindowPlacementTest, BesideTheMainWindowWhereItFitsElseCutToTheLargestBand)
{
    const QSize wanted(1401, 468);
    const QSize minimum(700, 380);
    const QRect screen(0, 0, 1920, 1080);
    struct Case
    {
        const char *name;
        QRect main;
        QRect available;
        std::optional<QRect> place;
    };
    const Case cases[] = {
        {"below, at the main window's left edge", QRect(100, 0, 1017, 560), screen, QRect(100, 560, 1401, 468)},
        {"below, pulled back inside the screen", QRect(800, 20, 1017, 500), screen, QRect(519, 520, 1401, 468)},
        {"right of it, at its top", QRect(0, 100, 500, 800), screen, QRect(500, 100, 1401, 468)},
        {"above it", QRect(0, 600, 1017, 480), screen, QRect(0, 132, 1401, 468)},
        {"left of it", QRect(1420, 300, 500, 780), screen, QRect(19, 300, 1401, 468)},
        // The default main window at the top left of a 1920x1080 screen:
        // 280 rows below it are too few, 903 columns beside it do.
        {"cut to the band beside it", QRect(0, 0, 1017, 800), screen, QRect(1017, 0, 903, 468)},
        {"the larger of two bands", QRect(0, 0, 1017, 800), QRect(0, 0, 1920, 1200), QRect(0, 800, 1401, 400)},
        {"no band holds the minimum", QRect(451, 140, 1017, 800), screen, std::nullopt},
        {"inside a screen that does not start at 0", QRect(1920, 0, 1017, 500), QRect(1920, 0, 1920, 1080),
         QRect(1920, 500, 1401, 468)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> place = FloatingWindowPlacement::place(wanted, minimum, c.main, c.available);
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (!place)
            continue;
        EXPECT_EQ(*place, *c.place);
        EXPECT_FALSE(place->intersects(c.main));
        EXPECT_TRUE(c.available.contains(*place));
    }
}

// A main window over the whole screen leaves no band: the window stands over
// the lower part of what it may cover, within its width where that is no
// less than the minimum (reaching out on its left otherwise), inside the
// room it may take.
TEST(FloatingWindowPlacementTest, OverTheLowerPartWhereNoBandHoldsIt)
{
    const QSize wanted(1401, 468);
    const QSize minimum(690, 400);
    struct Case
    {
        const char *name;
        QRect covered;
        QRect room;
        QSize wanted;
        QRect place;
    };
    const Case cases[] = {
        {"wide charts: the wanted size at their foot", QRect(400, 100, 1520, 900), QRect(0, 0, 1920, 1080), wanted,
         QRect(400, 532, 1401, 468)},
        {"narrow charts: the minimum, reaching left", QRect(700, 100, 317, 661), QRect(303, 0, 714, 800), wanted,
         QRect(327, 293, 690, 468)},
        {"taller than the room", QRect(400, 0, 1520, 1080), QRect(0, 0, 1920, 800), QSize(1401, 900),
         QRect(400, 0, 1401, 800)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect place = FloatingWindowPlacement::overLowerPart(c.wanted, minimum, c.covered, c.room);
        EXPECT_EQ(place, c.place);
        EXPECT_TRUE(c.room.contains(place));
    }
}

// The floating trading window, first after a login and again whenever it
// opens, on a 1920x1080 screen: beside the main window where a band holds
// it; over a main window that fills the screen never over the quote list on
// its left nor over a chart, whether a chart is open or not; left where the
// trader put it while that place is clear.
TEST(FloatingWindowPlacementTest, TheTradingWindowNeverCoversTheQuoteListOrACharts)
{
    const QSize wanted(1401, 468);
    const QSize minimum(700, 380);
    const QRect screen(0, 0, 1920, 1080);
    const QRect centred((1920 - 1401) / 2, (1080 - 468) / 2, 1401, 468);
    FloatingWindowPlacement::MainWindowAreas full;
    full.available = screen;
    full.mainWindow = screen;
    full.quoteList = QRect(34, 32, 272, 1020);
    full.workspaces = QRect(306, 32, 1614, 1020);
    FloatingWindowPlacement::MainWindowAreas withChart = full;
    withChart.charts = QRect(306, 400, 1614, 652);
    FloatingWindowPlacement::MainWindowAreas hiddenList = full;
    hiddenList.quoteList = QRect();
    FloatingWindowPlacement::MainWindowAreas beside = full;
    beside.mainWindow = QRect(0, 0, 1017, 800);
    beside.quoteList = QRect(34, 32, 272, 740);
    beside.workspaces = QRect(306, 32, 711, 740);
    struct Case
    {
        const char *name;
        QRect current;
        bool firstTime;
        FloatingWindowPlacement::MainWindowAreas areas;
        std::optional<QRect> place;
    };
    const Case cases[] = {
        {"first, screen filled, no chart", centred, true, full, QRect(306, 584, 1401, 468)},
        {"first, screen filled, a chart: above it", centred, true, withChart, QRect(306, 0, 1401, 400)},
        {"first, beside a default main window", centred, true, beside, QRect(1017, 0, 903, 468)},
        {"again over the quote list", QRect(0, 300, 1401, 468), false, full, QRect(306, 584, 1401, 468)},
        {"again where the trader put it, clear of both", QRect(400, 100, 1401, 468), false, full, std::nullopt},
        {"the quote list hidden", QRect(0, 300, 1401, 468), false, hiddenList, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> place =
            FloatingWindowPlacement::tradingWindow(c.current, c.firstTime, wanted, minimum, c.areas);
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (!place)
            continue;
        EXPECT_EQ(*place, *c.place);
        EXPECT_FALSE(place->intersects(c.areas.quoteList));
        EXPECT_TRUE(c.areas.available.contains(*place));
    }
}

} // namespace
