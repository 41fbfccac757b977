#include "StrategyBrokerFixture.h"

// A timed strategy: fills that race the strategy's own cancels are counted,
// and the account never trades more than the strategy's total.
using StrategyOverExecutionTest = StrategyBrokerFixture;

TEST_F(StrategyOverExecutionTest, FillAfterTheCancelWasSentCountsAndNothingIsReSentBeforeTheOrderEnds)
{
    // The cancel goes out but the broker never answers it.
    ASSERT_TRUE(front.control("silence ReqOrderAction on").startsWith("OK"));
    startSplitTime(10);
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderAction").size() == 1; }, 15000));

    // The resting order now trades 3 lots at a time, every fill after the
    // cancel went out: each counts, and the order it meant to replace still
    // works, so nothing is sent in its place.
    ASSERT_TRUE(front.control("set-price rb2405 3800").startsWith("OK"));
    EXPECT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Finished; }, 15000));
    EXPECT_EQ(strategy().tradedVolume, 10);
    EXPECT_EQ(front.received("ReqOrderInsert").size(), 1);
    EXPECT_EQ(brokerTraded(), 10);
}

TEST_F(StrategyOverExecutionTest, ChasedSlicesWithRacingFillsNeverTradeMoreThanTheTotal)
{
    startSplitTime(30);
    // Out of the market, the slice is cancelled and sent again each second.
    ASSERT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() >= 2; }, 15000));
    // Now the front matches resting orders every 200 ms, one lot at a time:
    // the remainders keep trading while the strategy cancels them.
    ASSERT_TRUE(front.control("fill-limit 1").startsWith("OK"));
    ASSERT_TRUE(front.control("set-price rb2405 3800").startsWith("OK"));
    EXPECT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Finished; }, 40000));
    EXPECT_EQ(strategy().tradedVolume, 30);
    EXPECT_EQ(brokerTraded(), 30);
    // Chased while it traded: each re-send covered only what was left.
    EXPECT_GE(front.received("ReqOrderInsert").size(), 3);
    int working = 0;
    const std::optional<TraderData> account = traderData->findTraderDataByID("1");
    for (const LOCOrderModel &order : account->orders)
        working += order.status == LOCTradeOrderStatusType_NoTrade || order.status == LOCTradeOrderStatusType_PartTraded;
    EXPECT_EQ(working, 0);
}
