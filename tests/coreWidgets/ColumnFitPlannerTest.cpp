#include "coreWidgets/ColumnFitPlanner.h"

#include <gtest/gtest.h>

namespace {

TEST(ColumnFitPlannerTest, BaseWidthsWhereRoomThenNeedsThenTheLeastNeededLeftOut)
{
    // time, instrument, price, volume, account: the price and the volume
    // always shown, the account left out first, then the time.
    const QVector<ColumnFitPlanner::Column> columns = {
        {100, 60, 1}, {120, 50, 0}, {120, 70, 0}, {70, 40, 0}, {120, 60, 2}};
    struct Case
    {
        const char *name;
        int available;
        QVector<int> widths;
    };
    const Case cases[] = {
        {"room for the base widths", 600, {100, 120, 120, 70, 120}},
        {"more room than that", 900, {100, 120, 120, 70, 120}},
        {"exactly the needs", 280, {60, 50, 70, 40, 60}},
        // 250 given up, 80 of it back: each column its need and 80/250 of
        // what it gave up.
        {"between the needs and the base", 360, {72, 72, 86, 49, 79}},
        {"the account left out", 279, {72, 71, 85, 49, 0}},
        {"the time left out too", 160, {0, 50, 70, 40, 0}},
        {"not even the kept columns fit", 100, {0, 50, 70, 40, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVector<int> widths = ColumnFitPlanner::widths(columns, c.available);
        EXPECT_EQ(widths, c.widths);
        int total = 0;
        for (int width : widths)
            total += width;
        if (c.available >= 160) {
            EXPECT_LE(total, c.available);
        }
    }
}

TEST(ColumnFitPlannerTest, TextLongerThanTheBaseWidthWidensItsColumn)
{
    const QVector<ColumnFitPlanner::Column> columns = {{60, 90, 0}, {70, 40, 1}};
    EXPECT_EQ(ColumnFitPlanner::widths(columns, 300), (QVector<int>{90, 70}));
    EXPECT_EQ(ColumnFitPlanner::widths(columns, 120), (QVector<int>{90, 0}));
}

// A state with its reason: the reason takes room before any column's
// padding, and the narrower view cuts it before it leaves out any column.
TEST(ColumnFitPlannerTest, RoomLeftOverGoesToWhatATextWants)
{
    // time, state (needs 40, wants 200), account.
    const QVector<ColumnFitPlanner::Column> columns = {{100, 60, 2}, {100, 40, 1, 200}, {120, 60, 3}};
    struct Case
    {
        int available;
        QVector<int> widths;
    };
    // 400: each column its need, the reason whole, the rest shared out by
    // what the others gave up of their base; 320: the reason whole and no
    // more; 170: the reason cut; 110: the account left out for the time's
    // need, not for the reason.
    const Case cases[] = {{500, {100, 200, 120}}, {400, {92, 200, 108}}, {320, {60, 200, 60}},
                          {170, {60, 50, 60}},    {110, {60, 50, 0}}};
    for (const Case &c : cases)
        EXPECT_EQ(ColumnFitPlanner::widths(columns, c.available), c.widths) << c.available;
}

// A reason that may leave out the columns of rank 3 and above: whole where
// leaving out the hedge flag (rank 4) makes room, cut where it would cost
// the time (rank 2) as well.
TEST(ColumnFitPlannerTest, AWantedTextLeavesOutOnlyTheColumnsItOutranks)
{
    // time, state (needs 40, wants 200), hedge flag.
    const QVector<ColumnFitPlanner::Column> columns = {{100, 60, 2}, {100, 40, 1, 200, 3}, {90, 50, 4}};
    struct Case
    {
        int available;
        QVector<int> widths;
    };
    const Case cases[] = {{390, {100, 200, 90}}, {300, {100, 200, 0}}, {260, {60, 200, 0}}, {200, {60, 90, 50}}};
    for (const Case &c : cases)
        EXPECT_EQ(ColumnFitPlanner::widths(columns, c.available), c.widths) << c.available;
}

} // namespace
