#include "model/PriceTickRule.h"

#include <gtest/gtest.h>

#include <limits>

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
        {3500, 0.001, 2, false},  // the tick scales to 0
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

// A strategy cuts the price it forms toward zero to whole ticks; a price
// less than 1e-5 below a tick stays on that tick.
TEST(PriceTickRuleTest, CutsTowardZero)
{
    const struct
    {
        double price;
        double tick;
        double cut;
    } cases[] = {
        {3501.7, 1, 3501},        {3501.99999, 1, 3502},   {12.34, 0.2, 12.2},       {-3.7, 1, -3},
        {3390.3, double(0.2f), 3390.2}, {3390.2, double(0.2f), 3390.2}, {128.0049, 0.005, 128.0},
        {1e20, 0.2, 1e20},        {351, 0, 351},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PriceTickRule::cutToTick(c.price, c.tick), c.cut) << c.price << " / " << c.tick;
}
