// The stored automatic stops never stand for more lots than the position
// they protect: whatever the settings' state, a shrinking position trims
// them and a closed one deletes them; and after an account's first login
// they are set against the positions its broker holds.
#include "AutoStopLossEngineFixture.h"

#include "db/UnreadableTable.h"
#include "support/ThreadHold.h"
#include "support/UserTextCapture.h"

using Types = TraderDataManagerTypes;

namespace {

// "lots of the stop-loss, lots of the take-profit" of the stored stops, by id.
QString lotsOf(const QList<LocalPriceCondOrderModel> &stops)
{
    QStringList lots;
    for (const LocalPriceCondOrderModel &stop : stops)
        lots << QString::number(stop.orderCount);
    return lots.join(QLatin1Char(','));
}

} // namespace

class AutoStopLossPositionBoundTest : public AutoStopLossEngineTest
{
public:
    // Both engines started afresh over a table without orders.
    void restartEngines()
    {
        stops.reset();
        engine.reset();
        sqlite("delete from LocalPriceCond");
        startEngine();
        engine->startPriceCondOrderThread();
        PriceCondEngineTest::drain();
        restartStops(false);
    }

    // A start of a fresh stop engine; settingsUnread: with its settings'
    // table missing, so that it runs without settings.
    void restartStops(bool settingsUnread)
    {
        stops.reset();
        std::optional<UnreadableTable> missing;
        if (settingsUnread)
            missing.emplace(databasePath(), QStringLiteral("LocalAutoStopLoss"), UnreadableTable::Renamed);
        stops = makeStops({3600000, 3600000});
        stops->init();
        emit stops->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([this] { return stops->isRunning(); }));
        drain();
    }

    // The account's first login as the trader data tells a stop engine that
    // registers after it: its positions as the broker holds them, and the
    // day's trades.
    void firstLoginHolding(const QList<LOCInvestorPositionModel> &held, const QList<LOCTradeModel> &trades = {})
    {
        traders.slotLOCTraderStatusChanged("1", TraderStatus_Disconnected);
        traders.slotLOCTraderStatusChanged("1", TraderStatus_Normal);
        traders.slotLOCTraderPositionInit("1", held);
        traders.slotLOCTraderOrderInit("1", {});
        traders.slotLOCTraderTradeInit("1", trades);
    }
};

// Two lots of m2405 with their stops; the product's setting is then removed,
// or a start cannot read the settings: the position shrinking to one lot
// trims both stops to one lot, and its close deletes them, though no setting
// is in force to make stops.
TEST_F(AutoStopLossPositionBoundTest, AShrinkingPositionTrimsItsStopsWhateverTheSettings)
{
    const struct
    {
        const char *name;
        bool settingsUnread;
    } cases[] = {
        {"the product's setting removed", false},
        {"the settings unread at the start", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restartEngines();
        configure("m", detail(5, 10));
        changePosition(position("m2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0));
        ASSERT_EQ(lotsOf(storedStops()), "2,2");
        if (c.settingsUnread) {
            // As the broker holds it at the start.
            stops.reset();
            firstLoginHolding({position("m2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0)});
            restartStops(true);
        }
        else
            configure("y", detail(5, 10));
        changePosition(position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0), Types::PositionChangeType_Update);
        EXPECT_EQ(lotsOf(storedStops()), "1,1");
        changePosition(position("m2405", LOCTradeDirectionType_Buy, 0, 0, 4000, 0), Types::PositionChangeType_Delete);
        EXPECT_EQ(lotsOf(storedStops()), "");
    }
}

// The stops stored for two long lots of m2405 meet, at the account's first
// login of the next start, what the broker holds: a position grown or
// shrunk while the client was off gets the stops its setting makes of it
// (or, without a setting in force or per fill, is only trimmed, never
// grown, the bare lots told where no setting is in force), one the day's
// trades show closed loses them, one the list lacks otherwise has them
// paused, one unchanged keeps them as they are. Each change is a line in
// the log view.
TEST_F(AutoStopLossPositionBoundTest, StoredStopsAreSetAgainstTheFirstLoginsPositions)
{
    const QString head = QStringLiteral("自动止盈止损：账号880001 合约m2405 的多头持仓");
    const QList<LOCTradeModel> closedToday{fill("m2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 4000, 2)};
    const struct
    {
        const char *name;
        // The setting of m at the next start; none when it has none.
        std::optional<AutoStopDetail> setting;
        // The long lots the broker holds then; 0 for none.
        int held;
        QList<LOCTradeModel> trades;
        QString lots;
        // The stops' states, "0" working, "3" paused.
        QString states;
        QString told;
    } cases[] = {
        {"grown", detail(5, 10), 3, {}, "3,3", "0,0", head + "为3手，已保存的自动止盈止损条件单为2手：已按持仓重新生成"},
        {"shrunk", detail(5, 10), 1, {}, "1,1", "0,0", head + "为1手，已保存的自动止盈止损条件单为2手：已按持仓重新生成"},
        {"closed", detail(5, 10), 0, closedToday, "", "", head + "已不在柜台，已保存的2手自动止盈止损条件单已删除"},
        {"left out of the list", detail(5, 10), 0, {}, "2,2", "3,3",
         head + "不在本次登录的持仓中，已保存的2手自动止盈止损条件单已暂停"},
        {"unchanged", detail(5, 10), 2, {}, "2,2", "0,0", QString()},
        {"shrunk, its setting removed", std::nullopt, 1, {}, "1,1", "0,0",
         head + "为1手，已保存的自动止盈止损条件单为2手：已按持仓减少"},
        {"grown, its setting removed", std::nullopt, 3, {}, "2,2", "0,0",
         head + "为3手，已保存的自动止盈止损条件单只有2手：1手没有止损（该合约没有生效的自动止盈止损设置）"},
        {"grown, per fill", detail(5, 10, 0, 0, 2), 3, {}, "2,2", "0,0", QString()},
        {"closed, per fill", detail(5, 10, 0, 0, 2), 0, closedToday, "", "",
         head + "已不在柜台，已保存的2手自动止盈止损条件单已删除"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        restartEngines();
        configure("m", detail(5, 10));
        changePosition(position("m2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0));
        const QList<LocalPriceCondOrderModel> before = storedStops();
        ASSERT_EQ(lotsOf(before), "2,2");
        AutoStopLossModel next;
        if (c.setting)
            next.details.insert("m", *c.setting);
        ASSERT_TRUE(saveSettings(*stops, next));
        stops.reset();

        UserTextCapture user;
        firstLoginHolding(c.held > 0 ? QList<LOCInvestorPositionModel>{position("m2405", LOCTradeDirectionType_Buy,
                                                                                c.held, 0, 4000, 0)}
                                     : QList<LOCInvestorPositionModel>{},
                          c.trades);
        restartStops(false);
        const QList<LocalPriceCondOrderModel> after = storedStops();
        EXPECT_EQ(lotsOf(after), c.lots);
        QStringList states;
        for (const LocalPriceCondOrderModel &stop : after)
            states << QString::number(int(stop.condOrderState));
        EXPECT_EQ(states.join(QLatin1Char(',')), c.states);
        if (c.told.isEmpty()) {
            EXPECT_EQ(user.shown(head), 0);
        } else {
            EXPECT_EQ(user.shown(c.told, 1), 1);
        }
        if (c.lots == "2,2" && c.states == "0,0") {
            // Left as they were: the same rows, not rewritten.
            ASSERT_EQ(after.size(), before.size());
            for (int i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i].id, before[i].id);
                EXPECT_EQ(describe(after[i]), describe(before[i]));
            }
        }
    }
}

// The stop engine may settle an account's first login before the price
// engine's start has read its stored orders: the settle waits for the read,
// so the stored stops of the two lots are kept as they are rather than a
// second pair made beside them.
TEST_F(AutoStopLossPositionBoundTest, ASettleBeforeThePriceEnginesStartWaitsForItsStoredOrders)
{
    restartEngines();
    configure("m", detail(5, 10));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0));
    const QList<LocalPriceCondOrderModel> before = storedStops();
    ASSERT_EQ(lotsOf(before), "2,2");
    stops.reset();
    engine.reset();
    startEngine();
    firstLoginHolding({position("m2405", LOCTradeDirectionType_Buy, 2, 0, 4000, 0)});
    restartStops(false);
    engine->startPriceCondOrderThread();
    drain();
    const QList<LocalPriceCondOrderModel> after = storedStops();
    ASSERT_EQ(lotsOf(after), "2,2");
    EXPECT_EQ(after.first().id, before.first().id);
}

// The trader data's changes and a save of the settings reach the stop engine
// without the GUI thread waiting for it: with the engine's thread held (as
// while it waits for the price engine, which waits for the database), a
// position added, an opening fill and a save are handed over at once, and
// handled in their order once it is free.
TEST_F(AutoStopLossPositionBoundTest, ChangesReachABusyStopEngineWithoutTheGuiThreadWaiting)
{
    configure("m", detail(5, 10));
    AutoStopLossModel perFill;
    perFill.details.insert("m", detail(5, 10));
    perFill.details.insert("p", detail(3, 4, 0, 0, 2));
    TraderData data = account();
    quint64 request = 0;
    {
        ThreadHold hold(stops.get());
        stops->positionChanged(&data, {position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0)},
                               Types::PositionChangeType_Add);
        request = stops->saveAutoStopLoss(perFill);
        stops->tradeChanged(&data, {fill("p2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 350.5, 2)},
                            Types::TradeChangeType_Add);
        EXPECT_FALSE(hold.timedOut());
        EXPECT_TRUE(storedStops().isEmpty());
    }
    drain();
    EXPECT_GT(request, 0u);
    EXPECT_EQ(lotsOf(storedStops()), "1,1,2,2");
    EXPECT_TRUE(stops->autoStopLossSettings().details.contains("p"));
}
