/*
 * Tests the directory through which an engine looks up accounts and hears order events of a
 * TraderDataManager. The tests call the manager's slots directly, the notifications reach
 * EngineListener through the directory, and the lines it writes are compared with the expected
 * ones. Registration comes first and itself produces a line, so later checks account for it. The
 * last test destroys the manager before the directory.
 */
#include "manager/trade/TraderDataAccountDirectory.h"

#include "TraderDataFixture.h"

namespace {

// What reaches an engine listener through the directory.
class EngineListener : public LOCAccountOrderListener
{
public:
    // Only the key of the first order is written, and nothing follows the last colon when the list
    // is empty.
    void orderChanged(TraderData *account, const QList<LOCOrderModel> &orders,
                      TraderDataManagerTypes::OrderChangeType type) override
    {
        calls << QStringLiteral("order:%1:%2:%3")
                     .arg(account->tradeId)
                     .arg(int(type))
                     .arg(orders.isEmpty() ? QString() : orders.first().orderKey);
    }
    // The error id and the text stay out of the line, so the 30 and "refused" passed in below are
    // not checked here.
    void orderError(TraderData *account, TradeOrderErrorSourceType source, int, QString,
                    const LOCOrderModel &order) override
    {
        calls << QStringLiteral("error:%1:%2:%3").arg(account->tradeId).arg(int(source)).arg(order.orderKey);
    }
    void orderAction(TraderData *account, const LOCOrderModel &order) override
    {
        calls << QStringLiteral("action:%1:%2").arg(account->tradeId, order.orderKey);
    }

    QStringList calls;
};

class TraderDataAccountDirectoryTest : public TraderDataManagerFixture
{
protected:
    // Runs once the base fixture has built the manager. Each test starts with account 31 in normal
    // state, one position of 2 + 3 = 5 lots and one order, k0.
    TraderDataAccountDirectoryTest()
    {
        manager.addAccount(accountOf(31));
        manager.slotLOCTraderStatusChanged("31", TraderStatus_Normal);
        manager.slotLOCTraderPositionInit("31", {positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 3)});
        manager.slotLOCTraderOrderInit("31", {orderOf("k0", "rb2601", LOCTradeDirectionType_Buy,
                                                      LOCTradeOffsetType_Open, 1)});
    }
};

TEST_F(TraderDataAccountDirectoryTest, AccountsAreCopiesAndOrderNotificationsPassThrough)
{
    auto directory = std::make_unique<TraderDataAccountDirectory>(&manager);
    std::optional<TraderData> copy = directory->findAccount(31);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->account.accountName, "acc31");
    EXPECT_EQ(copy->status, TraderStatus_Normal);
    ASSERT_EQ(copy->positions.size(), 1);
    EXPECT_EQ(copy->positions.first().position, 5);
    EXPECT_FALSE(directory->findAccount(32));

    EngineListener listener;
    // A listener can be registered once. The second call returns false, and the single replay line
    // below shows that it replayed nothing.
    ASSERT_TRUE(directory->addOrderListener(&listener));
    EXPECT_FALSE(directory->addOrderListener(&listener));
    // Registration replays the order list.
    EXPECT_EQ(listener.calls, QStringList{"order:31:0:k0"});
    // The three reports about k1 give one line each in call order: an added order as type 1, the
    // refused insert as error source 3, then the action.
    manager.slotLOCTraderOrderUpdate("31", orderOf("k1", "rb2601", LOCTradeDirectionType_Sell,
                                                   LOCTradeOffsetType_Close, 2),
                                     ORDER_MODEL_CHANGE_TYPE_ADD);
    manager.slotLOCTraderOrderError("31", LOCRtnErrOrderType_ErrRtnOrderInsert, 30, "refused",
                                    orderOf("k1", "rb2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 2,
                                            LOCTradeOrderStatusType_Error));
    manager.slotLOCTraderOrderAction("31", orderOf("k1", "rb2601", LOCTradeDirectionType_Sell,
                                                   LOCTradeOffsetType_Close, 2, LOCTradeOrderStatusType_Canceled));
    // mid(1) skips the line that the registration replayed.
    EXPECT_EQ(listener.calls.mid(1), (QStringList{"order:31:1:k1", "error:31:3:k1", "action:31:k1"}));

    ASSERT_TRUE(directory->removeOrderListener(&listener));
    EXPECT_FALSE(directory->removeOrderListener(&listener));
    manager.slotLOCTraderOrderUpdate("31", orderOf("k2", "rb2601", LOCTradeDirectionType_Sell,
                                                   LOCTradeOffsetType_Close, 2),
                                     ORDER_MODEL_CHANGE_TYPE_ADD);
    // Four lines are the replay and the three reports on k1; k2 arrived after the removal and adds
    // none.
    EXPECT_EQ(listener.calls.size(), 4);
}

TEST(TraderDataAccountDirectoryLifetimeTest, AManagerDeletedFirstLeavesNothingBehind)
{
    // engine and risk are declared before the manager that points to them, so they outlive it even
    // if the test ends before reset().
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    auto manager = std::make_unique<TraderDataManager>(&engine, &risk);
    manager->addAccount(accountOf(41));
    TraderDataAccountDirectory directory(manager.get());
    EngineListener listener;
    ASSERT_TRUE(directory.addOrderListener(&listener));
    // The account has no orders, yet registration still reports its empty list, which leaves the
    // key blank.
    EXPECT_EQ(listener.calls, QStringList{"order:41:0:"});
    manager.reset();
    // With the manager gone the lookup is empty and both listener calls return false, the removal
    // too, although this listener had been registered.
    EXPECT_FALSE(directory.findAccount(41));
    EXPECT_FALSE(directory.removeOrderListener(&listener));
    EXPECT_FALSE(directory.addOrderListener(&listener));
}

} // namespace
