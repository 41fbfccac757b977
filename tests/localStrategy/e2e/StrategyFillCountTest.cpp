#include "StrategyBrokerFixture.h"

// An iceberg of 3 lots in one child order, at the counter price: every fill
// of its child counts once, whether the iceberg is paused when it comes or
// the fill shows only in the lists of the account's next login.
class StrategyFillCountTest : public StrategyBrokerFixture
{
protected:
    void startIceberg()
    {
        startBuy(QStringLiteral("随机冰山"), QStringLiteral("3;3;对"), 3);
        ASSERT_TRUE(waitFor([&] { return oneOrderResting(); }, 15000));
    }

    void expectFinishedWithItsTotal()
    {
        EXPECT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Finished; }, 15000))
            << strategy().status;
        EXPECT_EQ(strategy().tradedVolume, 3);
        EXPECT_EQ(brokerTraded(), 3);
        EXPECT_EQ(front.received("ReqOrderInsert").size(), 1);
    }
};

TEST_F(StrategyFillCountTest, ChildFilledWhileThePausedIcebergWaitsCountsOnResume)
{
    ASSERT_NO_FATAL_FAILURE(startIceberg());
    emit strategies->signalchangeStatus(strategy().id, StrategyStatus_Pause);
    ASSERT_TRUE(waitFor([&] { return strategy().status == StrategyStatus_Paused; }));
    ASSERT_TRUE(front.control("set-price rb2405 3800").startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return brokerTraded() == 3; }, 15000));

    emit strategies->signalchangeStatus(strategy().id, StrategyStatus_Run);
    expectFinishedWithItsTotal();
}

TEST_F(StrategyFillCountTest, ChildFilledWhileTheLinkIsDownCountsFromTheNextLogin)
{
    ASSERT_NO_FATAL_FAILURE(startIceberg());
    ASSERT_NO_FATAL_FAILURE(
        reconnectAfter([&] { ASSERT_TRUE(front.control("set-price rb2405 3800").startsWith("OK")); }));
    expectFinishedWithItsTotal();
}
