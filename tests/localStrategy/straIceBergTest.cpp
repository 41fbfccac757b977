/*
 * Checks a strategy that sends its total as child orders of drawn size, one working at a time. The
 * harness plays the market: step() may add a request, list() shows it to the strategy as an order,
 * and fill() or confirmCancel() reports what became of it. Each run parses its parameters and
 * starts before it steps.
 */
#include "StrategyTestContext.h"

#include "localStrategy/straIceBerg.h"

#include <gtest/gtest.h>

namespace {
using IceBerg = StrategyHarness<straIceBerg>;
}

TEST(straIceBergTest, RefusesParametersThatCouldSendNothing)
{
    // The parameters are the largest child, the smallest child and the price word. Equal limits
    // pass, but a smallest child of 0, a smallest above the largest, a total of 0 or a wrong
    // number of fields is refused.
    const struct
    {
        QString param;
        int total;
        bool accepted;
    } cases[] = {
        {"5;2;对", 10, true},  {"3;3;指", 10, true}, {"5;0;对", 10, false}, {"2;5;对", 10, false},
        {"5;2;对", 0, false},  {"5;2", 10, false},   {"5;2;对;1", 10, false}, {"x;2;对", 10, false},
    };
    for (const auto &c : cases) {
        IceBerg h(QStringLiteral("随机冰山"), c.param, c.total);
        EXPECT_EQ(h.strategy.parseParam(), c.accepted) << c.param.toStdString() << " " << c.total;
    }
    IceBerg h(QStringLiteral("随机冰山"), QStringLiteral("5;2;对"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    EXPECT_EQ(h.strategy.modelCopy().description, QStringLiteral("每次以价格：对手价， 数量：(2 - 5)手报单"));
}

TEST(straIceBergTest, TenLotsInThreesWithOneChildWorkingAtATime)
{
    IceBerg h(QStringLiteral("随机冰山"), QStringLiteral("3;3;对"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    QList<int> volumes;
    for (int round = 0; round < 4; ++round) {
        h.strategy.step();
        ASSERT_EQ(h.requests.size(), round + 1);
        const strategyOrder request = h.requests.last();
        volumes << request.volume;
        EXPECT_EQ(request.price, 3501);
        h.list(request);
        // Working (also part-filled): the next step waits.
        h.strategy.step();
        // In the first three rounds this leaves 2 of 3 lots working, so the step must wait. In the
        // last round it completes the 1-lot child and the total, so nothing is left to send and
        // the fill below is of 0 lots.
        h.fill(request.orderNo, 1);
        h.strategy.step();
        EXPECT_EQ(h.requests.size(), round + 1);
        h.fill(request.orderNo, request.volume - 1);
    }
    EXPECT_EQ(volumes, (QList<int>{3, 3, 3, 1}));
    EXPECT_EQ(h.strategy.modelCopy().tradedVolume, 10);
    h.strategy.step();
    EXPECT_EQ(h.strategy.status(), StrategyStatus_Finished);
    EXPECT_TRUE(h.logged(QStringLiteral("策略已经完成，停止运行")));
}

TEST(straIceBergTest, ManualCancelStopsAndForeignTradesDoNotCount)
{
    IceBerg h(QStringLiteral("随机冰山"), QStringLiteral("5;2;排"), 10);
    // A draw of 1 on top of the smallest child of 2 gives 3 lots.
    h.draws = {1};
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.strategy.step();
    ASSERT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.requests[0].volume, 3);
    EXPECT_EQ(h.requests[0].price, 3499);
    h.list(h.requests[0]);

    // A copy of the strategy's own child except for number and key, so only these can keep its 2
    // lots out of the count.
    strategyOrder foreign = h.requests[0];
    foreign.orderNo = 77;
    foreign.orderKey = StrategyTestContext::keyOf(77);
    h.list(foreign);
    h.fill(77, 2);
    EXPECT_EQ(h.strategy.modelCopy().tradedVolume, 0);

    // The strategy asked for no cancel here, so this one counts as manual and stops it.
    h.confirmCancel(h.requests[0].orderNo);
    EXPECT_EQ(h.strategy.status(), StrategyStatus_Stopped);
    EXPECT_TRUE(h.logged(QStringLiteral("策略收到手动撤单指令，停止运行 :%1").arg(h.requests[0].orderNo)));
}

TEST(straIceBergTest, AccountGoneStopsWithItsReason)
{
    IceBerg h(QStringLiteral("随机冰山"), QStringLiteral("5;2;对"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    h.strategy.doStart();
    h.context.account.reset();
    h.strategy.step();
    EXPECT_TRUE(h.requests.isEmpty());
    EXPECT_EQ(h.strategy.status(), StrategyStatus_Stopped);
    EXPECT_TRUE(h.logged(QStringLiteral("策略交易账户不存在，停止运行")));
}
