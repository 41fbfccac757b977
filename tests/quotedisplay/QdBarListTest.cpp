/*
 * Checks QdBarList, a time-ordered list of price bars: lookup by time, insertion and replacement,
 * price extremes, averages and copying. Tests of lookup and updates mostly start from
 * gappedBars(), whose hole between 9:02 and 9:05 tells "inside a bar" from "between bars"; tests
 * of averages use closes(), where index and minute coincide. Updates are judged through
 * closesOf(), which recognises a bar by its close alone, so a new bar gets a close such as 99 that
 * the fixture lacks. Each test builds its own lists, so no state passes from one to the next.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdBarList.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace QuoteDisplay;

namespace {

// The offset counts from 9:00 and may be negative: minute(-1) is 8:59 and minute(7) is 9:07, the
// end of the last gapped bar.
QDateTime minute(int m)
{
    return bj(2026, 12, 11, 9, 0).addSecs(60 * m);
}

// Minute bars 9:00-9:01, 9:01-9:02, then a gap, 9:05-9:06, 9:06-9:07, with
// closes 10, 11, 12, 13.
QdBarList gappedBars()
{
    // Index and minute part ways after the gap: index 2 starts at minute 5 and index 3 at minute
    // 6.
    QdBarList list;
    list.AddBar(chartBar(minute(0), minute(1), 10));
    list.AddBar(chartBar(minute(1), minute(2), 11));
    list.AddBar(chartBar(minute(5), minute(6), 12));
    list.AddBar(chartBar(minute(6), minute(7), 13));
    return list;
}

// Bar i runs from minute i to minute i + 1, so neighbours touch and the position of a value in the
// argument is its bar index.
QdBarList closes(std::initializer_list<double> values)
{
    QdBarList list;
    int m = 0;
    for (double close : values) {
        list.AddBar(chartBar(minute(m), minute(m + 1), close));
        ++m;
    }
    return list;
}

// Keeps the list's order, so one comparison with an expected vector covers the count, the order
// and which bar was replaced. It says nothing about the bars' times.
std::vector<double> closesOf(const QdBarList &list)
{
    std::vector<double> result;
    for (const QdBarType &bar : list)
        result.push_back(bar.close);
    return result;
}

// A bar holds its start but not its end: 9:01 belongs to bar 1, and 9:02 to none because the next
// bar starts at 9:05. One millisecond before 9:06 is still bar 2.
TEST(QdBarListTest, GetBarFindsTheBarContainingATime)
{
    QdBarList list = gappedBars();
    struct Case
    {
        QDateTime time;
        int expected; // index, -1 for none
    } cases[] = {
        {minute(0), 0},
        {minute(0).addSecs(59), 0},
        {minute(1), 1},               // end of bar 0 is the start of bar 1
        {minute(2), -1},              // end of bar 1, nothing starts there
        {minute(3), -1},              // in the gap
        {minute(5), 2},
        {minute(6).addMSecs(-1), 2},
        {minute(7), -1},              // end of the last bar
        {minute(-1), -1},             // before the first bar
        {QDateTime(), -1},
    };
    for (const Case &c : cases) {
        // The result is a pointer into the list, so the test compares it with the element's
        // address; an equal copy would not pass.
        QdBarType *bar = list.getBar(c.time);
        if (c.expected < 0)
            EXPECT_EQ(bar, nullptr) << c.time.toString(Qt::ISODateWithMs).toStdString();
        else
            EXPECT_EQ(bar, &list[c.expected]) << c.time.toString(Qt::ISODateWithMs).toStdString();
    }
    EXPECT_EQ(QdBarList().getBar(minute(0)), nullptr);
}

// Unlike getBar, this lookup gives an index for a time outside the bars too. The time picks a bar
// first, then the offset is added and the sum is clamped to 0..3: minute 30 picks 3, so offset -2
// gives 1 and offset 5 gives 8, cut to 3. Only an empty list answers -1.
TEST(QdBarListTest, GetIndexClampsAndKeepsTheBarBeforeAGap)
{
    QdBarList list = gappedBars();
    struct Case
    {
        QDateTime time;
        int offset;
        int expected;
    } cases[] = {
        {minute(-10), 0, 0},  // before the first bar
        {minute(0), 0, 0},
        {minute(0), -3, 0},   // clamped below
        {minute(3), 0, 1},    // gap: the bar before it
        {minute(3), 1, 2},
        {minute(2), 0, 1},    // a bar's end counts as inside
        {minute(6), 0, 3},
        {minute(7), 0, 3},    // end of the last bar
        {minute(30), 0, 3},   // after the last bar
        {minute(30), 5, 3},   // clamped above
        {minute(30), -2, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.getIndex(c.time, c.offset), c.expected) << c.time.toString().toStdString() << " " << c.offset;
    // Where one bar ends and the next starts, either one is an answer.
    const int atBoundary = list.getIndex(minute(1), 0);
    EXPECT_TRUE(atBoundary == 0 || atBoundary == 1);
    EXPECT_EQ(QdBarList().getIndex(minute(0), 0), -1);
}

// The range runs from the first bar's start to the last bar's end and ignores the gap. An empty
// list gives null times, which a caller has to test for before using them.
TEST(QdBarListTest, MinAndMaxTimesAreTheOuterBarEdges)
{
    QdBarList list = gappedBars();
    EXPECT_EQ(list.getMinTime(), minute(0));
    EXPECT_EQ(list.getMaxTime(), minute(7));
    EXPECT_TRUE(QdBarList().getMinTime().isNull());
    EXPECT_TRUE(QdBarList().getMaxTime().isNull());
}

// With four bars, 4 is the first index past the end. A negative index raises as well; it does not
// count from the back.
TEST(QdBarListTest, IndexOutsideTheListRaisesOutOfRange)
{
    QdBarList list = gappedBars();
    EXPECT_THROW(list[4], std::out_of_range);
    EXPECT_THROW(list.getBarType(-1), std::out_of_range);
    EXPECT_THROW(QdBarList().getFirstBar(), std::out_of_range);
    EXPECT_THROW(QdBarList().getLastBar(), std::out_of_range);
    EXPECT_EQ(list.getLastBar().close, 13);
}

// Whether periods overlap decides between replacing and inserting. Sharing an edge is no overlap,
// so 8:59-9:00 goes in front of the bar starting at 9:00. The bar 9:05:30-9:05:50 lies inside bar
// 2 and takes its place, leaving four bars.
TEST(QdBarListTest, UpdateBarReplacesInsertsOrAppends)
{
    struct Case
    {
        const char *what;
        QdBarType bar;
        std::vector<double> closes;
    } cases[] = {
        {"after the last bar's end appends", chartBar(minute(7), minute(8), 99), {10, 11, 12, 13, 99}},
        {"same period replaces", chartBar(minute(1), minute(2), 99), {10, 99, 12, 13}},
        {"same period as the last replaces", chartBar(minute(6), minute(7), 99), {10, 11, 12, 99}},
        {"into the gap inserts in order", chartBar(minute(3), minute(4), 99), {10, 11, 99, 12, 13}},
        {"before the first bar inserts at the front", chartBar(minute(-2), minute(-1), 99), {99, 10, 11, 12, 13}},
        {"touching the first bar inserts at the front", chartBar(minute(-1), minute(0), 99), {99, 10, 11, 12, 13}},
        {"partial overlap replaces the overlapped bar", chartBar(minute(5).addSecs(30), minute(6).addSecs(-10), 99),
         {10, 11, 99, 13}},
    };
    for (const Case &c : cases) {
        // UpdateBar changes the list, so each case needs a fresh one.
        QdBarList list = gappedBars();
        list.UpdateBar(c.bar);
        EXPECT_EQ(closesOf(list), c.closes) << c.what;
    }
    QdBarList empty;
    empty.UpdateBar(chartBar(minute(0), minute(1), 1));
    EXPECT_EQ(empty.getCount(), 1);
}

// UpdateBar, pinned down by the test above, serves as the reference: a batch must end in the same
// list whatever the order of its bars. The history pages, for instance, arrive as 11, 12, 13, 14,
// 15 and must end up as 15, 13, 14, 11, 12 in front of the original 10, 11, 12, 13.
TEST(QdBarListTest, UpdateBarsMatchesBarByBarUpdates)
{
    const std::vector<std::vector<QdBarType>> batches = {
        {chartBar(minute(-3), minute(-2), 1), chartBar(minute(-2), minute(-1), 2)},  // ordered run before
        {chartBar(minute(8), minute(9), 3), chartBar(minute(9), minute(10), 4)},     // ordered run after
        {chartBar(minute(1), minute(2), 5), chartBar(minute(3), minute(4), 6)},      // replace and insert
        {chartBar(minute(-2), minute(-1), 7), chartBar(minute(-3), minute(-2), 8)},  // out of order
        {chartBar(QDateTime(), minute(-2), 9), chartBar(minute(-2), minute(-1), 10)}, // a bar left out
        {},
        // pages of history, each ordered, each earlier than the one before
        {chartBar(minute(-4), minute(-3), 11), chartBar(minute(-3), minute(-2), 12),
         chartBar(minute(-8), minute(-7), 13), chartBar(minute(-7), minute(-6), 14),
         chartBar(minute(-12), minute(-11), 15)},
        // pages after the list, then one overlapping it
        {chartBar(minute(8), minute(9), 16), chartBar(minute(9), minute(10), 17),
         chartBar(minute(1), minute(2), 18), chartBar(minute(5), minute(6), 19)},
    };
    for (const auto &batch : batches) {
        QdBarList together = gappedBars();
        QdBarList oneByOne = gappedBars();
        together.UpdateBars(batch);
        for (const QdBarType &bar : batch)
            oneByOne.UpdateBar(bar);
        EXPECT_EQ(closesOf(together), closesOf(oneByOne));
    }
    QdBarList fromEmpty;
    fromEmpty.UpdateBars(batches[0]);
    EXPECT_EQ(closesOf(fromEmpty), (std::vector<double>{1, 2}));
}

// UpdateLast has three outcomes, set by where the new bar lies against the last one: starting at
// its end appends, the same period replaces, and an earlier bar raises.
TEST(QdBarListTest, UpdateLastAppendsReplacesOrRefuses)
{
    QdBarList list = gappedBars();
    list.UpdateLast(chartBar(minute(7), minute(8), 20)); // starts at the last bar's end
    EXPECT_EQ(closesOf(list), (std::vector<double>{10, 11, 12, 13, 20}));
    list.UpdateLast(chartBar(minute(7), minute(8), 21));
    EXPECT_EQ(closesOf(list), (std::vector<double>{10, 11, 12, 13, 21}));

    try {
        // The list does hold a bar for 9:05-9:06, and UpdateBar would replace it; UpdateLast must
        // raise instead and, as the check after the catch shows, leave the list as it was.
        list.UpdateLast(chartBar(minute(5), minute(6), 99));
        FAIL() << "a bar before the last one was taken";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "只能更新或插入最后一根K线");
    }
    EXPECT_EQ(closesOf(list), (std::vector<double>{10, 11, 12, 13, 21}));

    QdBarList empty;
    empty.UpdateLast(chartBar(minute(0), minute(1), 1));
    EXPECT_EQ(empty.getCount(), 1);
}

// Unusable means a null start, a null end, or an end before the start. UpdateLast does not raise
// for these as it does for an earlier bar; it logs and returns.
TEST(QdBarListTest, BarsWithoutUsableTimesAreLoggedAndLeftOut)
{
    const QdBarType refused[] = {
        chartBar(QDateTime(), minute(9), 1),
        chartBar(minute(9), QDateTime(), 1),
        chartBar(minute(9), minute(8), 1),
    };
    for (const QdBarType &bar : refused) {
        QdBarList list = gappedBars();
        LogCapture log;
        list.UpdateBar(bar);
        list.UpdateLast(bar);
        EXPECT_EQ(closesOf(list), (std::vector<double>{10, 11, 12, 13}));
        // One message from UpdateBar and one from UpdateLast.
        EXPECT_EQ(log.count("K线时间无效，已忽略"), 2);
    }
}

// Clear cuts a large buffer down to 256 slots but leaves a smaller one alone, so a list that is
// refilled often does not have to grow again.
TEST(QdBarListTest, ClearKeepsAtMost256Slots)
{
    QdBarList big;
    for (int i = 0; i < 10000; ++i)
        big.UpdateBar(chartBar(minute(i), minute(i + 1)));
    big.Clear();
    EXPECT_EQ(big.getCount(), 0);
    EXPECT_EQ(big.getCapacity(), 256u);

    QdBarList small;
    for (int i = 0; i < 100; ++i)
        small.AddBar(chartBar(minute(i), minute(i + 1)));
    const size_t capacity = small.getCapacity();
    small.Clear();
    EXPECT_EQ(small.getCapacity(), capacity);
}

// Both ends of the range are included: bars 0..1 give the high of 30 set on bar 1, while the low
// of 2 on bar 2 stays outside and the minimum is 10. An end of -1 stands for the last bar. A
// reversed range or an empty list returns false.
TEST(QdBarListTest, MaxMinPriceOverARange)
{
    QdBarList list = gappedBars();
    list[1].high = 30;
    list[2].low = 2;
    double max = 0;
    double min = 0;
    ASSERT_TRUE(list.getMaxMinPrice(0, 1, max, min));
    EXPECT_EQ(max, 30);
    EXPECT_EQ(min, 10);
    ASSERT_TRUE(list.getMaxMinPrice(-5, -1, max, min)); // whole list
    EXPECT_EQ(min, 2);
    EXPECT_FALSE(list.getMaxMinPrice(3, 2, max, min));
    EXPECT_FALSE(QdBarList().getMaxMinPrice(0, -1, max, min));
}

// The window for index i is i - n + 1 to i and must start at bar 1 or later, so the result is NaN
// while i < n. Bar 0 closes at 100 so that letting it in would shift an average visibly. Index 5
// with n = 3 averages 3, 4 and 5.
TEST(QdBarListTest, MovingAveragesNeverIncludeBarZero)
{
    const QdBarList list = closes({100, 1, 2, 3, 4, 5});
    EXPECT_TRUE(std::isnan(list.getCloseMA(2, 3)));  // n - 1
    EXPECT_DOUBLE_EQ(list.getCloseMA(3, 3), 2.0);    // bars 1..3
    EXPECT_DOUBLE_EQ(list.getCloseMA(5, 3), 4.0);
    EXPECT_TRUE(std::isnan(list.getCloseMA(0, 1)));
    for (int i = 1; i < list.getCount(); ++i)
        EXPECT_DOUBLE_EQ(list.getCloseMA(i, 1), list[i].close);
    EXPECT_TRUE(std::isnan(list.getCloseMA(6, 1)));  // past the end
    EXPECT_TRUE(std::isnan(list.getCloseMA(3, 0)));
    EXPECT_TRUE(std::isnan(list.getCloseMA(-1, 1)));

    QdBarList opens = closes({100, 1, 2, 3});
    // Opens become 200, 2, 4, 6, so the average of bars 1..3 is 4 where the closes would give 2;
    // this shows which field is read.
    for (QdBarType &bar : opens)
        bar.open = bar.close * 2;
    EXPECT_DOUBLE_EQ(opens.getOpenMA(3, 3), 4.0);
    EXPECT_TRUE(std::isnan(opens.getOpenMA(2, 3)));
}

// The squared distances from 5 are 9, 1, 1, 1, 0, 0, 4 and 16, in sum 32. Divided by n = 8 that is
// 4, whose root is 2; dividing by n - 1 would give about 2.14. As with the averages, a window
// reaching bar 0 gives NaN.
TEST(QdBarListTest, StandardDeviationIsAroundTheGivenMean)
{
    const QdBarList list = closes({100, 2, 4, 4, 4, 5, 5, 7, 9});
    const double mean = list.getCloseMA(8, 8);
    EXPECT_DOUBLE_EQ(mean, 5.0);
    EXPECT_DOUBLE_EQ(list.getSTD(8, 8, mean), 2.0);
    EXPECT_TRUE(std::isnan(list.getSTD(7, 8, mean)));
}

// Each step computes (previous * (n - 1) + 2 * close) / (n + 1), starting from the close of the
// window's first bar. With n = 1 the previous value drops out and the bar's own close remains.
// Unlike the moving averages, a window longer than the history is shortened, not refused, and
// index 0 yields bar 0's close.
TEST(QdBarListTest, ExponentialAverageSeedsAtTheFirstBarsClose)
{
    const QdBarList list = closes({100, 10, 20, 30});
    EXPECT_DOUBLE_EQ(list.getEXPMA(0, 12), 100.0); // not 0.0
    EXPECT_DOUBLE_EQ(list.getEXPMA(0, 1), 100.0);
    for (int i = 1; i < list.getCount(); ++i)
        EXPECT_DOUBLE_EQ(list.getEXPMA(i, 1), list[i].close);
    // Window 2..3 with n = 2: seed 20, then (20 * 1 + 2 * 30) / 3.
    EXPECT_DOUBLE_EQ(list.getEXPMA(3, 2), 80.0 / 3.0);
    // The window starts at bar 1 at the earliest.
    EXPECT_DOUBLE_EQ(list.getEXPMA(2, 12), (10.0 * 11 + 2 * 20) / 13);
    EXPECT_TRUE(std::isnan(list.getEXPMA(-1, 3)));
    EXPECT_TRUE(std::isnan(list.getEXPMA(2, 0)));
    EXPECT_TRUE(std::isnan(list.getEXPMA(10, 3)));  // no bar in the window
    EXPECT_TRUE(std::isnan(QdBarList().getEXPMA(0, 3)));
}

// The two reserved fields get distinct non-zero values, so a copy that dropped or swapped them
// would show. The bar is copied twice, into the list and then with the list.
TEST(QdBarListTest, CopiesCarryEveryField)
{
    QdBarType bar = chartBar(minute(0), minute(1), 5);
    bar.reserved1 = 7;
    bar.reserved2 = -9;
    QdBarList list;
    list.AddBar(bar);
    const QdBarList copy = list;
    EXPECT_EQ(copy.getBarType(0).reserved1, 7);
    EXPECT_EQ(copy.getBarType(0).reserved2, -9);
    EXPECT_EQ(copy.getBarType(0).startTime, minute(0));
}

} // namespace
