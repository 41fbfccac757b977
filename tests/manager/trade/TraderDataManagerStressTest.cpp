/*
 * Four threads call the manager's guards and lookups for two accounts in a loop, while the test
 * thread runs 60 rounds that add both accounts, feed them status, position, order and fill events,
 * and delete them again. Answers given during the run are not checked, since they depend on
 * timing. The end state is: the flag stops the loops, the threads are joined, and the manager must
 * then hold no account.
 */
#include "TraderDataFixture.h"

#include <atomic>
#include <thread>
#include <vector>

// Engine threads read and guard while the GUI thread merges events, clears an
// account and deletes it; run under ThreadSanitizer and AddressSanitizer.
TEST_F(TraderDataManagerFixture, EngineThreadsAndIntakeShareTheRecords)
{
    risk.orderCountLimit = 50;
    risk.openRepeatInterval = 5;
    risk.closeRepeatInterval = 5;
    const QStringList ids{QStringLiteral("1"), QStringLiteral("2")};
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> engines;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable changes while the threads run; the
        // locals held by reference outlive the threads, which are joined before the function ends.
        engines.emplace_back([&, t] {
            int i = 0;
            while (!stop.load()) {
                const QString &tradeId = ids.at(i % 2);
                manager.orderTest(tradeId);
                // Even threads open and odd ones close. The price cycles through 3500 to 3506, so
                // with two accounts a thread repeats the same arguments every 14 passes.
                manager.checkOrderDuplication(tradeId, QStringLiteral("rb2601"), LOCTradeDirectionType_Buy,
                                              t % 2 ? LOCTradeOffsetType_Close : LOCTradeOffsetType_Open, 3500.0 + i % 7,
                                              1);
                // k0 to k4 are among the keys k0 to k19 that the order events below use.
                manager.checkOrderCancelDuplication(tradeId, QStringLiteral("k%1").arg(i % 5));
                if (const auto copy = manager.findTraderDataByID(tradeId))
                    calls += copy->orderCount;
                manager.getAccountPositionInfo(tradeId.toLongLong(), QStringLiteral("rb2601"));
                now += 1;
                ++i;
            }
        });
    }
    for (int round = 0; round < 60; ++round) {
        manager.addAccount(accountOf(1));
        manager.addAccount(accountOf(2));
        for (const QString &tradeId : ids) {
            manager.slotLOCTraderStatusChanged(tradeId, TraderStatus_Normal);
            manager.slotLOCTraderPositionInit(tradeId, {positionOf("rb2601", LOCTradeDirectionType_Buy, 3, 2)});
            for (int n = 0; n < 20; ++n) {
                const QString key = QStringLiteral("k%1").arg(n);
                manager.slotLOCTraderOrderUpdate(tradeId, orderOf(key, "rb2601", LOCTradeDirectionType_Sell,
                                                                  LOCTradeOffsetType_Close, 1),
                                                 ORDER_MODEL_CHANGE_TYPE_ADD);
                manager.slotLOCTraderOrderAction(tradeId, orderOf(key, "rb2601", LOCTradeDirectionType_Sell,
                                                                  LOCTradeOffsetType_Close, 0,
                                                                  LOCTradeOrderStatusType_Canceled));
                LOCTradeModel trade;
                trade.offset = LOCTradeOffsetType_Close;
                manager.slotLOCTraderTrade(tradeId, trade);
                manager.slotLOCTraderPositionChanged(tradeId, {positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 2)},
                                                     POSITION_MODEL_CHANGE_TYPE_UPDATE);
            }
        }
        // Only the first account is disconnected before its deletion; the second is deleted while
        // its last reported status is still normal.
        manager.slotLOCTraderStatusChanged(ids.at(0), TraderStatus_Disconnected);
        manager.deleteAccount(accountOf(1));
        manager.deleteAccount(accountOf(2));
    }
    // Must come before the joins, as the loops end only on this flag.
    stop = true;
    for (std::thread &engine : engines)
        engine.join();
    EXPECT_TRUE(manager.getAllTraderData().isEmpty());
    EXPECT_GE(calls.load(), 0);
}
