/*
 * Table-driven check that a chart gets back the very list it drew in, keyed by instrument, chart
 * kind and, for K-lines only, the period.
 */
#include "form/market/QuoteDisplay/QdChartDrawingLists.h"

#include <gtest/gtest.h>

namespace {

TEST(QdChartDrawingLists, OneListPerInstrumentAndChartKeptForItsReturn)
{
    struct Chart
    {
        QString instrumentId;
        bool kLine;
        int period;
    };
    struct Case
    {
        const char *name;
        Chart first;
        Chart second;
        bool sameList;
    };
    const Case cases[] = {
        {"the same K-line chart again", {"rb2410", true, 5}, {"rb2410", true, 5}, true},
        {"another period", {"rb2410", true, 5}, {"rb2410", true, 1440}, false},
        {"the time-share chart", {"rb2410", true, 5}, {"rb2410", false, 5}, false},
        {"the time-share chart in any period", {"rb2410", false, 5}, {"rb2410", false, 60}, true},
        {"another instrument", {"rb2410", true, 5}, {"rb2501", true, 5}, false},
    };
    for (const Case &c : cases) {
        QdChartDrawingLists lists;
        const QdChartDrawingLists::List first = lists.listFor(c.first.instrumentId, c.first.kLine, c.first.period);
        ASSERT_TRUE(first) << c.name;
        first->append(QuoteDisplay::QdDrawObjectParam());
        // Another chart's list is asked for in between, so the second lookup has to find the first
        // list again among several instead of returning the latest one.
        lists.listFor(QStringLiteral("ag2412"), true, 15);
        const QdChartDrawingLists::List second =
            lists.listFor(c.second.instrumentId, c.second.kLine, c.second.period);
        ASSERT_TRUE(second) << c.name;
        EXPECT_EQ(first == second, c.sameList) << c.name;
        // A shared list already holds the one drawing appended through first; a list of its own
        // starts empty.
        EXPECT_EQ(second->size(), c.sameList ? 1 : 0) << c.name;
    }
}

} // namespace
