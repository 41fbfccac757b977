#include "AutoStopLossEngineFixture.h"
#include "RepeatedTradeIdCases.h"

#include "support/UserTextCapture.h"
#include "util/LogManager.h"

using Types = TraderDataManagerTypes;

// An opening fill reported again (the broker's replay after a login, a plain
// repeat) already has its stops: it makes none a second time, whichever way
// it comes.
TEST_F(AutoStopLossEngineTest, RepeatedOpeningFillMakesItsStopsOnce)
{
    configure("p", detail(3, 4, 0, 0, 2));
    LOCTradeModel opened = fill("p2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 350.5, 2);
    opened.exchangeCode = "DCE";
    opened.tradeIdOfFill = "T1";
    LOCTradeModel other = opened;
    other.tradeIdOfFill = "T2";
    TraderData data = account();
    trade(opened);
    trade(opened);
    stops->tradeChanged(&data, {opened, other, other}, Types::TradeChangeType_Add);
    drain();
    // Each fill a stop-loss and a take-profit.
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
    for (int refusal = 1; refusal <= LocalPriceCondOrderManager::maxBrokerRefusals; ++refusal) {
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
    EXPECT_EQ(port.inserts().size(), size_t(LocalPriceCondOrderManager::maxBrokerRefusals) + 1);

    // A rebuild of stops that were not paused says nothing: by the time a
    // record logged after it is shown, no second word came.
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 3, 0, 4000, 0), Types::PositionChangeType_Update);
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：重建之后"));
    ASSERT_EQ(user.shown(QStringLiteral("测试：重建之后"), 1), 1);
    EXPECT_EQ(user.shown(QStringLiteral("暂停已解除")), 1);
}

// Trade ids start again with every trading day: a fill of the next login's
// day that repeats the id of one the engine made stops for the day before
// is a new fill and gets its stops, live or in that login's list; the day's
// own fill listed again after a login still makes none.
TEST_F(AutoStopLossEngineTest, TradeIdRepeatedOnTheNextTradingDayIsANewFill)
{
    const auto dceBuy = [](const char *instrument, const char *day) {
        LOCTradeModel opened = fill(instrument, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 350.5, 1);
        opened.exchangeId = "DCE";
        opened.tradeIdOfFill = "101";
        opened.tradingDay = day;
        return opened;
    };
    AutoStopLossModel perFill;
    for (const char *code : {"m", "p"})
        perFill.details.insert(code, detail(3, 4, 0, 0, 2));
    for (const RepeatedTradeIdCase &c : repeatedTradeIdCases()) {
        SCOPED_TRACE(c.name);
        // An engine that has seen nothing yet, the account logged in.
        stops = makeStops();
        stops->init();
        emit stops->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([this] { return stops->isRunning(); }));
        ASSERT_TRUE(stops->saveAutoStopLoss(perFill));
        const int before = storedStops().size();

        trade(dceBuy("m2405", "20240103"));
        ASSERT_EQ(storedStops().size(), before + 2);
        TraderData data = account();
        stops->traderStatusChanged(&data, TraderStatus_Disconnected);
        stops->traderStatusChanged(&data, TraderStatus_Normal);
        const LOCTradeModel next = dceBuy(c.instrument, c.tradingDay);
        if (c.inLoginList) {
            stops->tradeChanged(&data, {next}, TraderDataManagerTypes::TradeChangeType_Init);
            ThreadCall::run(stops.get(), [] {});
            drain();
        } else {
            trade(next);
        }
        // A stop-loss and a take-profit for a new fill.
        const QList<LocalPriceCondOrderModel> stored = storedStops();
        ASSERT_EQ(stored.size(), before + 2 + (c.isNew ? 2 : 0));
        for (int i = before + 2; i < stored.size(); ++i)
            EXPECT_EQ(stored[i].instrumentId, QString::fromLatin1(c.instrument));
        stops.reset();
    }
}
