/*
 * Checks the functions that turn quotes, account orders and positions into what a price ladder
 * shows and does. Each test builds plain models with the two helpers or by hand, calls a static
 * function and compares the result with a table, so no window or trader engine takes part. The
 * fields a helper does not set keep their defaults.
 */
#include "form/trade/ClickPriceOrderPlanner.h"

#include <gtest/gtest.h>

namespace {
// Status '0' counts as a working order; the cancel test below shows that '1' counts too and '3'
// does not.
LOCOrderModel order(const char *id, char side, double price, int remaining, char status = '0')
{
    LOCOrderModel o;
    o.instrumentId = id;
    o.direction = LOCTradeDirectionType(side);
    o.limitPrice = price;
    o.volumeRemaining = remaining;
    o.status = LOCTradeOrderStatusType(status);
    return o;
}

LOCInvestorPositionModel position(const char *id, char side, int volume)
{
    LOCInvestorPositionModel p;
    p.instrumentId = id;
    p.direction = LOCTradeDirectionType(side);
    p.position = volume;
    return p;
}
} // namespace

TEST(ClickPriceOrderPlannerTest, LadderRowsStartHundredTicksAboveTheLastPrice)
{
    InstrumentQuoteModel quote;
    quote.instrumentID = "au2412";
    quote.lastPrice = 560.48f;
    quote.highestPrice = 561.0f;
    quote.lowestPrice = 559.0f;
    quote.bidPrice1 = 560.48f;
    quote.bidVolume1 = 7;
    quote.askPrice1 = 560.5f;
    quote.askVolume1 = 9;
    // Row i is priced 562.48 - 0.02 * i: 100 ticks above 560.48 is 562.48, and the last of 200
    // rows, 199 ticks lower, is 558.50.
    const auto rows = ClickPriceOrderPlanner::ladderRows(quote, 0.02f, 2);
    ASSERT_EQ(rows.size(), 200);
    EXPECT_FLOAT_EQ(rows.first().price, 562.48f);
    EXPECT_FLOAT_EQ(rows.last().price, 558.5f);
    struct Case
    {
        int index;
        float price;
        // Type 1 marks the highest price, 2 the lowest, 3 the best bid, 4 the best ask and 5 a row
        // that is none of these. Row 100 is also the last price, yet it is typed as the bid.
        int type;
    } cases[] = {{0, 562.48f, 5}, {74, 561.0f, 1}, {99, 560.5f, 4}, {100, 560.48f, 3}, {174, 559.0f, 2}, {150, 559.48f, 5}};
    for (const auto &c : cases) {
        EXPECT_FLOAT_EQ(rows[c.index].price, c.price) << c.index;
        EXPECT_EQ(rows[c.index].rowType, c.type) << c.index;
        EXPECT_EQ(rows[c.index].instrumentId, "au2412");
        EXPECT_EQ(rows[c.index].direction, LOCTradeDirectionType_Buy);
    }
    EXPECT_EQ(rows[99].askVolume, 9);
    EXPECT_FLOAT_EQ(rows[99].askPrice, 560.5f);
    EXPECT_EQ(rows[100].bidVolume, 7);
    // A row away from a side's best price holds -1 for that side, so an empty cell differs from a
    // volume.
    EXPECT_EQ(rows[100].askVolume, -1);
    EXPECT_EQ(rows[0].bidVolume, -1);
}

TEST(ClickPriceOrderPlannerTest, RowCancelsMatchDecimalPricesOnTicks)
{
    AccountOrderHolder first;
    first.orders = {order("rb2510", '0', 3500.2, 2), order("rb2510", '0', 3500.4, 1), order("rb2510", '1', 3500.2, 3),
                    order("rb2510", '0', 3500.2, 4, '3'), order("hc2510", '0', 3500.2, 5)};
    AccountOrderHolder second;
    second.orders = {order("rb2510", '0', 3500.2000001, 6, '1')};
    const QList<AccountOrderHolder *> holders{&first, &second};
    struct Case
    {
        char side;
        // Row prices are float and order prices double: 3500.2f is not exactly 3500.2, so the
        // match has to go by ticks of 0.2 and not by equality.
        float rowPrice;
        int matched;
        // For side '0' at 3500.2 the sum is 2 from the first account plus 6 from the second; the
        // status '3' order and the hc2510 order stay out.
        int remaining;
    } cases[] = {{'0', 3500.2f, 2, 8}, {'1', 3500.2f, 1, 3}, {'0', 3500.4f, 1, 1}, {'0', 3500.6f, 0, 0}};
    for (const auto &c : cases) {
        const auto orders =
            ClickPriceOrderPlanner::ordersAtRow(holders, "rb2510", LOCTradeDirectionType(c.side), c.rowPrice, 0.2);
        EXPECT_EQ(orders.size(), c.matched) << c.side << " " << c.rowPrice;
        EXPECT_EQ(ClickPriceOrderPlanner::remainingVolume(orders), c.remaining);
    }
    // With no direction given both sides count: three orders of the first account and one of the
    // second.
    EXPECT_EQ(ClickPriceOrderPlanner::workingOrders(holders, "rb2510", std::nullopt).size(), 4);
}

TEST(ClickPriceOrderPlannerTest, CancelCaptionsShowTheRemainingContracts)
{
    EXPECT_EQ(ClickPriceOrderPlanner::cancelCaption("撤买", 7), "撤买7");
    EXPECT_EQ(ClickPriceOrderPlanner::cancelCaption("撤全部", 0), "撤全部");
}

TEST(ClickPriceOrderPlannerTest, EachAccountOpensOrClosesByItsOwnPositions)
{
    const QList<LOCInvestorPositionModel> shortRebar{position("rb2510", '1', 3)};
    // A record with volume 0 is nothing to close, so the order has to open.
    const QList<LOCInvestorPositionModel> emptyShort{position("rb2510", '1', 0)};
    // Side '1' on the first leg and '0' on the second is the spread held on side '1', so a '0' row
    // closes it. One leg alone is not the spread and leads to an open.
    const QList<LOCInvestorPositionModel> legs{position("rb2510", '1', 2), position("rb2601", '0', 2)};
    struct Case
    {
        const QList<LOCInvestorPositionModel> *positions;
        const char *id;
        bool combination;
        char row;
        LOCTradeOffsetType expected;
    } cases[] = {
        {&shortRebar, "rb2510", false, '0', LOCTradeOffsetType_Close},
        {&shortRebar, "rb2510", false, '1', LOCTradeOffsetType_Open},
        {&emptyShort, "rb2510", false, '0', LOCTradeOffsetType_Open},
        {&shortRebar, "hc2510", false, '0', LOCTradeOffsetType_Open},
        {&legs, "SP rb2510&rb2601", true, '0', LOCTradeOffsetType_Close},
        {&legs, "SP rb2510&rb2601", true, '1', LOCTradeOffsetType_Open},
        {&shortRebar, "SP rb2510&rb2601", true, '0', LOCTradeOffsetType_Open},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClickPriceOrderPlanner::accountOffset(*c.positions, c.id, c.combination, LOCTradeDirectionType(c.row)),
                  c.expected)
            << c.id << " " << c.row;
}
