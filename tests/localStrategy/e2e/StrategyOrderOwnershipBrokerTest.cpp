#include "StrategyBrokerFixture.h"

#include "localctp/localunit/OtherTerminal.h"

class StrategyOrderOwnershipBrokerTest : public StrategyBrokerFixture
{
protected:
    void TearDown() override
    {
        other.reset();
        StrategyBrokerFixture::TearDown();
    }

    // The other terminal's order, as this terminal's trader data lists it.
    LOCOrderModel listed(const QString &orderKey)
    {
        const QList<LOCOrderModel> orders = traderData->findTraderDataByID("1")->orders;
        for (const LOCOrderModel &order : orders) {
            if (order.orderKey == orderKey)
                return order;
        }
        return LOCOrderModel();
    }

    std::unique_ptr<OtherTerminal> other = std::make_unique<OtherTerminal>();
};

// The iceberg's child rests at the counter price. The other terminal places
// an order with the child's reference, which trades a lot and is then
// cancelled by hand: none of it is the iceberg's, which counts its own
// child's fill alone and runs on.
TEST_F(StrategyOrderOwnershipBrokerTest, AnotherTerminalsOrderWithAChildsReferenceIsNotTheIcebergs)
{
    startBuy(QStringLiteral("随机冰山"), QStringLiteral("2;2;对"), 4);
    LOCOrderModel child;
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> orders = traderData->findTraderDataByID("1")->orders;
        if (orders.size() == 1 && !orders.first().orderSysId.isEmpty())
            child = orders.first();
        return !child.orderSysId.isEmpty();
    }, 15000));

    ASSERT_NO_FATAL_FAILURE(other->logIn(demoAccount(1, 1)));
    ASSERT_NE(other->unit->session().sessionId(), unit->session().sessionId());
    const QString theirs = other->buy("rb2405", 3950, 2, child.orderRef);
    ASSERT_FALSE(theirs.isEmpty());
    ASSERT_NE(theirs, child.orderKey);
    ASSERT_TRUE(waitFor([&] { return !listed(theirs).orderSysId.isEmpty(); }));
    ASSERT_TRUE(front.control(QString("fill %1 1").arg(listed(theirs).orderSysId)).startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return listed(theirs).volumeTraded == 1; }));
    other->engine.reqOrderAction("1", theirs, {});
    ASSERT_TRUE(waitFor([&] { return listed(theirs).status == LOCTradeOrderStatusType_Canceled; }));

    // The child's own fill, behind all of that on every thread.
    ASSERT_TRUE(front.control(QString("fill %1 2").arg(child.orderSysId)).startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return strategy().tradedVolume >= 2; }, 15000));
    EXPECT_EQ(strategy().tradedVolume, 2);
    EXPECT_EQ(strategy().status, StrategyStatus_Running);
    EXPECT_TRUE(strategy().logs.filter(QStringLiteral("手动撤单")).isEmpty());
}
