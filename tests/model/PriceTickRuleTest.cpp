#include "localCondOrder/PriceTickRule.h"

#include <gtest/gtest.h>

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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " / " << c.tick);
        EXPECT_EQ(PriceTickRule::isTickMultiple(c.price, c.tick, c.decimals), c.multiple);
    }
}

TEST(PriceTickRuleTest, RoundsToTheNearestTick)
{
    EXPECT_DOUBLE_EQ(PriceTickRule::roundToTick(351, 2), 352);
    EXPECT_DOUBLE_EQ(PriceTickRule::roundToTick(350.1, 1), 350);
    EXPECT_NEAR(PriceTickRule::roundToTick(128.0126, 0.005), 128.015, 1e-9);
    // A large price over a small tick: no 32-bit tick count to wrap.
    EXPECT_NEAR(PriceTickRule::roundToTick(1e8, 0.005), 1e8, 1e-6);
    EXPECT_DOUBLE_EQ(PriceTickRule::roundToTick(351, 0), 351);
}
