/*
 * Checks the life of a roll-over from being added to being deleted: the check before it starts,
 * pause and resume, the timed start and the quotes registered for it. A start that is refused
 * leaves the roll-over in the list as paused, with a general memo on it and the exact cause in the
 * log. Contracts are registered when a roll-over begins to run and given back when no running one
 * needs them. The log and the recorded registrations grow during a test, so the counts are totals
 * and back() is the latest entry.
 */
#include "RollOverFixture.h"

#include <functional>

using LocalPositionStrategyRegistryTest = RollOverFixture;

namespace {
// The memo is the same for each cause; only the log text tells them apart.
const QString startFailed = QStringLiteral("移仓启动失败：合约/账号状态无法交易");
}

TEST_F(LocalPositionStrategyRegistryTest, StartCheckRefusesEachCauseAndKeepsTheRollOverPaused)
{
    struct Case
    {
        const char *name;
        // May alter the account or product data as well as the model, to bring about the one cause
        // under test.
        std::function<void(PositionStrategyModel &)> change;
        QString text;
        // Restores the shared account or product data; otherwise the next case could fail for the
        // cause of this one.
        std::function<void()> undo;
    };
    const std::vector<Case> cases = {
        {"slice below one lot", [](PositionStrategyModel &m) { m.maxVolumePerOrder = 0; },
         QStringLiteral("单笔上限为:0手，无法启动移仓"), [] {}},
        {"unknown open instrument", [](PositionStrategyModel &m) { m.openInstrumentId = "m2499"; },
         QStringLiteral("无法找到ID为:m2499 的合约，无法启动移仓"), [] {}},
        {"unknown open account",
         [](PositionStrategyModel &m) {
             m.openTradeId = "9";
             // The log text names the account by this name, although it speaks of an ID, so the
             // name has to change together with the id.
             m.openAccountName = "acc9";
         },
         QStringLiteral("无法找到ID为:acc9 的交易账户，无法启动移仓"), [] {}},
        {"open account offline",
         [this](PositionStrategyModel &m) {
             m.openTradeId = "2";
             m.openAccountName = "acc2";
             traderData.slotLOCTraderStatusChanged("2", TraderStatus_Disconnected);
         },
         QStringLiteral("交易账户ID为:acc2 的状态为:8，无法启动移仓"),
         [this] { traderData.slotLOCTraderStatusChanged("2", TraderStatus_Normal); }},
        {"open account statement unconfirmed",
         [this](PositionStrategyModel &m) {
             m.openTradeId = "2";
             m.openAccountName = "acc2";
             // The last argument true leaves the statement unconfirmed; the undo passes false.
             traderData.slotLOCTraderSettlementInfoConfirmInit("2", LOCSettlementInfoConfirm(), true);
         },
         QStringLiteral("交易账户ID为:acc2 未确认核算单，无法启动移仓"),
         [this] { traderData.slotLOCTraderSettlementInfoConfirmInit("2", LOCSettlementInfoConfirm(), false); }},
        {"unknown close instrument", [](PositionStrategyModel &m) { m.closeInstrumentId = "m2401"; },
         QStringLiteral("无法找到ID为:m2401 的合约，无法启动移仓"), [] {}},
        {"close account offline",
         [this](PositionStrategyModel &m) {
             // Only the close side moves to account 2, so the text expected is the one for the
             // close account.
             m.closeTradeId = "2";
             m.closeAccountName = "acc2";
             traderData.slotLOCTraderStatusChanged("2", TraderStatus_NotConnected);
         },
         QStringLiteral("无交易账户ID为:acc2 的状态为:0，无法启动移仓"),
         [this] { traderData.slotLOCTraderStatusChanged("2", TraderStatus_Normal); }},
        {"unknown product", [](PositionStrategyModel &m) { m.closeInstrumentId = "zz2405"; },
         QStringLiteral("无法找到ID为:zz 的品种，无法启动移仓"), [] {}},
        {"product not trading", [this](PositionStrategyModel &) { products.setProductTradeStatus("m", 3); },
         QStringLiteral("品种 m 非交易时间，无法启动移仓"), [this] { products.setProductTradeStatus("m", 2); }},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PositionStrategyModel model = direct();
        // Has to come before add(), which runs the start check and returns the model already
        // paused.
        c.change(model);
        const PositionStrategyModel back = add(model);
        // A refused roll-over still takes an id, and the ids run on without gaps.
        EXPECT_EQ(back.id, id++);
        EXPECT_EQ(back.state, PositionStrategyState_Paused);
        EXPECT_EQ(back.memo, startFailed);
        EXPECT_EQ(log.count(c.text), 1);
        ASSERT_FALSE(additions().empty());
        EXPECT_EQ(additions().back().id, back.id);
        // Listeners must be told of the new roll-over as paused, not as running first.
        EXPECT_EQ(additions().back().state, PositionStrategyState_Paused);
        c.undo();
    }
    // None of them is started by the tick; nothing was registered.
    tick();
    for (int i = 0; i < id; ++i)
        EXPECT_EQ(model(i).state, PositionStrategyState_Paused);
    EXPECT_TRUE(inserts().empty());
    // Registrations may have been recorded, but none of them may add a contract.
    for (const Registration &r : registered())
        EXPECT_TRUE(r.added.isEmpty());
}

TEST_F(LocalPositionStrategyRegistryTest, PauseResumeAndDelete)
{
    const PositionStrategyModel first = add(direct());
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.state, PositionStrategyState_Running);
    EXPECT_EQ(log.count(QStringLiteral("启动移仓单：平仓：账号 acc1 合约 m2405 ; 开仓：账号 acc1 合约 m2409 ; "
                                       "数量：10 方向：多仓 移仓类型：直接移仓")),
              1);

    struct Step
    {
        bool pause;
        int expectedState;
        // Total of refusal messages so far, not those of this step: it goes 1, 1, 2, 2, since only
        // a request for the state already held is refused.
        int refusals;
    };
    const QString cannotChange = QStringLiteral("未能找到id为0的对应的服务器数据，无法修改");
    const std::vector<Step> steps = {
        {false, PositionStrategyState_Running, 1}, // resume a running one
        {true, PositionStrategyState_Paused, 1},
        {true, PositionStrategyState_Paused, 2}, // pause a paused one
        {false, PositionStrategyState_Running, 2},
    };
    for (const Step &step : steps) {
        pause(0, step.pause);
        EXPECT_EQ(model(0).state, step.expectedState);
        EXPECT_EQ(log.count(cannotChange), step.refusals);
    }
    // A resume whose start check fails leaves it paused.
    pause(0, true);
    // Status 1 blocks the start just as 3 does in the test above; 2 lets it through.
    products.setProductTradeStatus("m", 1);
    pause(0, false);
    EXPECT_EQ(model(0).state, PositionStrategyState_Paused);
    products.setProductTradeStatus("m", 2);

    remove(0);
    // A deleted roll-over can still be looked up; it is stopped and carries the time of its end.
    const PositionStrategyModel gone = model(0);
    EXPECT_EQ(gone.state, PositionStrategyState_Stopped);
    EXPECT_EQ(gone.endTime, QTime(10, 0));
    EXPECT_EQ(updates().back().state, PositionStrategyState_Stopped);
    // The second delete of 0 and the delete of an id never given out are both refused with a
    // message and change nothing.
    remove(0);
    remove(7);
    EXPECT_EQ(log.count(QStringLiteral("未能找到id为0的对应的服务器数据，无法删除")), 1);
    EXPECT_EQ(log.count(QStringLiteral("未能找到id为7的对应的服务器数据，无法删除")), 1);
    // Stopped is final: a resume must not bring a deleted roll-over back.
    pause(0, false);
    EXPECT_EQ(model(0).state, PositionStrategyState_Stopped);
}

TEST_F(LocalPositionStrategyRegistryTest, TimedStartWithoutAnotherCheck)
{
    PositionStrategyModel later = direct();
    // Half a minute ahead of the test clock, which stands at 10:00, so adding the roll-over must
    // not start it.
    later.startTime = QTime(10, 0, 30);
    const PositionStrategyModel back = add(later);
    EXPECT_EQ(back.state, PositionStrategyState_NotStarted);
    tick();
    EXPECT_EQ(model(back.id).state, PositionStrategyState_NotStarted);
    // While it waits for its time it asks for no quotes; both contracts are registered only at the
    // start.
    EXPECT_TRUE(registered().back().added.isEmpty());

    // The account logging out meanwhile does not hold the timed start.
    traderData.slotLOCTraderStatusChanged("1", TraderStatus_Disconnected);
    // One second past the start time. The log line then differs from that of a start by hand in
    // its first words.
    timeOfDayMs = QTime(10, 0, 31).msecsSinceStartOfDay();
    tick();
    EXPECT_EQ(model(back.id).state, PositionStrategyState_Running);
    EXPECT_EQ(log.count(QStringLiteral("时间启动移仓单：平仓：账号 acc1 合约 m2405 ; 开仓：账号 acc1 合约 m2409 ; "
                                       "数量：10 方向：多仓 移仓类型：直接移仓")),
              1);
    EXPECT_EQ(registered().back().added, (QStringList{"m2405", "m2409"}));
}

TEST_F(LocalPositionStrategyRegistryTest, TheEngineTimerStartsOnItsSignal)
{
    PositionStrategyModel later = direct();
    later.startTime = QTime(10, 0, 30);
    const int id = add(later).id;
    timeOfDayMs = QTime(10, 0, 31).msecsSinceStartOfDay();
    // No tick() is called here: the signal has to set the engine's own timer going, and that timer
    // must notice that the start time has passed. The wait ends after 5 s at the latest.
    emit engine->signalStartPositionStrategyThread();
    EXPECT_TRUE(waitFor([&] { return model(id).state == PositionStrategyState_Running; }, 5000));
}

TEST_F(LocalPositionStrategyRegistryTest, QuoteRegistrationIsTheUnionOfRunningRollOvers)
{
    const int a = add(direct()).id;
    EXPECT_EQ(registered().back().added, (QStringList{"m2405", "m2409"}));
    const int b = add(direct()).id;
    // Both contracts are already registered for the first roll-over, so the second adds nothing.
    EXPECT_TRUE(registered().back().added.isEmpty());
    EXPECT_TRUE(registered().back().removed.isEmpty());
    pause(a, true);
    // The second one still runs on the same contracts, so pausing the first must not take its
    // quotes away.
    EXPECT_TRUE(registered().back().removed.isEmpty());
    pause(b, true);
    EXPECT_EQ(registered().back().removed, (QStringList{"m2405", "m2409"}));
    pause(a, false);
    EXPECT_EQ(registered().back().added, (QStringList{"m2405", "m2409"}));

    remove(a);
    // The second is still paused and holds no claim, so deleting the only running one gives both
    // contracts back.
    EXPECT_EQ(registered().back().removed, (QStringList{"m2405", "m2409"}));
}
