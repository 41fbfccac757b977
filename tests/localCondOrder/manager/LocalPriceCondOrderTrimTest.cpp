/*
 * Checks how the engine cuts automatic stop orders when a position shrinks, and what happens when
 * the database refuses such a cut. Each case adds its orders through the fixture, calls
 * deleteLocalPriceCondOrderModelbyIns with the lots still held, drains the engine and reads the
 * outcome from the LocalPriceCond rows. The second test makes a trigger abort the deletion, then
 * checks the row as well as the deletion and refusal signals.
 */
#include "PriceCondEngineFixture.h"

#include <QUuid>

using TrimTest = PriceCondEngineTest;

// The automatic stop orders of a long position (sell side) cut down to the
// position's remaining lots; 0 lots means deleted.
TEST_F(TrimTest, StopOrdersFollowThePosition)
{
    struct Stop {
        int count;
        int compareCond = 1; // 1 stop-loss, 0 take-profit of a sell
        double base = 95;
        int pair = 0;        // orders with the same non-zero pair are linked
        int kind = 1;        // isStopLossProfit
        LOCTradeOffsetType offset = LOCTradeOffsetType_Close;
        // Far below every base used here, so the base price ranks the stop unless a case sets a
        // moving price.
        double moving = -1e9;
        const char *account = "1";
    };
    struct Case {
        const char *name;
        std::vector<Stop> stops;
        int volume;
        std::vector<int> expected;
    };
    const auto tp = [](int count, int pair = 0) {
        Stop stop{count};
        stop.compareCond = 0;
        stop.base = 110;
        stop.pair = pair;
        return stop;
    };
    const auto sl = [](int count, double base = 95, int pair = 0) {
        Stop stop{count};
        stop.base = base;
        stop.pair = pair;
        return stop;
    };
    Stop positionStop = sl(3);
    positionStop.kind = 2;
    Stop closeToday = sl(2, 95);
    closeToday.offset = LOCTradeOffsetType_CloseToday;
    Stop otherAccount = sl(5);
    otherAccount.account = "2";
    Stop moved = sl(2, 95);
    moved.moving = 97;
    // Stop-losses and take-profits are each held to the volume separately, and a linked half is
    // cut only if it exceeds the volume itself. Two stops of 2 lots against 3 held are one lot
    // over: the one at 98 drops to 1 and the one at 95 keeps 2. A moving price of 97 outranks a
    // base of 96, so there the order based at 95 is cut. In the last case the take-profits are
    // three over: the first goes whole, the second keeps 1.
    const std::vector<Case> cases{
        {"position closed", {sl(5, 95, 1), tp(5, 1), sl(2), tp(1), positionStop}, 0, {0, 0, 0, 0, 3}},
        {"pair of five to three", {sl(5, 95, 1), tp(5, 1)}, 3, {3, 3}},
        {"the stop nearer the market goes first", {sl(2, 95), sl(2, 98)}, 3, {2, 1}},
        {"close-today goes first", {sl(2, 98), closeToday}, 3, {2, 1}},
        {"a moving stop counts where it stands", {moved, sl(2, 96)}, 3, {1, 2}},
        {"a larger position changes nothing", {sl(2, 95, 1), tp(2, 1)}, 5, {2, 2}},
        {"another account is not touched", {otherAccount, sl(5)}, 0, {5, 0}},
        {"a linked half that still fits keeps its lots", {sl(5, 95, 1), tp(3, 1)}, 4, {4, 3}},
        {"take-profits alone", {sl(1), tp(2), tp(2)}, 1, {1, 0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startEngine();
        std::map<int, QUuid> pairs;
        std::vector<int> ids;
        for (const Stop &stop : c.stops) {
            LocalPriceCondOrderModel order = baseOrder();
            order.accountId = stop.account;
            order.isStopLossProfit = stop.kind;
            order.orderCount = stop.count;
            order.compareCond = stop.compareCond;
            order.basePriceCond = stop.base;
            order.moveStopLossPrice = stop.moving;
            order.offset = stop.offset;
            if (stop.pair) {
                // The first order of a pair creates the id and the second reuses it; that shared
                // id is what links them.
                if (!pairs.count(stop.pair))
                    pairs[stop.pair] = QUuid::createUuid();
                order.stopLossProfitOrderId = pairs[stop.pair];
            }
            ids.push_back(add(order));
        }
        engine->deleteLocalPriceCondOrderModelbyIns("1", "rb2405", c.volume, LOCTradeHedgeType_Speculation,
                                                    LOCTradeDirectionType_Sell);
        drain();
        for (size_t i = 0; i < ids.size(); ++i) {
            const QString row = sqlite(QStringLiteral("select ORDERCOUNT, ISVALID from LocalPriceCond where id = %1").arg(ids[i]));
            // A deleted order is judged by ISVALID alone, whatever lot count its row still shows.
            if (c.expected[i] == 0)
                EXPECT_TRUE(row.endsWith("|0")) << "order " << i << ": " << qPrintable(row);
            else
                EXPECT_EQ(row, QStringLiteral("%1|1").arg(c.expected[i])) << "order " << i;
        }
        engine.reset();
    }
}

// A trim is the engine's own deletion: when the database refuses it, the
// order keeps working and the trader, who asked for nothing, is told
// nothing.
TEST_F(TrimTest, ARefusedTrimAnswersNobody)
{
    startEngine();
    LocalPriceCondOrderModel stop = baseOrder();
    stop.isStopLossProfit = 1;
    stop.orderCount = 2;
    const int id = add(stop);
    std::vector<int> refused;
    // Connected before the trim, so that a refusal sent during it would be recorded.
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalDeletePriceCondOrderRefused, engine.get(),
                     [&](int refusedId, QString) { record(refused, refusedId); }, Qt::DirectConnection);
    // Only updates that set ISVALID to 0 abort. Adding the order is unaffected, and a volume of 0
    // forces the trim to attempt a deletion.
    sqlite("create trigger refuseDeletion before update on LocalPriceCond when new.ISVALID = 0 "
           "begin select raise(abort, 'refused'); end;");
    engine->deleteLocalPriceCondOrderModelbyIns("1", "rb2405", 0, LOCTradeHedgeType_Speculation,
                                                LOCTradeDirectionType_Sell);
    drain();
    EXPECT_EQ(sqlite(QStringLiteral("select ORDERCOUNT, ISVALID from LocalPriceCond where id = %1").arg(id)), "2|1");
    EXPECT_TRUE(snapshot(deleted).empty());
    EXPECT_TRUE(snapshot(refused).empty());
}
