#include "StrategyBrokerFixture.h"
#include "StrategyKind.h"

namespace {

// Buys of 6 whose first child order is of 3 lots.
const EveryStrategy kinds = everyStrategyWithChildrenOf(3, 6);

} // namespace

// A strategy stopped with its child working at the simulated front follows
// that child until no report of it can come: its account logged out or
// removed, or the account's login no longer lists the child. It then lets
// go, saying why on its row, and the manager lets go of it. The table
// timer's turns are taken by the test, on the manager's thread.
class StrategyAccountLeftBrokerTest : public StrategyBrokerFixture, public ::testing::WithParamInterface<StrategyKind>
{
protected:
    void SetUp() override
    {
        StrategyBrokerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QObject::connect(strategies.get(), &LocalStrategyManager::signalUpdateTableWidget, &rowContext,
                         [this](StrategyModel model) { row = model; });
    }

    // Started, its first child resting at the front, stopped by the trader.
    void stoppedWithItsChildWorking(const StrategyKind &kind)
    {
        startBuy(kind.type, kind.param, 6);
        ASSERT_TRUE(waitFor([&] {
            trade();
            return oneOrderResting();
        }));
        child = traderData->findTraderDataByID("1")->orders.first();
        emit strategies->signalchangeStatus(0, StrategyStatus_Stop);
        ASSERT_TRUE(waitFor([&] { return strategyLogged(QStringLiteral("策略停止时仍有1笔委托未结束")); }))
            << strategy().logs.join('\n').toStdString();
    }

    // Once its thread has ended, the next turn of the table timer lets go of
    // it; the row's last update ends with its last words.
    void goneAtTheNextTurn(const QString &lastWords)
    {
        BaseStrategy *stopped = strategies->strategyById(0);
        ASSERT_TRUE(stopped);
        ASSERT_TRUE(waitFor([&] { return releasable(stopped); })) << strategy().logs.join('\n').toStdString();
        tableTurn();
        EXPECT_TRUE(strategies->strategyModels().isEmpty());
        EXPECT_TRUE(waitFor([&] { return !row.logs.isEmpty() && row.logs.last().endsWith(lastWords); }))
            << row.logs.join('\n').toStdString();
    }

    QObject rowContext;
    StrategyModel row;
    LOCOrderModel child;
};

// The trader logs the account out: the stopped strategy lets go of its
// child, which stays in the market, at the first turn after the logout and
// is let go at the next; its row says so. Turns while the account is
// logged in keep it.
TEST_P(StrategyAccountLeftBrokerTest, ALogoutLetsGoOfTheChildItFollows)
{
    stoppedWithItsChildWorking(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    tableTurn();
    tableTurn();
    ASSERT_TRUE(strategies->strategyById(0));
    EXPECT_FALSE(strategies->strategyById(0)->finished.load());
    const int sent = front.received("ReqOrderInsert").size();

    ASSERT_TRUE(logout());
    tableTurn();
    goneAtTheNextTurn(QStringLiteral("] 交易账户已退出登录：策略的1笔委托仍未结束，留在市场中：委托%1（价格%2，未成交3手），"
                                     "其成交不再计入进度，最终进度：0/6")
                          .arg(child.orderRef)
                          .arg(child.limitPrice));
    EXPECT_EQ(row.stopReason, QString());
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
    EXPECT_TRUE(front.received("ReqOrderAction").isEmpty());
}

// The front loses the child (no return tells of it) and the link drops;
// the login of the same day lists no such order, so no report of it can
// come: the strategy lets go at once and says what happened, rather than at
// the next day as if the account had not stayed logged in.
TEST_P(StrategyAccountLeftBrokerTest, AChildTheFrontLostIsLetGoAtTheLoginThatLacksIt)
{
    stoppedWithItsChildWorking(GetParam());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(front.control(QStringLiteral("forget %1").arg(child.orderSysId.trimmed())).startsWith("OK"));
    reconnectAfter([] {});
    ASSERT_FALSE(HasFatalFailure());
    const QString said =
        QStringLiteral("委托%1不在账户登录后柜台的报单列表中，其成交无法确认，不再计入进度").arg(child.orderRef);
    ASSERT_TRUE(waitFor([&] { return strategyLogged(said); })) << strategy().logs.join('\n').toStdString();
    EXPECT_TRUE(strategyLogged(QStringLiteral("策略的委托均已结束，最终进度：0/6")));
    EXPECT_FALSE(strategyLogged(QStringLiteral("未保持登录")));
    goneAtTheNextTurn(QStringLiteral("] 策略的委托均已结束，最终进度：0/6"));
}

// A running strategy whose account the trader logs out stops at the next
// turn of the table timer, and its row's last line names the child it leaves
// working at the front: its number, price and untraded lots, which the
// front's books show resting. It sends nothing more and cancels nothing.
TEST_P(StrategyAccountLeftBrokerTest, ALogoutStopsARunningStrategyNamingTheChildItLeaves)
{
    startBuy(GetParam().type, GetParam().param, 6);
    ASSERT_TRUE(waitFor([&] {
        trade();
        return oneOrderResting();
    }));
    child = traderData->findTraderDataByID("1")->orders.first();
    ASSERT_EQ(strategy().status, StrategyStatus_Running);
    const int sent = front.received("ReqOrderInsert").size();

    ASSERT_TRUE(logout());
    tableTurn();
    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Stopped; }))
        << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().stopReason, QStringLiteral("交易账户已退出登录，停止策略"));
    goneAtTheNextTurn(QStringLiteral("] 交易账户已退出登录：策略的1笔委托仍未结束，留在市场中：委托%1（价格%2，未成交3手），"
                                     "其成交不再计入进度，最终进度：0/6")
                          .arg(child.orderRef)
                          .arg(child.limitPrice));
    EXPECT_EQ(row.stopReason, QStringLiteral("交易账户已退出登录，停止策略"));
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
    EXPECT_TRUE(front.received("ReqOrderAction").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Strategies, StrategyAccountLeftBrokerTest, ::testing::ValuesIn(kinds.all()),
                         strategyKindName);

using StrategyAccountLeftOnceBrokerTest = StrategyAccountLeftBrokerTest;

// A paused TWAP whose account is logged out and removed stops at the next
// turn, naming why, and its row's last line the child it leaves in the
// market; it sends nothing.
TEST_F(StrategyAccountLeftOnceBrokerTest, ARemovedAccountStopsItsPausedStrategy)
{
    pausedWithItsFirstChildResting(kinds.twap.type, kinds.twap.param, &child);
    ASSERT_FALSE(HasFatalFailure());
    const int sent = front.received("ReqOrderInsert").size();
    ASSERT_TRUE(logout());
    ASSERT_TRUE(traderData->deleteAccount(demoAccount(1, 1)));
    unit.reset();

    tableTurn();
    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Stopped; }));
    EXPECT_EQ(strategy().stopReason, QStringLiteral("交易账户已删除，停止策略"));
    // Named last, after the stop's own lines.
    goneAtTheNextTurn(QStringLiteral("] 交易账户已删除：策略的1笔委托仍未结束，留在市场中：委托%1（价格%2，未成交3手），"
                                     "其成交不再计入进度，最终进度：0/6")
                          .arg(child.orderRef)
                          .arg(child.limitPrice));
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
}

// The benign twin of a logout: the broker drops the link, and turns of the
// table timer while it is down keep the stopped split-by-time strategy
// following its child, whose fill made meanwhile counts after the login.
TEST_F(StrategyAccountLeftOnceBrokerTest, ADroppedLinkKeepsTheStrategyFollowing)
{
    stoppedWithItsChildWorking(kinds.split);
    ASSERT_FALSE(HasFatalFailure());
    reconnectAfter([&] {
        tableTurn();
        tableTurn();
        ASSERT_TRUE(fillAtFront(child, 1));
    });
    ASSERT_FALSE(HasFatalFailure());
    tableTurn();
    ASSERT_TRUE(waitFor([&] { return strategy().tradedVolume == 1; })) << strategy().logs.join('\n').toStdString();
    ASSERT_TRUE(strategies->strategyById(0));
    EXPECT_FALSE(strategies->strategyById(0)->finished.load());
    EXPECT_FALSE(strategyLogged(QStringLiteral("不再计入进度")));
}
