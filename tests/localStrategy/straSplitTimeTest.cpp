/*
 * Checks a strategy that sends its total in slices at a time interval and, when told to chase,
 * replaces a slice that still rests. A chase spans several calls: a step after the interval asks
 * for the cancel, answerCancel() says whether that request was taken, and confirmCancel() brings
 * out the new order without another step. The tests move the clock by hand, because slices fall
 * due by time and not by the number of steps.
 */
#include "StrategyTestContext.h"

#include "localStrategy/straSplitTime.h"

#include <gtest/gtest.h>

namespace {
using SplitTime = StrategyHarness<straSplitTime>;

// Moves the clock past the interval and runs a step.
void nextSlice(SplitTime &h, int seconds)
{
    // A step exactly at the interval sends nothing, so one second more is needed: 6 for an
    // interval of 5.
    h.clock = h.clock.addSecs(seconds + 1);
    h.strategy.step();
}
} // namespace

TEST(straSplitTimeTest, RefusesParametersThatCouldSendNothing)
{
    // The fields are interval in seconds, lots per slice, price word, ticks added when chasing,
    // chase or not, and the chase limit. An interval, slice or total of 0 is refused, as is a
    // missing last field.
    const struct
    {
        QString param;
        int total;
        bool accepted;
    } cases[] = {
        {"5;2;对;1;追;3", 10, true},   {"0;2;对;1;追;3", 10, false}, {"5;0;对;1;追;3", 10, false},
        {"5;2;对;1;追;3", 0, false},   {"5;2;对;1;追", 10, false},   {"5;2;x;1;不追;3", 10, true},
    };
    for (const auto &c : cases) {
        SplitTime h(QStringLiteral("定时拆单"), c.param, c.total);
        EXPECT_EQ(h.strategy.parseParam(), c.accepted) << c.param.toStdString();
    }
    SplitTime h(QStringLiteral("定时拆单"), QStringLiteral("5;2;指;1;追;3"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    EXPECT_EQ(h.strategy.modelCopy().description, QStringLiteral("每隔5秒，以价格：3500 下单2手。追单 3次 ，追单超价： 1"));
}

TEST(straSplitTimeTest, SlicesOnlyAfterTheIntervalAndTheLastSliceIsSmaller)
{
    SplitTime h(QStringLiteral("定时拆单"), QStringLiteral("5;4;对;0;不追;0"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    ASSERT_EQ(h.requests.size(), 1);
    h.clock = h.clock.addSecs(5);
    h.strategy.step();
    EXPECT_EQ(h.requests.size(), 1);
    nextSlice(h, 5);
    nextSlice(h, 5);
    // This fourth slice finds 4 + 4 + 2 = 10 lots already sent and adds none. No fill was
    // reported, so the strategy must count what it sent, not what has traded.
    nextSlice(h, 5);
    ASSERT_EQ(h.requests.size(), 3);
    EXPECT_EQ(h.requests[0].volume, 4);
    EXPECT_EQ(h.requests[2].volume, 2);
    EXPECT_EQ(h.requests[2].price, 3501);
}

// A re-send replaces a working order only once its cancel is confirmed, for
// what is then still untraded; a fill that races the cancel counts, and the
// strategy never has more than its total in the market.
TEST(straSplitTimeTest, ResendWaitsForTheCancelAndNeverOverTrades)
{
    // One slice holds the whole total, so a second request sent while the first order still works
    // would put more than 10 lots in the market.
    SplitTime h(QStringLiteral("定时拆单"), QStringLiteral("5;10;对;2;追;3"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    ASSERT_EQ(h.requests.size(), 1);
    const int first = h.requests[0].orderNo;
    h.list(h.requests[0]);

    nextSlice(h, 5);
    ASSERT_EQ(h.context.cancels.size(), 1u);
    EXPECT_EQ(h.context.cancels.front().orderKey, QStringLiteral("k%1").arg(first));
    EXPECT_EQ(h.requests.size(), 1) << "no re-send before the cancel is confirmed";
    // An answer of 0 means only that the cancel request was taken. The order can still trade, so a
    // re-send at this point could buy the same lots twice.
    h.context.answerCancel(0);
    EXPECT_EQ(h.requests.size(), 1);

    // Fills arrive after the cancel went out: they count.
    h.fill(first, 4);
    EXPECT_EQ(h.strategy.modelCopy().tradedVolume, 4);
    h.confirmCancel(first);
    EXPECT_EQ(h.strategy.status(), StrategyStatus_Running) << "its own cancel is no manual one";
    ASSERT_EQ(h.requests.size(), 2);
    EXPECT_EQ(h.requests[1].volume, 6);
    // The counter price of 3501 plus the 2 chase ticks.
    EXPECT_EQ(h.requests[1].price, 3503);
    EXPECT_TRUE(h.logged(QStringLiteral("的撤单追单：")));

    h.list(h.requests[1]);
    h.fill(h.requests[1].orderNo, 6);
    EXPECT_EQ(h.strategy.modelCopy().tradedVolume, 10);
    nextSlice(h, 5);
    EXPECT_EQ(h.strategy.status(), StrategyStatus_Finished);
}

TEST(straSplitTimeTest, OrderFoundFinishedEndsTheResendWithoutSendingMore)
{
    SplitTime h(QStringLiteral("定时拆单"), QStringLiteral("5;10;对;1;追;3"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    const int first = h.requests[0].orderNo;
    h.list(h.requests[0]);
    nextSlice(h, 5);
    h.context.answerCancel(0);
    // The whole order filled before the cancel reached the exchange.
    h.fill(first, 10);
    // No cancel confirmation ever comes for the filled order, so this step has to end the pending
    // chase by itself and see that the total is done.
    nextSlice(h, 5);
    EXPECT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.strategy.status(), StrategyStatus_Finished);
}

TEST(straSplitTimeTest, RefusedCancelKeepsTheOrderOwnAndChasesItLater)
{
    SplitTime h(QStringLiteral("定时拆单"), QStringLiteral("5;10;指;1;追;3"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    const int first = h.requests[0].orderNo;
    h.list(h.requests[0]);
    nextSlice(h, 5);
    // A refused cancel leaves the order working and must also clear the pending chase, or the next
    // interval could not ask again. Answered requests leave the cancels list, so the single entry
    // below is the new one.
    h.context.answerCancel(-1);
    nextSlice(h, 5);
    ASSERT_EQ(h.context.cancels.size(), 1u);
    h.context.answerCancel(0);
    h.confirmCancel(first);
    ASSERT_EQ(h.requests.size(), 2);
    // The specified price moves a tick from the cancelled order's own price.
    EXPECT_EQ(h.requests[1].price, 3501);
}

TEST(straSplitTimeTest, ChaseLimitLeavesTheOrderStanding)
{
    SplitTime h(QStringLiteral("定时拆单"), QStringLiteral("5;10;对;1;追;1"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    h.list(h.requests[0]);
    nextSlice(h, 5);
    h.context.answerCancel(0);
    h.confirmCancel(h.requests[0].orderNo);
    ASSERT_EQ(h.requests.size(), 2);
    h.list(h.requests[1]);
    // The limit of 1 was used up by the first replacement, so two more intervals must neither
    // cancel the second order nor send another.
    nextSlice(h, 5);
    nextSlice(h, 5);
    EXPECT_TRUE(h.context.cancels.empty());
    EXPECT_EQ(h.requests.size(), 2);
    EXPECT_TRUE(h.logged(QStringLiteral("策略追单达到上限：k%1，保持挂单").arg(h.requests[1].orderNo)));
}
