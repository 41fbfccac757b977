#include "model/OrderVolumeRule.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderVolumeRuleTest, RatioVolumesTruncateWithTheAllowance)
{
    const struct
    {
        int volume;
        double ratio;
        bool ordering;
        int expected;
    } cases[] = {
        {3, 0.5, true, 1},
        {3, 0.2, true, 0},
        {3, 2, true, 6},
        {5, 1.5, true, 7},
        {3, 0.5, false, 3},
        // Products a hair below their whole number in binary keep their lot.
        {100, 0.29, true, 29},
        {10, 0.7, true, 7},
        {100, 0.57, true, 57},
        {100000, 0.29, true, 29000},
        {100, 0.29, false, 100},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(OrderVolumeRule::accountVolume(c.volume, c.ratio, c.ordering), c.expected)
            << c.volume << " x " << c.ratio;
    }
    EXPECT_EQ(OrderVolumeRule::ratioVolume(100, 0.29), 29);
    EXPECT_EQ(OrderVolumeRule::ratioVolume(2, 0.4), 0);
}

TEST(OrderVolumeRuleTest, MaximumOfZeroLimitsNothing)
{
    EXPECT_FALSE(OrderVolumeRule::exceedsMaximum(1000, 0));
    EXPECT_FALSE(OrderVolumeRule::exceedsMaximum(500, 500));
    EXPECT_TRUE(OrderVolumeRule::exceedsMaximum(501, 500));
}

} // namespace
