/*
 * Checks the arithmetic that carries fills and order returns into orders and positions. Fills and
 * returns can arrive in either order, so an order keeps two counts: volumeNotFilled moves with the
 * fills, while volumeTraded and volumeRemaining can also come from returns. The tests cover a fill
 * applied to an order, a return taken after fills, the status drawn from both, and the lots,
 * averages and costs of a position as it is opened and closed. Each test runs a table of cases on
 * fresh models, so no state passes between them.
 */
#include "localctp/localunit/LOCFillArithmetic.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Instrument, hedge and time are fixed, as the tests compare them with these same literals. Only
// what changes the arithmetic is a parameter.
LOCTradeModel fillOf(LOCTradeDirectionType direction, LOCTradeOffsetType offset, int volume, double price)
{
    LOCTradeModel fill;
    fill.instrumentId = "rb2510";
    fill.direction = direction;
    fill.offset = offset;
    fill.hedge = LOCTradeHedgeType_Speculation;
    fill.volume = volume;
    fill.price = price;
    fill.tradeTime = "21:05:07";
    return fill;
}

// An order of volume lots of which notFilled are not yet counted by a fill,
// with what its returns last said.
LOCOrderModel orderOf(int volume, int notFilled, int traded, int remaining, double average,
                      LOCTradeOrderStatusType status)
{
    // The message "kept" is a marker: finding it after a fill proves that the fill left the
    // message alone.
    LOCOrderModel order;
    order.volume = volume;
    order.volumeNotFilled = notFilled;
    order.volumeTraded = traded;
    order.volumeRemaining = remaining;
    order.tradedAveragePrice = average;
    order.status = status;
    order.statusMessage = "kept";
    return order;
}

// The traded volume becomes volume less volumeNotFilled, not the old traded volume plus the fill.
// With 4 lots, none counted by fills but 3 already told by a return, a fill of 3 gives 3 traded
// and 1 remaining, not 6 traded. The average weighs by the fills' count as well: 2 lots at 100 and
// 3 at 110 give 530 / 5 = 106.
TEST(LOCFillArithmeticTest, AFillMovesItsOrderCountedByTheFillsWhateverTheReturnsSaid)
{
    struct Case
    {
        const char *name;
        LOCOrderModel before;
        // Tells whether the average in before is a real price for the earlier fills. An average of
        // 0 cannot tell this itself, since a spread may trade at 0: one lot at 0 and one at 4
        // average 2. When it is false the average stays 0, where weighing 2 lots at 0 with 3 at
        // 110 would invent 66.
        bool earlierPriced;
        int volume;
        double price;
        int notFilled, traded, remaining;
        double average;
        LOCTradeOrderStatusType status;
        const char *message;
    };
    const Case cases[] = {
        {"first fill of a working order", orderOf(5, 5, 0, 5, 0.0, LOCTradeOrderStatusType_NoTrade), true, 2, 100.0, 3,
         2, 3, 100.0, LOCTradeOrderStatusType_PartTraded, "部分成交"},
        {"last fill averages with the earlier ones",
         orderOf(5, 3, 2, 3, 100.0, LOCTradeOrderStatusType_PartTraded), true, 3, 110.0, 0, 5, 0, 106.0,
         LOCTradeOrderStatusType_AllTraded, "全部成交"},
        {"earlier fills of unknown price: no average made up from 0",
         orderOf(5, 3, 2, 3, 0.0, LOCTradeOrderStatusType_PartTraded), false, 3, 110.0, 0, 5, 0, 0.0,
         LOCTradeOrderStatusType_AllTraded, "全部成交"},
        {"a spread filled at 0, then at 4: 0 is a price",
         orderOf(2, 1, 1, 1, 0.0, LOCTradeOrderStatusType_PartTraded), true, 1, 4.0, 0, 2, 0, 2.0,
         LOCTradeOrderStatusType_AllTraded, "全部成交"},
        {"a spread's first fill at 0", orderOf(2, 2, 0, 2, 0.0, LOCTradeOrderStatusType_NoTrade), true, 1, 0.0, 1, 1, 1,
         0.0, LOCTradeOrderStatusType_PartTraded, "部分成交"},
        {"return counted the fill already", orderOf(4, 4, 3, 1, 0.0, LOCTradeOrderStatusType_PartTraded), true, 3,
         50.0, 1, 3, 1, 50.0, LOCTradeOrderStatusType_PartTraded, "部分成交"},
        {"fill of a cancelled order keeps its end", orderOf(4, 4, 0, 4, 0.0, LOCTradeOrderStatusType_Canceled), true,
         1, 50.0, 3, 1, 3, 50.0, LOCTradeOrderStatusType_Canceled, "kept"},
        {"fill of a refused order keeps its end", orderOf(2, 2, 0, 0, 0.0, LOCTradeOrderStatusType_Error), true, 2,
         50.0, 0, 2, 0, 50.0, LOCTradeOrderStatusType_Error, "kept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the table is const and applyFill changes the order in place.
        LOCOrderModel order = c.before;
        LOCFillArithmetic::applyFill(
            order, fillOf(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, c.volume, c.price), c.earlierPriced);
        EXPECT_EQ(order.volumeNotFilled, c.notFilled);
        EXPECT_EQ(order.volumeTraded, c.traded);
        EXPECT_EQ(order.volumeRemaining, c.remaining);
        EXPECT_DOUBLE_EQ(order.tradedAveragePrice, c.average);
        EXPECT_EQ(order.status, c.status);
        // The messages in the table are UTF-8 bytes, so they are decoded explicitly before
        // comparing.
        EXPECT_EQ(order.statusMessage, QString::fromUtf8(c.message));
        // orderOf sets no update time, so this value can only have come from the fill.
        EXPECT_EQ(order.updateTime, QString("21:05:07"));
    }
}

// The traded volume ends as the larger of what the return says and what the fills counted. With 5
// lots and 2 not filled, the fills counted 3, so a return of 1 traded and 4 remaining gives 3 and
// 2. A cancelled order's remaining 0 stays 0, although 4 of its lots never filled: the remaining
// volume is not simply recomputed from the traded one.
TEST(LOCFillArithmeticTest, AReturnNeverUndoesWhatTheFillsCounted)
{
    struct Case
    {
        const char *name;
        int notFilled, returnTraded, returnRemaining;
        int traded, remaining;
    };
    const Case cases[] = {
        {"return before any fill", 5, 2, 3, 2, 3},
        {"fills came first", 2, 1, 4, 3, 2},
        {"cancelled after a fill", 4, 1, 0, 1, 0},
        {"return behind a full fill", 0, 3, 2, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Traded starts at 0 whatever the fills counted, so a count above the return's can only
        // come from volumeNotFilled.
        LOCOrderModel order = orderOf(5, c.notFilled, 0, 5, 0.0, LOCTradeOrderStatusType_NoTrade);
        LOCFillArithmetic::takeReturnVolumes(order, c.returnTraded, c.returnRemaining);
        EXPECT_EQ(order.volumeTraded, c.traded);
        EXPECT_EQ(order.volumeRemaining, c.remaining);
    }
}

// Error, Canceled and Touched pass through whatever the volumes are. The other codes give way to
// them: nothing traded is NoTrade, some traded with lots remaining is PartTraded, and some traded
// with none remaining is AllTraded. So a return coded AllTraded with 1 traded and 2 remaining
// becomes PartTraded.
TEST(LOCFillArithmeticTest, AReturnStatusKeepsWhatItsCodesDecidedElseFollowsTheVolumes)
{
    struct Case
    {
        LOCTradeOrderStatusType returned;
        int traded, remaining;
        LOCTradeOrderStatusType expected;
    };
    const Case cases[] = {
        {LOCTradeOrderStatusType_Error, 0, 0, LOCTradeOrderStatusType_Error},
        {LOCTradeOrderStatusType_Canceled, 2, 0, LOCTradeOrderStatusType_Canceled},
        {LOCTradeOrderStatusType_Touched, 0, 3, LOCTradeOrderStatusType_Touched},
        {LOCTradeOrderStatusType_NoTrade, 3, 0, LOCTradeOrderStatusType_AllTraded},
        {LOCTradeOrderStatusType_AllTraded, 1, 2, LOCTradeOrderStatusType_PartTraded},
        {LOCTradeOrderStatusType_PartTraded, 0, 3, LOCTradeOrderStatusType_NoTrade},
    };
    for (const Case &c : cases) {
        // These cases have no name, so the numeric status code labels a failure.
        SCOPED_TRACE(std::to_string(c.returned));
        EXPECT_EQ(LOCFillArithmetic::returnStatus(c.returned, c.traded, c.remaining), c.expected);
    }
}

// An order of the broker's order list: its status by its volumes, where the
// broker's own code lags behind them.
TEST(LOCFillArithmeticTest, AListedOrdersStatusFollowsItsVolumes)
{
    // Differs from returnStatus when nothing is counted as traded: there PartTraded becomes
    // NoTrade, here the reported status stands. Once lots are traded the volumes decide, so 2 of 5
    // is PartTraded and 5 of 5 is AllTraded even if the report lags. Canceled, Error and Touched
    // are kept.
    struct Case
    {
        int volume, traded;
        LOCTradeOrderStatusType reported, expected;
    };
    const Case cases[] = {
        // Traded by a fill that came before the return carrying its volume.
        {5, 0, LOCTradeOrderStatusType_PartTraded, LOCTradeOrderStatusType_PartTraded},
        {5, 0, LOCTradeOrderStatusType_AllTraded, LOCTradeOrderStatusType_AllTraded},
        {5, 0, LOCTradeOrderStatusType_NoTrade, LOCTradeOrderStatusType_NoTrade},
        {5, 2, LOCTradeOrderStatusType_NoTrade, LOCTradeOrderStatusType_PartTraded},
        {5, 5, LOCTradeOrderStatusType_PartTraded, LOCTradeOrderStatusType_AllTraded},
        {5, 2, LOCTradeOrderStatusType_Canceled, LOCTradeOrderStatusType_Canceled},
        {5, 0, LOCTradeOrderStatusType_Error, LOCTradeOrderStatusType_Error},
        {5, 0, LOCTradeOrderStatusType_Touched, LOCTradeOrderStatusType_Touched},
    };
    for (const Case &c : cases) {
        LOCOrderModel o;
        o.volume = c.volume;
        o.volumeTraded = c.traded;
        o.volumeRemaining = c.volume - c.traded;
        o.status = c.reported;
        // The cast prints the status as its character code instead of a number.
        EXPECT_EQ(LOCFillArithmetic::listedStatus(o), c.expected) << c.traded << " " << char(c.reported);
    }
}

// The total is derived from the two lot counts, so a case cannot state a position whose parts
// disagree with it.
LOCInvestorPositionModel positionOf(int yesterday, int today, double openAverage, double todayAverage,
                                    double yesterdayAverage, double positionCost, double openCost)
{
    LOCInvestorPositionModel position;
    position.yesterdayVolume = yesterday;
    position.todayVolume = today;
    position.position = yesterday + today;
    position.openAveragePrice = openAverage;
    position.todayAveragePrice = todayAverage;
    position.yesterdayAveragePrice = yesterdayAverage;
    position.positionCost = positionCost;
    position.openCost = openCost;
    return position;
}

// An opening fill adds price x lots x multiple to both costs and reweighs the averages: 3 lots at
// 100 plus 1 at 120 give 420 / 4 = 105 overall. Today's average counts only today's lots, so 2 at
// 100 plus 1 at 120 give 320 / 3.
TEST(LOCFillArithmeticTest, AFillMovesThePositionsLotsAveragesAndCosts)
{
    // A close takes lots out at their own averages, not at the fill's price, and leaves the
    // averages as they are. From 1 lot of yesterday at 100 and 2 of today at 110, a plain close of
    // 2 takes one of each: positionCost drops by 1000 + 1100, from 3200 to 1100. openCost drops by
    // 2 x 105 x 10, from 3150 to 1050. CloseToday takes both from today instead, so positionCost
    // drops by 2200 to 1000.
    struct Case
    {
        const char *name;
        LOCInvestorPositionModel before;
        LOCTradeModel fill;
        LOCInvestorPositionModel after;
    };
    // Multiple 10 throughout.
    const Case cases[] = {
        {"opening a new position", LOCInvestorPositionModel(),
         fillOf(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2, 100.0),
         positionOf(0, 2, 100.0, 100.0, 0.0, 2000.0, 2000.0)},
        {"adding to today's lots", positionOf(1, 2, 100.0, 100.0, 100.0, 3000.0, 3000.0),
         fillOf(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1, 120.0),
         positionOf(1, 3, 105.0, 320.0 / 3, 100.0, 4200.0, 4200.0)},
        {"close-today takes today's lots", positionOf(1, 2, 105.0, 110.0, 100.0, 3200.0, 3150.0),
         fillOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 2, 130.0),
         positionOf(1, 0, 105.0, 110.0, 100.0, 1000.0, 1050.0)},
        {"a plain close takes yesterday's first, then today's", positionOf(1, 2, 105.0, 110.0, 100.0, 3200.0, 3150.0),
         fillOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 2, 130.0),
         positionOf(0, 1, 105.0, 110.0, 100.0, 1100.0, 1050.0)},
        {"a plain close without yesterday's lots", positionOf(0, 2, 110.0, 110.0, 0.0, 2200.0, 2200.0),
         fillOf(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close, 1, 90.0),
         positionOf(0, 1, 110.0, 110.0, 0.0, 1100.0, 1100.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCInvestorPositionModel position = c.before;
        // The fill's offset picks the operation, so one table covers opening and closing.
        if (c.fill.offset == LOCTradeOffsetType_Open)
            LOCFillArithmetic::openPosition(position, c.fill, 10);
        else
            LOCFillArithmetic::closePosition(position, c.fill, 10);
        EXPECT_EQ(position.position, c.after.position);
        EXPECT_EQ(position.todayVolume, c.after.todayVolume);
        EXPECT_EQ(position.yesterdayVolume, c.after.yesterdayVolume);
        // Compared with a small tolerance, since averages such as 320 / 3 have no exact binary
        // value.
        EXPECT_DOUBLE_EQ(position.openAveragePrice, c.after.openAveragePrice);
        EXPECT_DOUBLE_EQ(position.todayAveragePrice, c.after.todayAveragePrice);
        EXPECT_DOUBLE_EQ(position.positionCost, c.after.positionCost);
        EXPECT_DOUBLE_EQ(position.openCost, c.after.openCost);
    }
}

TEST(LOCFillArithmeticTest, AnOpeningFillNamesItsPositionAndAClosingFillTheOtherSide)
{
    // Starts from a default position, so the instrument, side and hedge checked below must have
    // been taken from the fill.
    LOCInvestorPositionModel position;
    LOCFillArithmetic::openPosition(position, fillOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, 1, 5.0),
                                       1);
    EXPECT_EQ(position.instrumentId, QString("rb2510"));
    EXPECT_EQ(position.direction, LOCTradeDirectionType_Sell);
    EXPECT_EQ(position.hedge, LOCTradeHedgeType_Speculation);
    // A closing fill trades against the side it reduces: a sell closes long lots, held as Buy, and
    // a buy closes short ones. Looking up the position by the fill's own direction would find the
    // wrong side.
    EXPECT_EQ(LOCFillArithmetic::closedDirection(LOCTradeDirectionType_Sell), LOCTradeDirectionType_Buy);
    EXPECT_EQ(LOCFillArithmetic::closedDirection(LOCTradeDirectionType_Buy), LOCTradeDirectionType_Sell);
}

} // namespace
