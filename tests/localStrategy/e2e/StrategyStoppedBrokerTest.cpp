#include "StrategyBrokerFixture.h"
#include "StrategyKind.h"

#include "support/LogCapture.h"
#include "util/LogManager.h"

namespace {

// Buys of 6 whose first child order is of 3 lots.
const EveryStrategy kinds = everyStrategyWithChildrenOf(3, 6);

} // namespace

// What a stopped strategy says of itself at the simulated front: its traded
// volume follows its child orders that still work, its reason is in the log
// file and on its record, and the log view says who refused what.
class StrategyStoppedBrokerTest : public StrategyBrokerFixture, public ::testing::WithParamInterface<StrategyKind>
{
protected:
    void SetUp() override
    {
        StrategyBrokerFixture::SetUp();
        qRegisterMetaType<LogManagerData>("LogManagerData");
        QObject::connect(LogManager::instance(), &LogManager::logReceived, &logContext,
                         [this](LogManagerData data) { shown << data.text; });
    }

    // The strategy's only child order, as the account lists it.
    LOCOrderModel child() { return traderData->findTraderDataByID("1")->orders.first(); }

    QObject logContext;
    // What the log view was given.
    QStringList shown;
};

// The link drops while a child of 3 lots rests with 1 of them traded; the
// strategy's next order finds the account offline and stops it, with its
// child left working (a stop withdraws the algorithm, not its orders). That
// child's later fills (one made while the link was down, told after the
// login, and one live) still count on the strategy's record, which ends at
// the 3 lots its child bought; the reason is in the log file, and the
// strategy sends nothing more.
TEST_P(StrategyStoppedBrokerTest, StoppedByADropItCountsItsChildsLaterFills)
{
    const StrategyKind kind = GetParam();
    LogCapture fileLog;
    // Paused, so that it asks for its next order while the link is down.
    LOCOrderModel first;
    pausedWithItsFirstChildPartlyFilled(kind.type, kind.param, 3, &first);
    ASSERT_FALSE(HasFatalFailure());

    reconnectAfter([&] {
        emit strategies->signalchangeStatus(0, StrategyStatus_Run);
        ASSERT_TRUE(waitFor([&] {
            trade();
            return strategy().status == StrategyStatus_Stopped;
        })) << strategy().logs.join('\n').toStdString();
        ASSERT_TRUE(fillAtFront(first, 1));
    });
    ASSERT_FALSE(HasFatalFailure());
    const int sent = front.received("ReqOrderInsert").size();
    EXPECT_EQ(strategy().stopReason, QStringLiteral("交易状态异常，停止策略"));
    EXPECT_TRUE(strategyLogged(QStringLiteral("策略停止时仍有1笔委托未结束")));
    ASSERT_TRUE(waitFor([&] { return strategy().tradedVolume == 2; })) << strategy().logs.join('\n').toStdString();
    ASSERT_TRUE(fillAtFront(first, 1));
    ASSERT_TRUE(waitFor([&] { return strategyLogged(QStringLiteral("策略的委托均已结束，最终进度：3/6")); }))
        << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().tradedVolume, 3);
    EXPECT_EQ(brokerTraded(), 3);
    EXPECT_EQ(strategy().status, StrategyStatus_Stopped);
    EXPECT_EQ(fileLog.countAt(QStringLiteral("停止：交易状态异常，停止策略，进度：1/6"), LogCapture::Warning), 1)
        << fileLog.messages().filter(QStringLiteral("策略0")).join('\n').toStdString();
    EXPECT_EQ(front.received("ReqOrderInsert").size(), sent);
}

INSTANTIATE_TEST_SUITE_P(Strategies, StrategyStoppedBrokerTest, ::testing::ValuesIn(kinds.all()),
                         strategyKindName);

using StrategyRefusalBrokerTest = StrategyStoppedBrokerTest;

// The front opens the next trading day as the TWAP's first child arrives,
// and the child brings it to the account: the new day's statement awaits
// confirmation. At its next slice the TWAP asks to make its child a standing
// order, a cancel the client refuses itself, and its next slice is refused
// too, which stops it. The log view says the client refused the cancel and
// why, with no word of a server; the stop reason is in the log file; once the
// trader confirms, the child's fill still counts.
TEST_F(StrategyRefusalBrokerTest, ACancelTheClientRefusedNeverReadsAsTheServers)
{
    LogCapture fileLog;
    ASSERT_TRUE(front.control("next-day-on ReqOrderInsert").startsWith("OK"));
    startBuy(kinds.twap.type, kinds.twap.param, 6);
    ASSERT_TRUE(waitFor([&] {
        trade();
        return oneOrderResting();
    }));
    ASSERT_TRUE(waitFor([&] { return unit->statement().settlementConfirmRequired(); }));
    ASSERT_TRUE(waitFor([&] {
        trade();
        return strategy().status == StrategyStatus_Stopped;
    })) << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().stopReason, QStringLiteral("交易账号未确认结算单，停止策略"));
    EXPECT_TRUE(waitFor([&] { return !shown.filter(QStringLiteral("撤单未发出，客户端拒绝：核算单尚未确认")).isEmpty(); }))
        << shown.join('\n').toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("用户880001撤单未发出，客户端拒绝：核算单尚未确认")).size(), 1);
    EXPECT_TRUE(shown.filter(QStringLiteral("服务器端错误")).isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(fileLog.countAt(QStringLiteral("停止：交易账号未确认结算单，停止策略，进度：0/6"), LogCapture::Warning), 1);
    EXPECT_TRUE(front.received("ReqOrderAction").isEmpty());

    confirmSettlement(unit);
    ASSERT_TRUE(fillAtFront(child(), 3));
    ASSERT_TRUE(waitFor([&] { return strategy().tradedVolume == 3; })) << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(brokerTraded(), 3);
    EXPECT_TRUE(waitFor([&] { return strategyLogged(QStringLiteral("策略的委托均已结束，最终进度：3/6")); }));
}

// A cancel the broker refuses still reads as the broker's: the split-by-time
// strategy chases its resting child, whose cancel finds it filled at the
// front, which refuses the cancel. The log view gives the broker's reason and
// no word of the client; the fill finishes the strategy.
TEST_F(StrategyRefusalBrokerTest, ACancelTheBrokerRefusedReadsAsTheBrokers)
{
    ASSERT_TRUE(front.control("fill-at-cancel on").startsWith("OK"));
    startSplitTime(3);
    ASSERT_TRUE(waitFor([&] {
        trade();
        return !front.received("ReqOrderAction").isEmpty();
    }));
    EXPECT_TRUE(waitFor([&] { return !shown.filter(QStringLiteral("报单已全成交或已撤销，不能再撤")).isEmpty(); }))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.filter(QStringLiteral("客户端拒绝")).isEmpty()) << shown.join('\n').toStdString();
    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Finished; }))
        << strategy().logs.join('\n').toStdString();
    EXPECT_EQ(strategy().tradedVolume, 3);
}
