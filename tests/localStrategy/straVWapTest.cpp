#include "StrategyTestContext.h"

#include "localStrategy/straVWap.h"

#include <gtest/gtest.h>

namespace {
using VWap = StrategyHarness<straVWap>;
}

TEST(straVWapTest, RefusesALotSizeOfZero)
{
    const struct
    {
        QString param;
        int total;
        bool accepted;
    } cases[] = {
        {"100;2;5;1;3", 10, true}, {"0;2;5;1;3", 10, true}, {"100;0;5;1;3", 10, false},
        {"100;2;5;1;3", 0, false}, {"100;2;5;1", 10, false},
    };
    for (const auto &c : cases) {
        VWap h(QStringLiteral("VWAP"), c.param, c.total);
        EXPECT_EQ(h.strategy.parseParam(), c.accepted) << c.param.toStdString();
    }
}

TEST(straVWapTest, BaselineThenOneSlicePerStepOfMarketVolume)
{
    VWap h(QStringLiteral("VWAP"), QStringLiteral("100;2;5;1;3"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.setQuote(3500, 3501, 3499, 1000);
    h.strategy.step();
    EXPECT_TRUE(h.requests.isEmpty()) << "the first step only records the baseline";
    h.setQuote(3500, 3501, 3499, 1099);
    h.strategy.step();
    EXPECT_TRUE(h.requests.isEmpty());
    // A jump of three steps releases one slice per step.
    h.setQuote(3500, 3501, 3499, 1300);
    h.strategy.step();
    h.strategy.step();
    h.strategy.step();
    h.strategy.step();
    ASSERT_EQ(h.requests.size(), 3);
    EXPECT_EQ(h.requests[0].volume, 2);
    EXPECT_EQ(h.requests[0].price, 3501);
}

// The market counts a new trading day's volume from nothing: a count below
// the baseline is the new day's, and the steps are measured from it, not
// from yesterday's total, which the new day would take hours to pass.
TEST(straVWapTest, ANewDaysVolumeCountsFromItsStart)
{
    VWap h(QStringLiteral("VWAP"), QStringLiteral("100;2;5;1;3"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    const auto stepAt = [&h](int volume) {
        h.setQuote(3500, 3501, 3499, volume);
        h.strategy.step();
        return h.requests.size();
    };
    EXPECT_EQ(stepAt(150000), 0);
    EXPECT_EQ(stepAt(150100), 1);
    // The new day.
    EXPECT_EQ(stepAt(40), 1);
    EXPECT_EQ(stepAt(139), 1);
    EXPECT_EQ(stepAt(140), 2);
    // A day without a count yet (0) is recorded again at the next step.
    EXPECT_EQ(stepAt(0), 2);
    EXPECT_EQ(stepAt(100), 2);
    EXPECT_EQ(stepAt(200), 3);
}

TEST(straVWapTest, ChasesAfterTheDelayAtTheCounterPricePlusTicks)
{
    VWap h(QStringLiteral("VWAP"), QStringLiteral("0;10;5;2;1"), 10, LOCTradeDirectionType_Sell);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    h.strategy.step();
    ASSERT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.requests[0].price, 3499);
    h.list(h.requests[0]);
    h.clock = h.clock.addSecs(4);
    h.strategy.step();
    EXPECT_TRUE(h.context.cancels.empty());
    h.clock = h.clock.addSecs(1);
    h.strategy.step();
    ASSERT_EQ(h.context.cancels.size(), 1u);
    h.context.answerCancel(0);
    h.fill(h.requests[0].orderNo, 3);
    h.confirmCancel(h.requests[0].orderNo);
    ASSERT_EQ(h.requests.size(), 2);
    EXPECT_EQ(h.requests[1].volume, 7);
    EXPECT_EQ(h.requests[1].price, 3497);
    h.list(h.requests[1]);
    // Limit 1 reached: the next step logs once and leaves it standing.
    h.clock = h.clock.addSecs(10);
    h.strategy.step();
    h.strategy.step();
    EXPECT_TRUE(h.context.cancels.empty());
    EXPECT_EQ(h.strategy.modelCopy().logs.filter(QStringLiteral("策略追单达到上限")).size(), 1);
}
