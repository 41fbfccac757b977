/*
 * Checks a strategy that spreads its total over a given time in slices of drawn size. parseParam()
 * fixes the schedule, a map from second to lots, and each step then counts as one second. A slice
 * first rests at the queue price and is re-sent when that price moves; when the next slice falls
 * due, its remainder becomes a standing order at the price the parameters name. Both replacements
 * go out once the cancel of the old order is confirmed.
 */
#include "StrategyTestContext.h"

#include "localStrategy/straTWap.h"

#include <gtest/gtest.h>

namespace {
using TWap = StrategyHarness<straTWap>;

// Runs steps until the strategy's second count reaches second.
void runTo(TWap &h, int &elapsed, int second)
{
    // Seconds count from 0, so reaching 1 runs second 0, and the slice of second 20 needs a target
    // of 21. The caller keeps elapsed across calls; a direct step() would leave it behind.
    while (elapsed < second) {
        h.strategy.step();
        ++elapsed;
    }
}
} // namespace

TEST(straTWapTest, RefusesParametersThatCouldSendNothing)
{
    const struct
    {
        QString param;
        int total;
        bool outer;
        bool accepted;
    } cases[] = {
        {"60;5;4;2;对", 10, false, true}, {"60;5;4;0;对", 10, false, false}, {"60;5;2;4;对", 10, false, false},
        {"60;5;4;2;对", 0, false, false}, {"60;5;4;2;涨", 10, true, false},  {"60;5;4;2;涨", 10, false, true},
        {"60;5;4;2", 10, false, false},
    };
    for (const auto &c : cases) {
        TWap h(QStringLiteral("TWAP"), c.param, c.total);
        StrategyModel model = h.strategy.modelCopy();
        model.instrument.outer = c.outer;
        // Must come before parseParam(), whose verdict on the price word 涨 depends on this flag:
        // refused when it is set, accepted when it is not.
        h.strategy.setModel(model);
        EXPECT_EQ(h.strategy.parseParam(), c.accepted) << c.param.toStdString();
    }
}

TEST(straTWapTest, ScheduleSpreadsRandomSlicesOverTheTime)
{
    TWap h(QStringLiteral("TWAP"), QStringLiteral("60;5;4;2;对"), 10);
    // Draws 2 + (d mod 3): 4, 3, 4 (cut to 3).
    h.draws = {2, 1, 2};
    ASSERT_TRUE(h.strategy.parseParam());
    // Three slices over 60 seconds lie 20 seconds apart. The last draw of 4 is cut to 3 because
    // only 10 - 4 - 3 lots remain.
    EXPECT_EQ(h.strategy.schedule(), (QMap<int, int>{{0, 4}, {20, 3}, {40, 3}}));
    EXPECT_EQ(h.strategy.modelCopy().description,
              QStringLiteral("在总时间：60 秒内，每次报单：(2 - 4)手，5 秒检查挂单价格撤单重报，下一轮后以 对手价 价格持续挂单"));

    // Four 1-lot slices do not fit into 2 seconds at whole-second spacing, so they go one per
    // second and run past the total time instead of sharing a second and losing lots.
    TWap fast(QStringLiteral("TWAP"), QStringLiteral("2;5;1;1;市"), 4);
    ASSERT_TRUE(fast.strategy.parseParam());
    EXPECT_EQ(fast.strategy.schedule(), (QMap<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
}

TEST(straTWapTest, SlicesAtQueuePriceAndEarlierRemaindersBecomeStandingOrders)
{
    TWap h(QStringLiteral("TWAP"), QStringLiteral("60;5;4;2;对"), 10);
    h.draws = {2, 1, 2};
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    int elapsed = 0;
    runTo(h, elapsed, 1);
    ASSERT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.requests[0].volume, 4);
    // The queue price, although the parameters name the counter price: that one is kept for the
    // standing order.
    EXPECT_EQ(h.requests[0].price, 3499);
    h.list(h.requests[0]);

    // Queue price moved: after the check interval the slice is re-sent there.
    h.setQuote(3502, 3503, 3501);
    runTo(h, elapsed, 7);
    ASSERT_EQ(h.context.cancels.size(), 1u);
    h.context.answerCancel(0);
    h.confirmCancel(h.requests[0].orderNo);
    ASSERT_EQ(h.requests.size(), 2);
    EXPECT_EQ(h.requests[1].price, 3501);
    EXPECT_EQ(h.requests[1].volume, 4);
    h.list(h.requests[1]);

    // Second 20: the working slice turns into a standing order at the counter
    // price, and the next slice goes out.
    runTo(h, elapsed, 21);
    ASSERT_EQ(h.context.cancels.size(), 1u);
    // The new slice does not wait for the cancel of the earlier one, whose standing order follows
    // as the fourth request.
    ASSERT_EQ(h.requests.size(), 3);
    EXPECT_EQ(h.requests[2].volume, 3);
    h.context.answerCancel(0);
    h.confirmCancel(h.requests[1].orderNo);
    ASSERT_EQ(h.requests.size(), 4);
    EXPECT_EQ(h.requests[3].price, 3503);
    EXPECT_TRUE(h.logged(QStringLiteral("新一轮追单")));
}

TEST(straTWapTest, MarketModeStandsAtAnyPrice)
{
    TWap h(QStringLiteral("TWAP"), QStringLiteral("2;5;1;1;市"), 2);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    h.list(h.requests[0]);
    // This step sends the second slice and also asks to cancel the first, so the standing order is
    // the third request.
    h.strategy.step();
    h.context.answerCancel(0);
    h.confirmCancel(h.requests[0].orderNo);
    ASSERT_EQ(h.requests.size(), 3);
    EXPECT_EQ(h.requests[2].price, 0);
    EXPECT_EQ(h.requests[2].priceType, LOCTradeOrderPriceType_AnyPrice);
}

// A slice whose second passed without a quote, and a slice cut to the
// instrument's largest order, are carried on: the whole volume is sent.
TEST(straTWapTest, SkippedAndCutSlicesAreCarriedIntoLaterSlices)
{
    // Equal limits make the draws irrelevant, and a check interval of 100 seconds lies beyond the
    // 40 steps run here, so no price check adds requests.
    TWap h(QStringLiteral("TWAP"), QStringLiteral("30;100;4;4;对"), 12);
    ASSERT_TRUE(h.strategy.parseParam());
    ASSERT_EQ(h.strategy.schedule(), (QMap<int, int>{{0, 4}, {10, 4}, {20, 4}}));
    // The limit of 3 is set after parsing, so the schedule keeps its slices of 4 and the cut
    // happens on sending.
    StrategyModel model = h.strategy.modelCopy();
    model.instrument.maxLimitOrderVolume = 3;
    h.strategy.setModel(model);
    h.strategy.doStart();
    int elapsed = 0;
    runTo(h, elapsed, 1);
    ASSERT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.requests[0].volume, 3);
    h.context.quotes.clear();
    runTo(h, elapsed, 15);
    EXPECT_EQ(h.requests.size(), 1);
    h.setQuote(3500, 3501, 3499);
    // The 9 lots still owed need at least three orders of 3, more than the one slot left at second
    // 20 can send.
    runTo(h, elapsed, 40);
    EXPECT_EQ(h.sentVolume(), 12);
    for (const strategyOrder &request : h.requests)
        EXPECT_LE(request.volume, 3);
}
