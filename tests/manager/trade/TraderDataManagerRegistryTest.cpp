/*
 * Covers the account registry of TraderDataManager: adding, editing and deleting accounts,
 * choosing the current one, and telling listeners and signal receivers about it. Accounts are
 * keyed by trade id, and the fixture's unitState stands for the state of the trading unit that can
 * block a deletion. A listener first gets a replay of the present state when it registers and
 * later receives single changes, so the tests clear or count those replayed calls before judging
 * what follows.
 */
#include "TraderDataFixture.h"

#include "localctp/localunit/LOCTradeProcessUnit.h"

#include <QSignalSpy>

using RegistryTest = TraderDataManagerFixture;

TEST_F(RegistryTest, AddingAnExistingIdIsRefusedWithoutSignal)
{
    // The spy exists before the first add, so the single signal it counts comes from the
    // successful add and the refused one contributes none.
    QSignalSpy ratio(&manager, &TraderDataManager::tradeRatioChanged);
    TraderDataManager::TraderData *added = manager.addAccount(accountOf(7));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->tradeId, QStringLiteral("7"));
    EXPECT_EQ(added->status, TraderStatus_NotConnected);
    EXPECT_EQ(manager.addAccount(accountOf(7)), nullptr);
    EXPECT_EQ(ratio.count(), 1);
    EXPECT_EQ(manager.getAllTraderData().size(), 1);
}

TEST_F(RegistryTest, DeleteIsRefusedWhileTheUnitIsBusy)
{
    // Only the states between starting to connect and running block a deletion; a unit that is
    // disconnecting no longer does.
    const struct {
        int unitState;
        bool deleted;
    } cases[] = {
        {TraderDataManager::noUnit, true},
        {LOCTradeProcessUnit::UnitState_Idle, true},
        {LOCTradeProcessUnit::UnitState_Connecting, false},
        {LOCTradeProcessUnit::UnitState_LoggingIn, false},
        {LOCTradeProcessUnit::UnitState_Running, false},
        {LOCTradeProcessUnit::UnitState_Disconnecting, true},
        {LOCTradeProcessUnit::UnitState_Disconnected, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unitState);
        manager.addAccount(accountOf(3));
        unitTradeId = QStringLiteral("3");
        unitState = c.unitState;
        EXPECT_EQ(manager.deleteAccount(accountOf(3)), c.deleted);
        EXPECT_EQ(manager.findTraderDataByID(QStringLiteral("3")).has_value(), !c.deleted);
        // For a refused row this attempt fails again. Only after unitState is back to noUnit can
        // the account go, and it has to, since a leftover account 3 would make the next row's
        // addAccount be refused.
        manager.deleteAccount(accountOf(3));
        unitState = TraderDataManager::noUnit;
        manager.deleteAccount(accountOf(3));
    }
    EXPECT_FALSE(manager.deleteAccount(accountOf(99)));
}

TEST_F(RegistryTest, EditSignalsFollowWhatChanged)
{
    // A changed ratio or selection raises both signals, and only the selection also reaches the
    // listener. A password change is stored silently, and an edit that changes nothing still
    // returns true.
    const struct {
        const char *name;
        std::function<void(AccountModel &)> change;
        int ratioSignals;
        int numSignals;
        QStringList listenerCalls;
    } cases[] = {
        {"password only", [](AccountModel &a) { a.password = QStringLiteral("new"); }, 0, 0, {}},
        {"ratio", [](AccountModel &a) { a.ratio = 2.5; }, 1, 1, {}},
        {"selection", [](AccountModel &a) { a.selected = true; }, 1, 1, {QStringLiteral("selected:5:1")}},
        {"nothing", [](AccountModel &) {}, 0, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TraderDataManager own(&engine, &risk);
        own.addAccount(accountOf(5));
        RecordingListener listener;
        own.addSingleAccountListener(&listener);
        // Registering has just replayed the account's state into calls; without clearing it, the
        // expected empty lists would never match. The spies are likewise created after addAccount,
        // which emits tradeRatioChanged itself.
        listener.calls.clear();
        QSignalSpy ratio(&own, &TraderDataManager::tradeRatioChanged);
        QSignalSpy num(&own, &TraderDataManager::tradeNumChanged);
        AccountModel edited = accountOf(5);
        c.change(edited);
        EXPECT_TRUE(own.editAccount(edited));
        EXPECT_EQ(ratio.count(), c.ratioSignals);
        EXPECT_EQ(num.count(), c.numSignals);
        EXPECT_EQ(listener.calls, c.listenerCalls);
        EXPECT_EQ(own.findTraderDataByID(QStringLiteral("5"))->account.password, edited.password);
        // The listener is declared after the manager and so destroyed before it; unregistering
        // keeps the manager from holding a dangling pointer.
        own.removeSingleAccountListener(&listener);
    }
    EXPECT_FALSE(manager.editAccount(accountOf(404)));
}

TEST_F(RegistryTest, RegistrationReplaysStatusesThenPositionsOrdersAndTrades)
{
    manager.addAccount(accountOf(1));
    manager.addAccount(accountOf(2));
    manager.slotLOCTraderStatusChanged(QStringLiteral("2"), TraderStatus_Normal);
    manager.slotLOCTraderOrderInit(QStringLiteral("2"), {orderOf("k", "rb2601", LOCTradeDirectionType_Buy,
                                                                 LOCTradeOffsetType_Open, 1)});
    RecordingListener listener;
    EXPECT_TRUE(manager.addSingleAccountListener(&listener));
    // The replay is grouped by kind, not by account: every status comes before the first position,
    // then orders, then trades. Accounts without data are replayed too, with a count of 0, while
    // account 2 shows status 5 (Normal) and its one order.
    EXPECT_EQ(listener.calls, (QStringList{"status:1:0", "status:2:5", "position:1:0:0", "position:2:0:0",
                                           "order:1:0:0", "order:2:0:1", "trade:1:0:0", "trade:2:0:0"}));
    listener.calls.clear();
    EXPECT_FALSE(manager.addSingleAccountListener(&listener));
    EXPECT_TRUE(listener.calls.isEmpty());
    EXPECT_TRUE(manager.removeSingleAccountListener(&listener));
    EXPECT_FALSE(manager.removeSingleAccountListener(&listener));
}

TEST_F(RegistryTest, CurrentAccountIsAnnouncedWithoutChangingFlags)
{
    RecordingListener listener;
    manager.addSingleAccountListener(&listener);
    manager.addAccount(accountOf(1));
    // An empty id stands for the account already flagged as current. None is flagged yet, so
    // nothing is announced.
    manager.setCurrentAccount(QString(), false);
    EXPECT_TRUE(listener.calls.isEmpty());
    AccountModel current = accountOf(2);
    current.current = true;
    manager.addAccount(current);
    manager.setCurrentAccount(QString(), false);
    manager.setCurrentAccount(QStringLiteral("1"), false);
    manager.setCurrentAccount(QStringLiteral("9"), true);
    // The last figure is the account's own flag, not the argument: account 2 reports 1 although
    // false was passed, and account 1 stays at 0. The unknown id 9 is passed over without a call.
    EXPECT_EQ(listener.calls, (QStringList{"current:2:1", "current:1:0"}));
    manager.removeSingleAccountListener(&listener);
}

TEST_F(RegistryTest, ListenerMayCallBackIntoTheManager)
{
    // A listener that asks the manager from inside a notification must not
    // deadlock on the manager's lock.
    struct CallingBack : RecordingListener {
        TraderDataManager *manager = nullptr;
        void traderStatusChanged(TraderData *data, TraderStatus status) override
        {
            RecordingListener::traderStatusChanged(data, status);
            manager->orderTest(data->tradeId);
            manager->editAccount(data->account);
            manager->getAllTraderData();
        }
    } listener;
    // Must be set before registering, because the replay already calls traderStatusChanged, which
    // uses this pointer.
    listener.manager = &manager;
    manager.addAccount(accountOf(1));
    manager.addSingleAccountListener(&listener);
    manager.slotLOCTraderStatusChanged(QStringLiteral("1"), TraderStatus_Normal);
    // Four calls come from the replay (status, position, order, trade) and one from the change to
    // Normal. The editAccount inside the callback passes unchanged data and so adds none.
    EXPECT_EQ(listener.calls.size(), 5);
    EXPECT_EQ(listener.calls.last(), QStringLiteral("status:1:5"));
    manager.removeSingleAccountListener(&listener);
}

TEST_F(RegistryTest, ExchangeRateFallsBackToOne)
{
    TraderData data;
    LOCInstrumentExchangeRate rate;
    rate.instrumentKey = QStringLiteral("CL");
    rate.currencyId = QStringLiteral("USD");
    rate.exchangeRate = 7.1;
    data.exchangeRates = {rate};
    EXPECT_EQ(data.getExchangeRate(QStringLiteral("CL")), qMakePair(QStringLiteral("USD"), 7.1));
    // A missing key yields an empty currency and a rate of 1.0, which leaves an amount unchanged
    // when multiplied.
    EXPECT_EQ(data.getExchangeRate(QStringLiteral("GC")), qMakePair(QString(), 1.0));
}
