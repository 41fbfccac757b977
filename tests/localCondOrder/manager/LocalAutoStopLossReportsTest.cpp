#include "AutoStopLossEngineFixture.h"

#include "support/UserTextCapture.h"
#include "util/LogManager.h"

using Types = TraderDataManagerTypes;

// Each opening fill the trade engine tells makes its stops; a login's whole
// list makes none: the engine tells the fills of it made while the link was
// down one by one after it (AccountLedger).
TEST_F(AutoStopLossEngineTest, EachOpeningFillToldMakesItsStopsAndAListNone)
{
    configure("p", detail(3, 4, 0, 0, 2));
    LOCTradeModel opened = fill("p2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 350.5, 2);
    opened.exchangeCode = "DCE";
    opened.tradeIdOfFill = "T1";
    LOCTradeModel other = opened;
    other.tradeIdOfFill = "T2";
    TraderData data = account();
    trade(opened);
    stops->tradeChanged(&data, {other}, Types::TradeChangeType_Add);
    drain();
    // Each fill a stop-loss and a take-profit.
    EXPECT_EQ(storedStops().size(), 4);
    LOCTradeModel listed = opened;
    listed.tradeIdOfFill = "T3";
    stops->tradeChanged(&data, {opened, other, listed}, Types::TradeChangeType_Init);
    drain();
    EXPECT_EQ(storedStops().size(), 4);
}

// Three broker refusals in a row paused an automatic stop. When its position
// changes, its stops are made anew and work: the pause ends, and the log view
// and the order's row say so rather than lifting it silently.
TEST_F(AutoStopLossEngineTest, PauseEndedByAPositionChangeIsSaid)
{
    UserTextCapture user;
    configure("m", detail(5, 10));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0));
    ASSERT_EQ(storedStops().size(), 2);
    const int stopLoss = storedStops().first().id;
    for (int refusal = 1; refusal <= CondOrderRefusals::maxInARow; ++refusal) {
        push(quote(3990, 3989, 3991, "m2405"));
        ASSERT_EQ(port.inserts().size(), size_t(refusal));
        brokerRefuses(port.inserts().back(), "平仓量超过持仓量");
    }
    ASSERT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(stopLoss)), "3");
    const QString resumed = QStringLiteral("自动止盈止损条件单因持仓变化已重新生成，暂停已解除：ID:%1 合约：m2405").arg(stopLoss);

    changePosition(position("m2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0), Types::PositionChangeType_Update);
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, ORDERCOUNT from LocalPriceCond where id = %1").arg(stopLoss)),
              "0|2");
    EXPECT_EQ(user.shown(resumed, 1), 1);
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back().id, stopLoss);
        EXPECT_EQ(states.back().state, LocalCondOrderState_Normal);
        EXPECT_EQ(states.back().memo, QStringLiteral("持仓变化，止损单已重新生成并恢复运行"));
    }
    // Working again: the next quote below the stop sends it.
    push(quote(3990, 3989, 3991, "m2405"));
    EXPECT_EQ(port.inserts().size(), size_t(CondOrderRefusals::maxInARow) + 1);

    // A rebuild of stops that were not paused says nothing: by the time a
    // record logged after it is shown, no second word came.
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 3, 0, 4000, 0), Types::PositionChangeType_Update);
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：重建之后"));
    ASSERT_EQ(user.shown(QStringLiteral("测试：重建之后"), 1), 1);
    EXPECT_EQ(user.shown(QStringLiteral("暂停已解除")), 1);
}

