#include "localCondOrder/manager/PriceCondTriggerRule.h"

#include <gtest/gtest.h>

namespace {

constexpr double unset = LocalPriceCondOrderModel::unsetPrice;

InstrumentQuoteModel quote(float last, float bid = 3399, float ask = 3401)
{
    InstrumentQuoteModel model;
    model.lastPrice = last;
    model.bidPrice1 = bid;
    model.askPrice1 = ask;
    return model;
}

LocalPriceCondOrderModel order(int compare, double base, double movingStop = unset)
{
    LocalPriceCondOrderModel model;
    model.compareCond = compare;
    model.basePriceCond = base;
    model.moveStopLossPrice = movingStop;
    model.sumCond = 1;
    return model;
}

} // namespace

// The comparison with the base or the moving stop, within the tolerance.
TEST(PriceCondTriggerRuleTest, Comparison)
{
    struct Case {
        const char *name;
        LocalPriceCondOrderModel order;
        double price;
        bool meets;
    };
    const Case cases[] = {
        {">= at the base", order(0, 3400), 3400, true},
        {">= within the tolerance below", order(0, 3400.00005), 3400, true},
        {">= below", order(0, 3400), 3399, false},
        {"<= within the tolerance above", order(1, 3399.99995), 3400, true},
        {"<= above", order(1, 3400), 3401, false},
        {"<= at the moving stop", order(1, 3300, 3400), 3400, true},
        {"unset base is no condition", order(0, unset), 3400, false},
        {"absent price", order(1, 3400), InstrumentQuoteModel::absentPrice, false},
        {"zero price", order(1, 3400), 0, false},
        {"unknown comparison", order(7, 3400), 3400, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceCondTriggerRule::meets(c.order, c.price), c.meets) << c.name;
}

// A run of qualifying quotes fires; a quote that fails ends the run.
TEST(PriceCondTriggerRuleTest, ConsecutiveQuotes)
{
    LocalPriceCondOrderModel model = order(1, 3400);
    model.sumCond = 3;
    const float lasts[] = {3400, 3390, 3450, 3380, 3370, 3360};
    const bool fires[] = {false, false, false, false, false, true};
    for (int i = 0; i < 6; ++i) {
        bool moved = true;
        EXPECT_EQ(PriceCondTriggerRule::evaluate(model, quote(lasts[i]), 1.0, &moved), fires[i]) << i;
        EXPECT_FALSE(moved);
    }
    // The bid and the ask are compared when the order says so.
    LocalPriceCondOrderModel onBid = order(0, 3400);
    onBid.condOrderPriceType = 1;
    EXPECT_DOUBLE_EQ(PriceCondTriggerRule::comparedPrice(onBid, quote(3300, 3400, 3402)), 3400);
    onBid.condOrderPriceType = 2;
    EXPECT_DOUBLE_EQ(PriceCondTriggerRule::comparedPrice(onBid, quote(3300, 3400, 3402)), 3402);
}

// A sell stop's moving stop follows each new high in whole ticks; a buy
// stop's each new low.
TEST(PriceCondTriggerRuleTest, MovingStop)
{
    LocalPriceCondOrderModel sell = order(1, unset, 95);
    sell.isStopLossProfit = 2;
    sell.direction = LOCTradeDirectionType_Sell;
    sell.maxPrice = 100;
    struct Step {
        float last;
        bool moved;
        double watermark;
        double stop;
    };
    const Step steps[] = {{101.2f, true, 101.2, 96}, {101.2f, false, 101.2, 96}, {101.4f, true, 101.4, 96},
                          {InstrumentQuoteModel::absentPrice, false, 101.4, 96}};
    for (const Step &step : steps) {
        EXPECT_EQ(PriceCondTriggerRule::moveStop(sell, quote(step.last), 0.5), step.moved) << step.last;
        EXPECT_NEAR(sell.maxPrice, step.watermark, 1e-4);
        EXPECT_DOUBLE_EQ(sell.moveStopLossPrice, step.stop);
    }

    LocalPriceCondOrderModel buy = order(0, unset, 3420);
    buy.direction = LOCTradeDirectionType_Buy;
    buy.maxPrice = 3400;
    EXPECT_TRUE(PriceCondTriggerRule::moveStop(buy, quote(3390), 1.0));
    EXPECT_DOUBLE_EQ(buy.moveStopLossPrice, 3410);
    // Without a watermark the first price starts one and the stop stays.
    buy.maxPrice = unset;
    EXPECT_TRUE(PriceCondTriggerRule::moveStop(buy, quote(3380), 1.0));
    EXPECT_DOUBLE_EQ(buy.maxPrice, 3380);
    EXPECT_DOUBLE_EQ(buy.moveStopLossPrice, 3410);
}
