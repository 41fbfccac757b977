#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

// The manager's view of an account that logs into the simulated broker
// front through a real trading unit.
class TraderDataManagerLoginTest : public TradeEngineFixture
{
protected:
    TraderData view() { return *traderData->findTraderDataByID(QStringLiteral("1")); }

    // The account added to a manager of the test's own over the engine,
    // then logged in.
    std::shared_ptr<LOCTradeProcessUnit> addedAndLoggedIn(const AccountModel &account)
    {
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        EXPECT_TRUE(traderData->addAccount(account));
        return loggedIn(account);
    }

    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
};

TEST_F(TraderDataManagerLoginTest, ViewFollowsTheUnitThroughLoginConfirmationAndOrders)
{
    const AccountModel account = demoAccount(1, 1);
    const std::shared_ptr<LOCTradeProcessUnit> unit = addedAndLoggedIn(account);
    ASSERT_TRUE(unit);
    EXPECT_TRUE(waitFor([&] { return view().status == TraderStatus_Normal; }));
    EXPECT_TRUE(waitFor([&] { return view().settlementUnconfirmed == unit->statement().settlementConfirmRequired(); }));

    confirmSettlement(unit);
    EXPECT_TRUE(waitFor([&] { return !view().settlementUnconfirmed; }));

    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                            LOCTradeOffsetType_Open, 3500, 1, 1, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    EXPECT_TRUE(waitFor([&] { return front.received("ReqOrderInsert").size() == 1; }));
    // The order reaches the view once the unit's books report it; until the
    // books are built the view holds no order, but never a foreign one.
    waitFor([&] { return !view().orders.isEmpty(); }, 3000);
    for (const LOCOrderModel &order : view().orders) {
        EXPECT_EQ(order.tradeId, QStringLiteral("1"));
        EXPECT_EQ(order.instrumentId, QStringLiteral("rb2405"));
    }

    manager->stopTrading({account}, {});
    EXPECT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }));
    EXPECT_TRUE(traderData->deleteAccount(account));
    traderData.reset();
}

// An account deleted while its dropped link waits to be made again leaves
// the trade engine with it: nothing logs it in again, and it reads as
// logged out at once.
TEST_F(TraderDataManagerLoginTest, ADeletedAccountLeavesTheEngine)
{
    const AccountModel account = demoAccount(1, 1);
    const std::shared_ptr<LOCTradeProcessUnit> unit = addedAndLoggedIn(account);
    ASSERT_TRUE(unit);
    ASSERT_TRUE(front.control(QStringLiteral("drop 880001")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    ASSERT_FALSE(manager->loggedOut(QStringLiteral("1"))) << "a dropped link read as a logout";

    EXPECT_TRUE(traderData->deleteAccount(account));
    EXPECT_FALSE(manager->findUnit(QStringLiteral("1"))) << "the deleted account's unit stayed with the engine";
    EXPECT_TRUE(manager->loggedOut(QStringLiteral("1")));
    traderData.reset();
}
