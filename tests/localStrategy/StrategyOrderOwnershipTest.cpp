#include "StrategyTestContext.h"

#include "localStrategy/straIceBerg.h"
#include "localStrategy/straSplitTime.h"
#include "localStrategy/straTWap.h"
#include "localStrategy/straVWap.h"

#include <gtest/gtest.h>

namespace {

// Another terminal of the account (or this one's earlier session) numbers
// its orders too: beside the strategy's first order stands an order of
// another session with the same reference. Its fill is not the strategy's,
// and its cancel by hand does not stop the strategy; the strategy's own
// order still counts and ends it.
template <class Strategy>
void besideAnotherSessionsOrder(const QString &type, const QString &param, int total)
{
    SCOPED_TRACE(type.toStdString());
    SteppedStrategy<Strategy> stepped(type, param, total);
    ASSERT_TRUE(stepped.startToFirstOrder());
    StrategyHarness<Strategy> &h = stepped.h;
    const strategyOrder own = h.requests.first();
    h.list(own);
    strategyOrder other = own;
    other.orderKey = QStringLiteral("2|1|%1").arg(own.orderNo, 12, 10, QLatin1Char('0'));
    LOCOrderModel &listed = h.list(other);
    ASSERT_EQ(listed.orderRef, own.orderNo);

    // A lot of it trades, and the rest is cancelled by hand.
    listed.volumeTraded = 1;
    listed.volumeRemaining = other.volume - 1;
    listed.status = LOCTradeOrderStatusType_PartTraded;
    LOCTradeModel theirs;
    theirs.tradeIdOfFill = QStringLiteral("1");
    theirs.orderKey = other.orderKey;
    theirs.volume = 1;
    h.strategy.doOrderUpdate(QStringLiteral("7"), {listed});
    h.strategy.doTradeUpdate(QStringLiteral("7"), {theirs});
    EXPECT_EQ(h.strategy.modelCopy().tradedVolume, 0);
    listed.status = LOCTradeOrderStatusType_Canceled;
    h.strategy.doOrderUpdate(QStringLiteral("7"), {listed});
    stepped.advance();
    EXPECT_EQ(h.strategy.status(), StrategyStatus_Running);
    EXPECT_FALSE(h.logged(QStringLiteral("策略收到手动撤单指令")));
    for (const StrategyTestContext::Cancel &cancel : h.context.cancels)
        EXPECT_NE(cancel.orderKey, other.orderKey);

    h.fill(own.orderNo, 1);
    EXPECT_EQ(h.strategy.modelCopy().tradedVolume, 1);
}

} // namespace

TEST(StrategyOrderOwnershipTest, AnOrderOfAnotherSessionWithTheSameReferenceIsNotTheStrategys)
{
    besideAnotherSessionsOrder<straIceBerg>(QStringLiteral("随机冰山"), QStringLiteral("3;3;对"), 9);
    besideAnotherSessionsOrder<straSplitTime>(QStringLiteral("定时拆单"), QStringLiteral("3;2;对;1;追;3"), 10);
    besideAnotherSessionsOrder<straTWap>(QStringLiteral("TWAP"), QStringLiteral("60;1;4;2;对"), 10);
    besideAnotherSessionsOrder<straVWap>(QStringLiteral("VWAP"), QStringLiteral("100;2;1;1;3"), 10);
}
