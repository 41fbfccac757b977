/*
 * Checks the planner's two static functions on hand-built values, with no engine, broker or
 * database. One picks the keys of working orders to cancel before a stop fires, the other forms
 * the limit price from a quote. Both start from the same sell-to-close order, and each test
 * changes just the fields it is about, so the builders' defaults have to keep matching each other.
 */
#include "localCondOrder/manager/PriceCondFiringPlanner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

LocalPriceCondOrderModel sellClose()
{
    LocalPriceCondOrderModel order;
    order.instrumentId = "rb2405";
    order.direction = LOCTradeDirectionType_Sell;
    order.offset = LOCTradeOffsetType_Close;
    order.hedgeType = LOCTradeHedgeType_Speculation;
    order.orderCount = 3;
    order.orderPrice = 3500;
    return order;
}

// Instrument, direction, offset and hedge flag repeat those of sellClose(), so an order counts as
// a match until a test changes one of them.
LOCOrderModel working(const char *key, int orderRef, LOCTradeOrderStatusType status = LOCTradeOrderStatusType_NoTrade)
{
    LOCOrderModel order;
    order.orderKey = key;
    order.orderRef = orderRef;
    order.instrumentId = "rb2405";
    order.direction = LOCTradeDirectionType_Sell;
    order.offset = LOCTradeOffsetType_Close;
    order.hedge = LOCTradeHedgeType_Speculation;
    order.status = status;
    return order;
}

} // namespace

// The working orders a cancel-first stop cancels: the account's own of its
// instrument, side, offset and hedge flag, still working.
TEST(PriceCondFiringPlannerTest, OrdersToCancel)
{
    LOCOrderModel otherSide = working("1|1|13", 13);
    otherSide.direction = LOCTradeDirectionType_Buy;
    // Close and CloseToday count as different offsets here, so this order must stay out of the
    // result.
    LOCOrderModel otherOffset = working("1|1|14", 14);
    otherOffset.offset = LOCTradeOffsetType_CloseToday;
    const QList<LOCOrderModel> orders{working("1|1|11", 11), working("1|1|12", 12, LOCTradeOrderStatusType_PartTraded),
                                      working("1|1|15", 15, LOCTradeOrderStatusType_AllTraded), otherSide,
                                      otherOffset, working("1|1|16", 16), working("1|1|17", 17)};
    // 16 is a strategy's, 17 a roll-over's.
    const auto ownedElsewhere = [](const QString &tradeId, int orderRef) {
        return tradeId == "1" && (orderRef == 16 || orderRef == 17);
    };
    QList<QString> keys = PriceCondFiringPlanner::ordersToCancel(sellClose(), "1", orders, ownedElsewhere).values();
    // Sorted so that the comparison does not depend on the order in which the keys come back.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QList<QString>{"1|1|11", "1|1|12"}));
}

TEST(PriceCondFiringPlannerTest, LimitPrice)
{
    InstrumentQuoteModel quote;
    quote.bidPrice1 = 3500;
    quote.askPrice1 = 3501;
    quote.upperLimitPrice = 3800;
    quote.lowerLimitPrice = 3200;
    LocalPriceCondOrderModel order = sellClose();
    order.orderPriceType = '1';
    // A number of ticks, not a size: the sell takes the bid less two ticks of 0.2, 3500 - 0.4 =
    // 3499.6.
    order.priceTick = 2;
    EXPECT_NEAR(*PriceCondFiringPlanner::limitPrice(order, quote, 0.2, 1.0), 3499.6, 1e-6);
    order.orderPriceType = '4';
    // Rule '4' ignores priceTick and steps from the bid by the last argument: 3500 - 1.0 = 3499.
    EXPECT_NEAR(*PriceCondFiringPlanner::limitPrice(order, quote, 0.2, 1.0), 3499, 1e-6);
}

// Prices formed of single-precision quote prices and a product tick leave
// as the doubles of their decimals on the tick (479.58f is 479.579986...).
TEST(PriceCondFiringPlannerTest, LimitPricesLeaveOnTheTick)
{
    InstrumentQuoteModel quote;
    quote.bidPrice1 = 479.52f;
    quote.askPrice1 = 479.58f;
    quote.upperLimitPrice = 512.42f;
    quote.lowerLimitPrice = 445.38f;
    const struct
    {
        LOCTradeDirectionType direction;
        // Buys under '1' and '4' start from the ask, sells from the bid: 479.58 + 2 * 0.02 =
        // 479.62. Rule '2' gives the upper limit to a buy and the lower to a sell, and '0' gives
        // this sell the ask.
        char rule;
        int extraTicks;
        double price;
    } cases[] = {
        {LOCTradeDirectionType_Buy, '1', 2, 479.62},  {LOCTradeDirectionType_Sell, '1', 1, 479.50},
        {LOCTradeDirectionType_Buy, '4', 0, 479.60},  {LOCTradeDirectionType_Sell, '2', 0, 445.38},
        {LOCTradeDirectionType_Buy, '2', 0, 512.42},  {LOCTradeDirectionType_Sell, '0', 0, 479.58},
    };
    for (const auto &c : cases) {
        LocalPriceCondOrderModel order = sellClose();
        order.direction = c.direction;
        order.orderPriceType = c.rule;
        order.priceTick = c.extraTicks;
        // Exact equality, unlike the tolerance above, because a leftover single-precision tail
        // must fail.
        EXPECT_EQ(PriceCondFiringPlanner::limitPrice(order, quote, 0.02, 0.02f), c.price) << c.rule;
    }
}
