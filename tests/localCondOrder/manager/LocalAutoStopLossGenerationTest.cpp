/*
 * Drives the automatic stop engine from its two inputs, position changes and fills, and checks the
 * conditional closing orders it leaves in storage. A test puts a setting in force with
 * configure(), tells a position or a fill, then reads the result through storedStops(); the
 * setting has to be there before the change is told. A stop's price is an average or a fill price
 * moved by a distance in ticks, whatever unit the setting gives the distance in. The table covers
 * sizing and pricing, the later tests trailing stops, rebuilds, stops per fill and the start.
 */
#include "AutoStopLossEngineFixture.h"

#include "support/LogCapture.h"
#include "support/UserTextCapture.h"

#include <QSet>

using Types = TraderDataManagerTypes;

namespace {

// One row of the table below. The setting is stored under code, which may be a product or an
// instrument and need not match the position; working holds the closing orders already under way
// when the position is told.
struct PositionCase {
    const char *name;
    QString code;
    AutoStopDetail setting;
    LOCInvestorPositionModel position;
    QList<LOCOrderModel> working;
    // describe() of the stored orders, in the order made.
    QStringList expected;
};

// Takes the position by value, so the shared longM stays as it is for the other rows.
LOCInvestorPositionModel withMargin(LOCInvestorPositionModel model, double margin)
{
    model.margin = margin;
    return model;
}

LOCInvestorPositionModel withOpenAverage(LOCInvestorPositionModel model, double price)
{
    model.openAveragePrice = price;
    return model;
}

// With needCancelOrder set the stop cancels the working closes itself, so the lots they hold are
// not deducted from it.
AutoStopDetail cancelling(AutoStopDetail detail)
{
    detail.needCancelOrder = true;
    return detail;
}

} // namespace

TEST_F(AutoStopLossEngineTest, PositionsMakeTheirStopOrders)
{
    using T = AutoStopLossEngineTest;
    // Two lots of today and one older, all at 4000. The split matters for rb, whose exchange
    // closes today's lots under an offset of their own; for m all three go into one order.
    const auto longRb = position("rb2405", LOCTradeDirectionType_Buy, 2, 1, 4000, 4000);
    const auto longM = position("m2405", LOCTradeDirectionType_Buy, 2, 1, 4000, 4000);
    // Takes one of the 3 lots of m2405, which leaves 2 for the stops.
    const auto closeOne = T::workingOrder("m2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 1);
    // At SHFE a plain close takes the older lots, a close-today today's.
    const auto closeOlder = T::workingOrder("rb2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 1);
    // Together with closeOlder this leaves 2 - 1 = 1 of today's lots and 1 - 1 = 0 older ones, so
    // the older leg gets no orders.
    const auto closeToday = T::workingOrder("rb2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 1);
    // The expected texts hold the closing direction (1 sells a long, 0 buys back a short), the
    // offset (1 close, 3 today's lots, 4 older ones), the lots, the comparison, a further number
    // and the trigger price. Money is turned into ticks rounding up: 501 over multiple 10 and tick
    // 1 is 50.1, so 51 ticks and 4051. One lot at 4000 and two at 4001 average 4000.67; less 5
    // that is 3995.67, rounded to 3996.
    const std::vector<PositionCase> cases = {
        {"SHFE: a today and a yesterday leg, each a stop-loss and a take-profit", "rb", detail(5, 10), longRb, {},
         {"1 3 2 <= 0 3995", "1 4 1 <= 0 3995", "1 3 2 >= 1 4010", "1 4 1 >= 1 4010"}},
        {"other exchanges: one close leg", "m", detail(5, 10), longM, {}, {"1 1 3 <= 0 3995", "1 1 3 >= 1 4010"}},
        {"a working close is deducted", "m", detail(5, 10), longM, {closeOne}, {"1 1 2 <= 0 3995", "1 1 2 >= 1 4010"}},
        {"SHFE: a working close is deducted from the pool it closes", "rb", detail(5, 10), longRb,
         {closeOlder, closeToday}, {"1 3 1 <= 0 3995", "1 3 1 >= 1 4010"}},
        {"not when the stop cancels it", "m", cancelling(detail(5, 10)), longM, {closeOne},
         {"1 1 3 <= 0 3995", "1 1 3 >= 1 4010"}},
        {"a short position is closed by buys", "m", detail(5, 10),
         position("m2405", LOCTradeDirectionType_Sell, 1, 0, 4000, 0), {}, {"0 1 1 >= 0 4005", "0 1 1 <= 2 3990"}},
        {"take-profit only", "m", detail(0, 10), longM, {}, {"1 1 3 >= 1 4010"}},
        {"money per lot: 500 at multiple 10 and tick 1 is 50 ticks", "m", detail(500, 501, 0, 1), longM, {},
         {"1 1 3 <= 0 3950", "1 1 3 >= 1 4051"}},
        {"money per lot: 11 at tick 0.1 is 11 ticks, not 12", "y", detail(11, 0, 0, 1),
         position("y2405", LOCTradeDirectionType_Buy, 1, 0, 8000, 0), {}, {"1 1 1 <= 0 7998.9"}},
        {"margin percent: 10% of 12000 over multiple 10 is 120 ticks", "m", detail(10, 0, 0, 2),
         withMargin(longM, 12000), {}, {"1 1 3 <= 0 3880"}},
        {"open average price", "m", detail(5, 0, 0, 0, 1), withOpenAverage(longM, 4100), {}, {"1 1 3 <= 0 4095"}},
        {"an average off the tick is rounded to it", "m", detail(5, 0),
         position("m2405", LOCTradeDirectionType_Buy, 1, 2, 4000, 4001), {}, {"1 1 3 <= 0 3996"}},
        {"a product code in upper case", "M", detail(5, 0), longM, {}, {"1 1 3 <= 0 3995"}},
        {"the instrument's own code", "m2405", detail(5, 0), longM, {}, {"1 1 3 <= 0 3995"}},
        {"a code of another product", "rb", detail(5, 0), longM, {}, {}},
        {"a code naming nothing listed", "zz2405", detail(5, 0), position("zz2405", LOCTradeDirectionType_Buy, 1, 0, 10, 0),
         {}, {}},
        {"every distance off", "m", detail(0, 0), longM, {}, {}},
        {"unknown unit", "m", detail(5, 5, 0, 7), longM, {}, {}},
    };
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the setting of the row before, so no earlier code can match this position.
        configure(c.code, c.setting);
        changePosition(c.position, Types::PositionChangeType_Add, c.working);
        const QList<LocalPriceCondOrderModel> stored = storedStops();
        EXPECT_EQ(describeAll(stored), c.expected);
        // What the orders have in common whatever their unit and price; a row that expects none
        // checks nothing here.
        for (const LocalPriceCondOrderModel &order : stored) {
            EXPECT_EQ(order.isStopLossProfit, 1);
            EXPECT_EQ(order.accountId, "1");
            EXPECT_EQ(order.accountName, "880001");
            EXPECT_EQ(order.validType, 1);
            EXPECT_EQ(order.tradingDay, 20261214);
            EXPECT_EQ(order.sumCond, 1);
            // '1' is what the price setting 0 turns into; ClosingOrderPriceFollowsTheSetting goes
            // through the other values.
            EXPECT_EQ(order.orderPriceType, '1');
            EXPECT_EQ(order.creationTime, "20261214 10:00:00");
            // No row gives a trailing distance, so the trailing price has to stay unset.
            EXPECT_EQ(order.moveStopLossPrice, LocalPriceCondOrderModel::unsetPrice);
        }
        // Clean slate for the next case.
        changePosition(c.position, Types::PositionChangeType_Delete);
        // A stop left behind here would turn up in the next row's list.
        EXPECT_TRUE(storedStops().isEmpty());
    }
}

// A stop belongs to its account's trading day, not to the market server's
// ahead of it (a night session).
TEST_F(AutoStopLossEngineTest, StopsTakeTheirAccountsDay)
{
    moveMarketDay("20261215");
    configure("m", detail(5, 0));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 2, 1, 4000, 4000), Types::PositionChangeType_Add);
    const QList<LocalPriceCondOrderModel> stored = storedStops();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().tradingDay, 20261214);
}

// The stops are stored as today's stop-loss, the older lots' stop-loss, today's take-profit, the
// older lots' take-profit, so the pairs are 0 with 2 and 1 with 3.
TEST_F(AutoStopLossEngineTest, EachLegSharesItsIdentifierWithItsTakeProfitOnly)
{
    configure("rb", detail(5, 10));
    changePosition(position("rb2405", LOCTradeDirectionType_Buy, 2, 1, 4000, 4000));
    const QList<LocalPriceCondOrderModel> stored = storedStops();
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0].stopLossProfitOrderId, stored[2].stopLossProfitOrderId);
    EXPECT_EQ(stored[1].stopLossProfitOrderId, stored[3].stopLossProfitOrderId);
    EXPECT_NE(stored[0].stopLossProfitOrderId, stored[1].stopLossProfitOrderId);
    // Two null identifiers would compare equal as well, so the pairing needs this check too.
    EXPECT_FALSE(stored[0].stopLossProfitOrderId.isNull());
}

// The tick offset counts with setting 0 only: Case{0, 2} keeps a priceTick of 2, while settings 1
// and 2 store 0 although orderUdTick is 2 there as well.
TEST_F(AutoStopLossEngineTest, ClosingOrderPriceFollowsTheSetting)
{
    struct Case {
        int setting;
        int udTick;
        int orderPriceType;
        int priceTick;
    };
    for (const Case &c : {Case{0, 2, '1', 2}, Case{1, 2, '2', 0}, Case{2, 2, '3', 0}}) {
        AutoStopDetail setting = detail(5, 0);
        setting.orderPriceType = c.setting;
        setting.orderUdTick = c.udTick;
        configure("m", setting);
        changePosition(position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0));
        const QList<LocalPriceCondOrderModel> stored = storedStops();
        // The position is not deleted between the passes, so a size of 1 also shows that a
        // repeated change replaces the stop instead of adding one.
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].orderPriceType, c.orderPriceType);
        EXPECT_EQ(stored[0].priceTick, c.priceTick);
    }
}

// The trailing price starts from the position's average, 4000 - 20 = 3980, and the watermark from
// the held quote, 4012. Taking the stop from the watermark would give 3992. With the fixed
// distance off, the row has no fixed price.
TEST_F(AutoStopLossEngineTest, TrailingOnlyStopStartsAtTheHeldPrice)
{
    {
        // The block gives up the lock before the engine is driven; a reader of heldQuote on
        // another thread would otherwise wait for this one.
        std::lock_guard<std::mutex> lock(quoteMutex);
        heldQuote = quote(4012, 4011, 4013, "m2405");
    }
    configure("m", detail(0, 0, 20));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0));
    const QList<LocalPriceCondOrderModel> stored = storedStops();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].basePriceCond, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_DOUBLE_EQ(stored[0].moveStopLossPrice, 3980);
    EXPECT_DOUBLE_EQ(stored[0].maxPrice, 4012);
}

// A trailing stop made of an average between the ticks lies on the tick, as
// the fixed stop does: 4000.67 less 20 ticks of 1 is 3981, not 3980.67.
TEST_F(AutoStopLossEngineTest, TrailingStopOfAnAverageOffTheTickLiesOnTheTick)
{
    configure("m", detail(5, 0, 20));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 1, 2, 4000, 4001));
    const QList<LocalPriceCondOrderModel> stored = storedStops();
    ASSERT_EQ(stored.size(), 1);
    // The fixed stop is rounded by itself: 4000.67 less 5 is 3995.67, so 3996.
    EXPECT_EQ(stored[0].basePriceCond, 3996);
    EXPECT_EQ(stored[0].moveStopLossPrice, 3981);
}

// A distance beyond INT_MAX ticks places no stop, and the trader reads why
// in the log view; the other distances still make theirs.
TEST_F(AutoStopLossEngineTest, ADistanceBeyondAnyPriceIsRefusedAndSaid)
{
    // Both captures have to exist before the change that brings the message.
    LogCapture log;
    UserTextCapture user;
    // 1e11 per lot over a multiple of 10 and a tick of 1: 1e10 ticks.
    configure("m", detail(1e11, 10, 0, 1));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 2, 1, 4000, 4000));
    // The take-profit of 10 per lot over multiple 10 and tick 1 is one tick, so it lies at 4001
    // and covers all 3 lots.
    EXPECT_EQ(describeAll(storedStops()), QStringList({"1 1 3 >= 1 4001"}));
    const QString text = "自动止盈止损：合约m2405的止损距离超过2147483647个最小变动价位，不生成该条件单";
    EXPECT_EQ(log.count(text), 1);
    EXPECT_EQ(user.shown(text, 1), 1);
}

TEST_F(AutoStopLossEngineTest, AbsentHeldPriceLeavesTheWatermarkToTheFirstQuote)
{
    {
        std::lock_guard<std::mutex> lock(quoteMutex);
        // Only the first price is absent; the other two do not stand in for it.
        heldQuote = quote(InstrumentQuoteModel::absentPrice, 4011, 4013, "m2405");
    }
    configure("m", detail(0, 0, 20));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0));
    const QList<LocalPriceCondOrderModel> stored = storedStops();
    ASSERT_EQ(stored.size(), 1);
    // The absent marker must not be stored as a watermark, or later quotes would be measured
    // against something that is no price.
    EXPECT_EQ(stored[0].maxPrice, LocalPriceCondOrderModel::unsetPrice);
}

// A rebuild takes the lots and the fixed price from the new position but keeps the row ids and the
// trailing state, so a stop that has followed the market is not set back.
TEST_F(AutoStopLossEngineTest, RebuildRewritesTheRowsAndKeepsTheMovedStop)
{
    loggedIn = true;
    configure("m", detail(30, 30, 20));
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 3, 0, 4000, 0));
    const QList<LocalPriceCondOrderModel> first = storedStops();
    // Three distances make two rows: the fixed and the trailing stop-loss share one, the
    // take-profit has the other.
    ASSERT_EQ(first.size(), 2);
    // The market rises 7 ticks above the first watermark: the stop follows.
    push(quote(4000, 3999, 4001, "m2405"));
    // The watermark goes from 4000 to 4007 and takes the trailing price along, from 3980 to 3987.
    push(quote(4007, 4006, 4008, "m2405"));
    const LocalPriceCondOrderModel moved = storedStops().first();
    ASSERT_DOUBLE_EQ(moved.moveStopLossPrice, 3987);

    // Two lots closed, then the position grows again: the same two rows,
    // the moved stop not put back.
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0), Types::PositionChangeType_Update);
    // The new average of 3990 would put the trailing price at 3970, below the 3987 already
    // reached. The fixed price does follow the average: 3990 - 30 = 3960.
    changePosition(position("m2405", LOCTradeDirectionType_Buy, 2, 0, 3990, 0), Types::PositionChangeType_Update);
    const QList<LocalPriceCondOrderModel> rebuilt = storedStops();
    ASSERT_EQ(rebuilt.size(), 2);
    EXPECT_EQ(rebuilt[0].id, first[0].id);
    EXPECT_EQ(rebuilt[1].id, first[1].id);
    EXPECT_EQ(rebuilt[0].orderCount, 2);
    EXPECT_DOUBLE_EQ(rebuilt[0].basePriceCond, 3960);
    EXPECT_DOUBLE_EQ(rebuilt[0].moveStopLossPrice, 3987);
    EXPECT_DOUBLE_EQ(rebuilt[0].maxPrice, 4007);
    EXPECT_EQ(rebuilt[0].stopLossProfitOrderId, rebuilt[1].stopLossProfitOrderId);
    // Asks the table itself: neither change may leave an extra row behind.
    EXPECT_EQ(sqlite("select count(*) from LocalPriceCond"), "2");
}

TEST_F(AutoStopLossEngineTest, PositionsWithoutLotsOrDeletedLeaveNoStops)
{
    configure("rb", detail(5, 10));
    // An update down to zero lots has to work like a delete. The second pass also shows that a
    // position can get stops again after losing them.
    for (const auto type : {Types::PositionChangeType_Update, Types::PositionChangeType_Delete}) {
        changePosition(position("rb2405", LOCTradeDirectionType_Buy, 2, 1, 4000, 4000));
        ASSERT_EQ(storedStops().size(), 4);
        changePosition(position("rb2405", LOCTradeDirectionType_Buy, 0, 0, 0, 0), type);
        EXPECT_TRUE(storedStops().isEmpty());
    }
}

// With the last argument of detail() at 2, stops are made of opening fills and priced by them,
// while the position only limits how many lots they may cover.
TEST_F(AutoStopLossEngineTest, PerFillStopsAccumulateAndFollowThePosition)
{
    configure("p", detail(3, 4, 0, 0, 2));
    // Positions make nothing in this mode, closing fills neither.
    changePosition(position("p2405", LOCTradeDirectionType_Buy, 2, 0, 350.5, 0));
    trade(fill("p2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 351, 1));
    EXPECT_TRUE(storedStops().isEmpty());

    trade(fill("p2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 350.5, 2));
    trade(fill("p2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 351, 1));
    // At a tick of 0.5 the fill at 350.5 gives 350.5 - 3 x 0.5 = 349 and 350.5 + 4 x 0.5 = 352.5,
    // the one at 351 gives 349.5 and 353. Here a pair lies side by side, unlike the two legs of a
    // position.
    QList<LocalPriceCondOrderModel> stored = storedStops();
    EXPECT_EQ(describeAll(stored),
              QStringList({"1 1 2 <= 0 349", "1 1 2 >= 1 352.5", "1 1 1 <= 0 349.5", "1 1 1 >= 1 353"}));
    ASSERT_EQ(stored.size(), 4);
    EXPECT_EQ(stored[0].stopLossProfitOrderId, stored[1].stopLossProfitOrderId);
    EXPECT_NE(stored[0].stopLossProfitOrderId, stored[2].stopLossProfitOrderId);

    // The position shrinks to 2 lots: the stops are trimmed to it.
    changePosition(position("p2405", LOCTradeDirectionType_Buy, 2, 0, 350.6, 0), Types::PositionChangeType_Update);
    int stopLots = 0;
    // One side of the pairs is enough, as both sides stand for the same lots: 2 + 1 = 3 before the
    // change, 2 after it. The sum leaves open which fill's stop gave up the lot.
    for (const LocalPriceCondOrderModel &order : storedStops())
        stopLots += order.compareCond == 1 ? order.orderCount : 0;
    EXPECT_EQ(stopLots, 2);
    changePosition(position("p2405", LOCTradeDirectionType_Buy, 0, 0, 0, 0), Types::PositionChangeType_Delete);
    EXPECT_TRUE(storedStops().isEmpty());
}

TEST_F(AutoStopLossEngineTest, PerFillTrailingStopOnASellFill)
{
    configure("rb", detail(0, 0, 5, 0, 2));
    trade(fill("rb2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, 4000, 1));
    const QList<LocalPriceCondOrderModel> stored = storedStops();
    ASSERT_EQ(stored.size(), 1);
    // A sold lot is bought back when the price rises, hence 0 and >=. Offset 3 is used because the
    // lot was opened today at an exchange that tells today's lots apart. The -1e+09 is the fixed
    // price left unset.
    EXPECT_EQ(describe(stored[0]), "0 3 1 >= 0 -1e+09");
    EXPECT_DOUBLE_EQ(stored[0].moveStopLossPrice, 4005);
    EXPECT_DOUBLE_EQ(stored[0].maxPrice, 4000);
}

TEST_F(AutoStopLossEngineTest, PerFillMarginPercentUsesTheFillsMargin)
{
    // 2 lots x 350.5 x 0.1 x 10% = 7.01, over tick 0.5 rounds up to 15 ticks.
    configure("p", detail(10, 0, 0, 2, 2));
    trade(fill("p2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 350.5, 2));
    // 15 ticks of 0.5 are 7.5, and 350.5 - 7.5 = 343.
    EXPECT_EQ(describeAll(storedStops()), QStringList({"1 1 2 <= 0 343"}));
}

TEST_F(AutoStopLossEngineTest, ChangesBeforeTheStartAreIgnored)
{
    std::unique_ptr<LocalAutoStopLossManager> idle = makeStops();
    // Written straight to the database, where idle finds it at its start.
    LocalDBManager::instance()->updateLocalAutoStopLoss(
        [] {
            LocalAutoStopLoss row;
            AutoStopLossModel model;
            model.details.insert("m", detail(5, 0));
            row.detailJson = LocalAutoStopLossManager::writeAutoStopDetailJson(model);
            return row;
        }());
    idle->init();
    TraderData data = account();
    // Told between init() and the start. Were it queued and handled later, it would make a stop at
    // 3995.
    idle->positionChanged(&data, {position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0)},
                          Types::PositionChangeType_Add);
    // Without the wait an empty table could just mean that the work was not done yet.
    drain();
    EXPECT_TRUE(storedStops().isEmpty());
    emit idle->signalStartAutoStopLossThread();
    ASSERT_TRUE(waitFor([&] { return idle->isRunning(); }));
    // The setting was read and its code accepted, so the empty result below comes from the kind of
    // change and not from a missing setting.
    EXPECT_TRUE(idle->autoStopLossSettings().details.value("m").codeValid);
    // The registration's replay and a full refresh are not changes.
    for (const auto type : {Types::PositionChangeType_Init, Types::PositionChangeType_Refresh})
        idle->positionChanged(&data, {position("m2405", LOCTradeDirectionType_Buy, 1, 0, 4000, 0)}, type);
    drain();
    EXPECT_TRUE(storedStops().isEmpty());
}
