#include "StrategyBrokerFixture.h"
#include "StrategyKind.h"

#include "localctp/localunit/BrokerBooks.h"

namespace {

using Kind = StrategyKind;

// First orders of 2 lots.
const EveryStrategy kinds = everyStrategyWithChildrenOf(2, 30);

} // namespace

// A 6-lot buy of rb2405 by each strategy at the simulated front across a
// new trading day: its first order of 2 lots rests, the front fills 1 lot of
// it, and the day changes (the front settles the day and drops the resting
// order without a return). Paused meanwhile, so that what it sends is what
// each step of the test lets it.
class StrategyTradingDayBrokerTest : public StrategyBrokerFixture, public ::testing::WithParamInterface<Kind>
{
protected:
    // Started, its first order resting at the front with 1 of its 2 lots
    // filled, paused; the front then opens the next trading day.
    void firstOrderPartlyFilledThenANewDay(const Kind &kind)
    {
        LOCOrderModel first;
        pausedWithItsFirstChildPartlyFilled(kind.type, kind.param, 2, &first);
        if (HasFatalFailure())
            return;
        nextDay = front.control("next-day").mid(3);
        ASSERT_FALSE(nextDay.isEmpty());
    }

    // The long rb2405 lots at the front, and of them today's.
    QString frontLongRebar()
    {
        for (const QString &line : BrokerBooks::ofFront(front, "9999", "880001", false).positions) {
            if (line.startsWith(QStringLiteral("rb2405 0 ")))
                return line.mid(9);
        }
        return QString();
    }

    QString nextDay;
};

// Logged in through the change: once an order of the new day tells the
// account's trading day, the strategy ends its order of the day before with
// the lot it traded and sends the untraded lot again; it finishes with
// exactly its 6 lots (3 held before + 6 = 9 at the front, 5 of them today's).
TEST_P(StrategyTradingDayBrokerTest, FinishesWithItsTotalAcrossADayChange)
{
    const Kind kind = GetParam();
    ASSERT_EQ(frontLongRebar(), QStringLiteral("3 0"));
    firstOrderPartlyFilledThenANewDay(kind);
    if (HasFatalFailure())
        return;
    // The trader buys meal on the new day: its return tells the day.
    placeBuy(unit, QStringLiteral("m2405"), 3000, 1, 900001);
    ASSERT_TRUE(waitFor([&] { return strategyLogged(QStringLiteral("交易日切换至%1").arg(nextDay)); }));
    EXPECT_TRUE(strategyLogged(QStringLiteral("未成交的1手随上一交易日失效")));
    // The new day's statement awaits confirmation, as at a login of the day:
    // the trader confirms it before the strategy goes on.
    ASSERT_TRUE(waitFor([&] { return unit->statement().settlementConfirmRequired(); }));
    confirmSettlement(unit);

    ASSERT_TRUE(front.control("set-price rb2405 3800").startsWith("OK"));
    emit strategies->signalchangeStatus(0, StrategyStatus_Run);
    ASSERT_TRUE(waitFor([&] {
        trade();
        return strategy().status == StrategyStatus_Finished;
    }, 60000)) << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().tradedVolume, 6);
    EXPECT_EQ(frontLongRebar(), QStringLiteral("9 5"));
}

INSTANTIATE_TEST_SUITE_P(Strategies, StrategyTradingDayBrokerTest, ::testing::ValuesIn(kinds.all()),
                         strategyKindName);

// The link drops and the account logs in on the next trading day: what its
// resting order did meanwhile is not told, so the strategy stops and says
// why, and sends nothing more.
using StrategyDropAcrossADayBrokerTest = StrategyTradingDayBrokerTest;

TEST_F(StrategyDropAcrossADayBrokerTest, ADayChangeAcrossADropStopsTheStrategyAndSaysWhy)
{
    startBuy(kinds.split.type, kinds.split.param, 6);
    ASSERT_TRUE(waitFor([&] { return oneOrderResting(); }));
    emit strategies->signalchangeStatus(0, StrategyStatus_Pause);
    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Paused; }));
    const int sent = front.received("ReqOrderInsert").size();

    reconnectAfter([&] { ASSERT_TRUE(front.control("next-day").startsWith("OK")); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Stopped; }));
    EXPECT_TRUE(strategyLogged(QStringLiteral("交易日切换时账户未保持登录，策略委托在上一交易日的成交无法确认，停止策略")));
    emit strategies->signalchangeStatus(0, StrategyStatus_Run);
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
}

// A TWAP child fills while the link is down, and the front's day changes
// while the re-login asks its order list: the login's lists are of the new
// day and hold neither the child nor its fill, so its fate is as unknown as
// when the day changes before the re-login. The client cannot tell that
// list from one of its own day that lost the child: the strategy stops as
// the list comes, saying the list lacks its child; it re-sends no lot that
// may have traded.
TEST_F(StrategyDropAcrossADayBrokerTest, ADayChangeDuringTheReloginsListsStopsTheStrategy)
{
    LOCOrderModel child;
    pausedWithItsFirstChildResting(kinds.twap.type, kinds.twap.param, &child);
    ASSERT_FALSE(HasFatalFailure());
    const int sent = front.received("ReqOrderInsert").size();

    reconnectAfter([&] {
        ASSERT_TRUE(front.control(QStringLiteral("fill %1 1").arg(child.orderSysId.trimmed())).startsWith("OK"));
        ASSERT_TRUE(front.control("next-day-on ReqQryOrder").startsWith("OK"));
    });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Stopped; }, 30000))
        << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().stopReason,
              QStringLiteral("策略委托%1不在账户登录后柜台的报单列表中，其成交无法确认，停止策略，请核对账户的委托和持仓")
                  .arg(child.orderRef));
    EXPECT_FALSE(strategyLogged(QStringLiteral("随上一交易日失效")));
    emit strategies->signalchangeStatus(0, StrategyStatus_Run);
    trade();
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
}
