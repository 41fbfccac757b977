#include "model/PriceTickRule.h"

#include <gtest/gtest.h>

#include <QList>

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

TEST(PriceTickRuleTest, TickMultiples)
{
    struct Case {
        double price;
        double tick;
        int decimals;
        bool multiple;
    };
    const Case cases[] = {
        {128.01, 0.005, 3, true}, // 128009.99... truncated would refuse it
        {4.35, 0.05, 2, true},    // 434.99... likewise
        {4.37, 0.05, 2, false},
        {3.3, 0.2, 1, false},
        {3.4, 0.2, 1, true},
        {3500, 1, 0, true},
        {0, 0.2, 1, true},
        {3500, 0, 0, false},      // no tick: refused, not divided by
        {3500, -1, 0, false},
        {3500, 0.001, 2, true},   // decimals that do not write the tick are not the tick's
        {3500, 0.5, 40, true},    // more decimals than any tick: the finest
        // Numbers no price can be are never on the tick, whatever they
        // scale to.
        {1e20, 0.2, 1, false},
        {-1e20, 0.2, 1, false},
        {99999999999999999999.0, 1, 0, false},
        {1e8, 1, 0, false},
        {3500, 1e20, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " / " << c.tick);
        EXPECT_EQ(PriceTickRule::isTickMultiple(c.price, c.tick, c.decimals), c.multiple);
    }
}

TEST(PriceTickRuleTest, RoundsToTheNearestTickHalvesAwayFromZero)
{
    const struct
    {
        double price;
        double tick;
        double rounded;
    } cases[] = {
        {351, 2, 352},
        {350.1, 1, 350},
        {3970.5, 1, 3971},
        {3970.49, 1, 3970},
        // Halves in decimal that binary holds a hair below the half.
        {3386.3, 0.2, 3386.4},
        {3386.1, 0.2, 3386.2},
        {128.0125, 0.005, 128.015},
        {128.0126, 0.005, 128.015},
        {985.75, 0.5, 986},
        {478.51, 0.02, 478.52},
        {-12.5, 1, -13},
        {-3386.3, 0.2, -3386.4},
        {0.4, 1, 0},
        // A large price over a small tick: no 32-bit tick count to wrap.
        {99999999.5, 0.005, 99999999.5},
        {351, 0, 351},
        {351, -1, 351},
        // Numbers no price can be stay as they are: none becomes a small
        // price on the tick.
        {1e20, 0.2, 1e20},
        {99999999999999999999.0, 0.2, 99999999999999999999.0},
        {-1e20, 0.2, -1e20},
        {1e8, 0.005, 1e8},
        // Ticks too coarse or too fine to count in.
        {351, 1e20, 351},
        {351, 1e-300, 351},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(PriceTickRule::roundToTick(c.price, c.tick), c.rounded, 1e-9) << c.price << " / " << c.tick;
}

TEST(PriceTickRuleTest, NumbersBeyondAnyPriceAreNoPrices)
{
    const struct
    {
        double value;
        bool price;
    } cases[] = {
        {0, true},
        {479.72, true},
        {-25.5, true}, // a combination's spread
        {99999999.99, true},
        {1e8, false}, // what quotes mark an absent price with
        {-1e8, false},
        {1e20, false},
        {99999999999999999999.0, false},
        {std::numeric_limits<double>::infinity(), false},
        {-std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PriceTickRule::isPrice(c.value), c.price) << c.value;
}

// A product's tick is single precision: 0.2f is 0.2000000030, in which
// 3386.3 is 16931.4999 ticks. Handed over widened, with the decimals or
// without, it counts as the decimal it stands for; a price a hair off the
// half in binary still goes up.
TEST(PriceTickRuleTest, TicksFromSinglePrecisionRoundAsTheirDecimals)
{
    const struct
    {
        double price;
        float tick;
        int decimals;
        double rounded;
    } cases[] = {
        {3386.3, 0.2f, 1, 3386.4},      {3405.3, 0.2f, 1, 3405.4},     {479.73, 0.02f, 2, 479.74},
        {128.0025, 0.005f, 3, 128.005}, {3386.3, 0.2f, -1, 3386.4},    {3405.3, 0.2f, -1, 3405.4},
        {479.73, 0.02f, -1, 479.74},    {128.0025, 0.005f, -1, 128.005}, {3386.29, 0.2f, -1, 3386.2},
        {102.5125, 0.005f, 3, 102.515}, {3990.5, 1.0f, 0, 3991},        {985.25, 0.5f, 1, 985.5},
        // Decimals that do not write the tick do not cut it.
        {479.73, 0.02f, 0, 479.74},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " / " << c.tick << " in " << c.decimals);
        EXPECT_EQ(PriceTickRule::roundToTick(c.price, double(c.tick), c.decimals), c.rounded);
        // The same tick in double precision gives the same price.
        EXPECT_EQ(PriceTickRule::roundToTick(c.price, PriceTickRule::exactTick(double(c.tick), c.decimals)),
                  c.rounded);
    }
}

TEST(PriceTickRuleTest, TheTickAsTheDecimalItStandsFor)
{
    const struct
    {
        double tick;
        int decimals;
        double exact;
    } cases[] = {
        {double(0.2f), 1, 0.2},
        {double(0.2f), -1, 0.2},
        {double(0.005f), 3, 0.005},
        {double(0.02f), -1, 0.02},
        // A tick of double precision stays as it is.
        {0.2, -1, 0.2},
        {0.02, 0, 0.02},
        {0.5, 1, 0.5},
        {1, 0, 1},
        // No tick: as it is.
        {0, 2, 0},
        {-1, 0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PriceTickRule::exactTick(c.tick, c.decimals), c.exact) << c.tick << " in " << c.decimals;
}

// A strategy cuts the price it forms toward zero to whole ticks: a price on
// the tick stays, one a hair below a tick in binary counts as that tick, any
// other goes down to the tick below it (1e-5 below 3502 is not 3502).
TEST(PriceTickRuleTest, CutsTowardZero)
{
    const struct
    {
        double price;
        double tick;
        double cut;
    } cases[] = {
        {3501.7, 1, 3501},        {3501.99999, 1, 3501},   {12.34, 0.2, 12.2},       {-3.7, 1, -3},
        {3390.3, double(0.2f), 3390.2}, {3390.2, double(0.2f), 3390.2}, {128.0049, 0.005, 128.0},
        {3386.2 + 0.2, 0.2, 3386.4}, {0.1 + 0.2, 0.1, 0.3},
        {1e20, 0.2, 1e20},        {351, 0, 351},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PriceTickRule::cutToTick(c.price, c.tick), c.cut) << c.price << " / " << c.tick;
}

namespace {

// A tick and prices of its scale: on the tick, to round (down, at the half,
// up) and to cut, each with what it gives.
struct TickScale
{
    double tick;
    int decimals;
    QList<double> onTick;
    QList<std::pair<double, double>> rounded;
    QList<std::pair<double, double>> cut;
};

const QList<TickScale> &tickScales()
{
    static const QList<TickScale> scales = {
        {1, 0, {1, 3500, 99999999}, {{3500.4, 3500}, {3500.5, 3501}, {3500.6, 3501}}, {{3500.9, 3500}, {3500.1, 3500}}},
        {0.2, 1, {0.2, 3386.4, 12345.6}, {{3386.29, 3386.2}, {3386.3, 3386.4}, {3386.31, 3386.4}},
         {{3386.39, 3386.2}, {3386.21, 3386.2}}},
        {0.02, 2, {0.02, 479.72, 4321.98}, {{479.729, 479.72}, {479.73, 479.74}, {479.731, 479.74}},
         {{479.739, 479.72}, {479.721, 479.72}}},
        {0.005, 3, {0.005, 102.205, 128.01}, {{102.2074, 102.205}, {102.2075, 102.21}, {102.2076, 102.21}},
         {{102.2099, 102.205}, {102.2051, 102.205}}},
        {1e-5, 5, {1e-5, 1.0, 0.00123, 12.34567}, {{1.000004, 1.0}, {1.000005, 1.00001}, {1.000006, 1.00001}},
         {{1.0000099, 1.0}, {1.0000001, 1.0}}},
        {5e-7, 7, {5e-7, 1.0, 0.0000125, 3.1234565}, {{1.0000002, 1.0}, {1.00000025, 1.0000005}, {1.0000003, 1.0000005}},
         {{1.00000049, 1.0}, {1.00000001, 1.0}}},
        {1e-8, 8, {1e-8, 1.0, 0.12345678, 123.45678901}, {{1.000000004, 1.0}, {1.000000005, 1.00000001}, {1.000000006, 1.00000001}},
         {{1.000000019, 1.00000001}, {1.000000011, 1.00000001}}},
    };
    return scales;
}

} // namespace

// Round, cut and the tick test on every scale of tick the reference data
// holds, from 1 to 1e-8, with the tick as a double and as the single
// precision a product carries: a price on the tick never moves (1.0 on a
// tick of 1e-6 stayed 1.00001 when a cut added a fixed 1e-5), halves go up,
// a cut goes down to the tick.
TEST(PriceTickRuleTest, EveryTickScaleRoundsCutsAndKeepsPricesOnTheTick)
{
    for (const TickScale &scale : tickScales()) {
        for (const double tick : {scale.tick, double(float(scale.tick))}) {
            for (const int decimals : {scale.decimals, -1}) {
                SCOPED_TRACE(testing::Message() << "tick " << tick << " in " << decimals);
                for (const double price : scale.onTick) {
                    EXPECT_EQ(PriceTickRule::roundToTick(price, tick, decimals), price) << price;
                    EXPECT_EQ(PriceTickRule::cutToTick(price, tick, decimals), price) << price;
                    EXPECT_TRUE(PriceTickRule::isTickMultiple(price, tick, decimals)) << price;
                    EXPECT_EQ(PriceTickRule::cutToTick(-price, tick, decimals), -price) << price;
                }
                for (const auto &pair : scale.rounded) {
                    EXPECT_EQ(PriceTickRule::roundToTick(pair.first, tick, decimals), pair.second) << pair.first;
                    EXPECT_EQ(PriceTickRule::isTickMultiple(pair.first, tick, decimals), pair.first == pair.second)
                        << pair.first;
                }
                for (const auto &pair : scale.cut) {
                    EXPECT_EQ(PriceTickRule::cutToTick(pair.first, tick, decimals), pair.second) << pair.first;
                    EXPECT_FALSE(PriceTickRule::isTickMultiple(pair.first, tick, decimals)) << pair.first;
                }
            }
        }
    }
}

// Prices a strategy forms in binary, a base on the tick and so many ticks
// beside it, land a hair off the grid; each is the decimal it stands for
// under round and cut alike, and on the tick.
TEST(PriceTickRuleTest, PricesFormedOfTicksStayOnTheirTick)
{
    for (const TickScale &scale : tickScales()) {
        const double unit = std::pow(10.0, -scale.decimals);
        const auto tickUnits = static_cast<long long>(std::llround(scale.tick / unit));
        for (const double base : scale.onTick) {
            const auto baseUnits = static_cast<long long>(std::llround(base / unit));
            for (int k = -20; k <= 20; ++k) {
                const double formed = base + k * scale.tick;
                if (formed < 0 || !PriceTickRule::isPrice(formed))
                    continue;
                const double decimal = double(baseUnits + k * tickUnits) / std::pow(10.0, scale.decimals);
                SCOPED_TRACE(testing::Message() << base << " + " << k << " x " << scale.tick);
                EXPECT_EQ(PriceTickRule::cutToTick(formed, scale.tick, scale.decimals), decimal);
                EXPECT_EQ(PriceTickRule::roundToTick(formed, scale.tick, scale.decimals), decimal);
                EXPECT_TRUE(PriceTickRule::isTickMultiple(formed, scale.tick, scale.decimals));
            }
        }
    }
}

// Whole ticks between two prices, cut toward zero, counted on the decimals
// the quotes' single-precision prices stand for: a one-tick rise is one tick
// on every tick, never the 0.9997 of one that the floats' difference is.
TEST(PriceTickRuleTest, TicksBetweenCountsOnTheDecimals)
{
    struct Case {
        double from;
        double to;
        double tick;
        std::optional<long long> ticks;
    };
    const Case cases[] = {
        {3386.2f, 3386.4f, 0.2, 1},        {3386.2, 3386.4, 0.2f, 1},          {3386.4f, 3386.2f, 0.2, -1},
        {102.435f, 102.44f, 0.005, 1},     {1.08280f, 1.08285f, 0.00005, 1},   {1.08283f, 1.08293f, 1e-5, 10},
        {0.00123456f, 0.00123466f, 1e-8, 10}, {100, 101.2f, 0.5, 2},          {100, 100.4f, 0.5, 0},
        {101, 100.1f, 0.5, -1},            {3386, 3386, 1, 0},                 {3386, 3396, 0, std::nullopt},
        {3386, 1e8, 1, std::nullopt},      {std::nan(""), 3386, 1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceTickRule::ticksBetween(c.from, c.to, c.tick), c.ticks) << c.from << " -> " << c.to;
}

// The ticks a distance covers: a part of a tick is a whole one, but not a
// hair of binary noise above a whole number.
TEST(PriceTickRuleTest, TicksCoveringRoundsPartsUp)
{
    struct Case {
        double distance;
        double tick;
        std::optional<long long> ticks;
    };
    const Case cases[] = {
        {50, 1, 50},           {50.1, 1, 51},    {1.1, 0.1, 11},      {11.0 / 10.0, 0.1, 11}, {7.01, 0.5, 15},
        {0.00015, 0.00005, 3}, {0, 0.2, 0},      {3e-8, 1e-8, 3},     {5, 0, std::nullopt},   {-1, 1, std::nullopt},
        {1e20, 1, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceTickRule::ticksCovering(c.distance, c.tick), c.ticks) << c.distance << " / " << c.tick;
}

// A price moved by whole ticks reads as its decimal; off the tick it stays
// as far off.
TEST(PriceTickRuleTest, MovedByTicksIsTheDecimal)
{
    struct Case {
        double price;
        long long ticks;
        double tick;
        double moved;
    };
    const Case cases[] = {
        {3386.2, 1, 0.2, 3386.4},       {3386.2f, 1, 0.2f, 3386.4},   {3386.2, -20, 0.2, 3382.2},
        {102.435, 3, 0.005, 102.45},    {1.08285, -1, 0.00005, 1.0828}, {0.00123456, 10, 1e-8, 0.00123466},
        {4000.37, -5, 1, 3995.37},      {350.5, -3, 0.5, 349},        {3386.2, 5, 0, 3386.2},
        {1e8, 1, 1, 1e8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceTickRule::movedByTicks(c.price, c.ticks, c.tick), c.moved) << c.price << " + " << c.ticks;
}

// Prices within a thousandth of a tick are at each other, on every tick; a
// tick apart they never are.
TEST(PriceTickRuleTest, CompareWithinAPartOfTheTick)
{
    struct Case {
        double price;
        double other;
        double tick;
        int side;
    };
    const Case cases[] = {
        {3400, 3400.00005, 1, 0},     {3400, 3399.99995, 1, 0},     {3399, 3400, 1, -1},
        {3386.4f, 3386.4, 0.2, 0},    {1.0828f, 1.08285, 0.00005, -1}, {1.08285f, 1.08285, 0.00005, 0},
        {1.08284f, 1.08283, 1e-5, 1}, {0.00123457f, 0.00123456, 1e-8, 1}, {3400, 3400.00005, 0, -1},
        {3400.5f, 3400.5, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceTickRule::compare(c.price, c.other, c.tick), c.side) << c.price << " ? " << c.other;
}
