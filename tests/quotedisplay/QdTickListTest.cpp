/*
 * Checks the tick list's running ranges, its lookups by time, its price scan and what clearing
 * leaves behind. Ticks are placed by second offsets from one fixed start, so expected indexes and
 * times can be read off the offsets. The lookups differ past the ends: getTick gives an empty tick
 * there, while getIndex stays on the nearest end. Likewise the running price range takes in
 * averages, but getMaxMinPrice does not.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdTickList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace QuoteDisplay;

namespace {

QDateTime second(int s)
{
    return bj(2026, 12, 11, 21, 0).addSecs(s);
}

// A NaN average, the default, is replaced by the price, so it does not widen the price range. A
// tick with a NaN price needs an average of its own, or both end up NaN.
QdTickType tick(int s, double price, int64_t volume, int64_t openInterest = 1000, double average = NAN)
{
    QdTickType t;
    t.time = second(s);
    t.price = price;
    t.averagePrice = std::isnan(average) ? price : average;
    t.volume = volume;
    t.openInterest = openInterest;
    return t;
}

TEST(QdTickListTest, StartsWithEmptyRanges)
{
    const QdTickList list;
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_EQ(list.maxPrice, std::numeric_limits<double>::min());
    EXPECT_EQ(list.minPrice, std::numeric_limits<double>::max());
    EXPECT_EQ(list.maxVolumeDelta, 0);
    EXPECT_EQ(list.minVolumeDelta, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(list.maxOpenInterest, 0);
    EXPECT_EQ(list.minOpenInterest, std::numeric_limits<int64_t>::max());
}

TEST(QdTickListTest, RunningRangesFollowTheTicks)
{
    QdTickList list;
    list.AddTick(tick(0, 100, 50, 900, 99));   // first tick: delta 0
    list.AddTick(tick(1, 102, 80, 950));       // delta 30
    list.AddTick(tick(2, 101, 60, 940));       // volume falls back: delta 0
    list.AddTick(tick(3, NAN, 70, 930, 103));  // NaN price: only the average counts
    EXPECT_EQ(list.getCount(), 4u);
    // 103 is the average of the tick without a price and 99 the average of the first tick; the
    // prices alone span 100 to 102.
    EXPECT_EQ(list.maxPrice, 103);
    EXPECT_EQ(list.minPrice, 99);
    EXPECT_EQ(list.maxVolumeDelta, 30);
    EXPECT_EQ(list.minVolumeDelta, 0);
    EXPECT_EQ(list.maxOpenInterest, 950);
    EXPECT_EQ(list.minOpenInterest, 900);

    list.Clear();
    EXPECT_EQ(list.getCount(), 0u);
    EXPECT_EQ(list.maxPrice, 103); // ranges stay
}

TEST(QdTickListTest, GetTickFindsTheTickAtOrBeforeATime)
{
    QdTickList list;
    for (int s : {0, 2, 4, 6})
        list.AddTick(tick(s, 100 + s, s));
    struct Case
    {
        QDateTime time;
        double price; // NaN: the empty tick
    } cases[] = {
        {second(0), 100}, {second(1), 100}, {second(4), 104}, {second(5), 104},
        {second(6), 106}, {second(7), NAN}, {second(-1), NAN}, {QDateTime(), NAN},
    };
    for (const Case &c : cases) {
        const QdTickType &found = list.getTick(c.time);
        // NaN does not compare equal to itself, so the empty tick is checked with isnan instead of
        // EXPECT_EQ.
        if (std::isnan(c.price)) {
            EXPECT_TRUE(found.time.isNull());
            EXPECT_TRUE(std::isnan(found.price));
            EXPECT_TRUE(std::isnan(found.averagePrice));
            EXPECT_EQ(found.volume, 0);
        } else {
            EXPECT_EQ(found.price, c.price);
        }
    }
    EXPECT_TRUE(QdTickList().getTick(second(0)).time.isNull());
}

TEST(QdTickListTest, GetIndexClampsTheOffset)
{
    QdTickList list;
    for (int s : {0, 2, 4, 6})
        list.AddTick(tick(s, 100, s));
    EXPECT_EQ(list.getIndex(second(-5), 0), 0);
    EXPECT_EQ(list.getIndex(second(3), 0), 1);
    // Second 4 is index 2, so offset 1 gives 3; offset 7 would give 9 but stops at the last index.
    EXPECT_EQ(list.getIndex(second(4), 1), 3);
    EXPECT_EQ(list.getIndex(second(4), 7), 3);
    EXPECT_EQ(list.getIndex(second(40), 0), 3);
    EXPECT_EQ(list.getIndex(second(40), -9), 0);
    // With no ticks there is no index to clamp to, hence -1.
    EXPECT_EQ(QdTickList().getIndex(second(0), 0), -1);
    EXPECT_EQ(list.getMinTime(), second(0));
    EXPECT_EQ(list.getMaxTime(), second(6));
}

TEST(QdTickListTest, MaxMinPriceUsesPricesOnly)
{
    QdTickList list;
    list.AddTick(tick(0, 100, 0, 1, 150));
    list.AddTick(tick(1, 105, 0, 1, 50));
    double max = 0;
    double min = 0;
    // The end index -1 takes in the last tick here: 105 is the second tick's price.
    ASSERT_TRUE(list.getMaxMinPrice(0, -1, max, min));
    EXPECT_EQ(max, 105);
    EXPECT_EQ(min, 100);
    EXPECT_FALSE(QdTickList().getMaxMinPrice(0, -1, max, min));
}

TEST(QdTickListTest, ClearKeepsAtMost256Slots)
{
    QdTickList list;
    for (int i = 0; i < 5000; ++i)
        list.AddTick(tick(i, 100, i));
    list.Clear();
    EXPECT_EQ(list.getCapacity(), 256u);
    QdTickList small;
    small.setCapacity(100);
    small.Clear();
    // Clearing lowers a large capacity to 256 but does not raise a smaller one to it.
    EXPECT_EQ(small.getCapacity(), 100u);
}

} // namespace
