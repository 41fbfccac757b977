#include "localCondOrder/manager/PriceCondTriggerRule.h"

#include <gtest/gtest.h>

#include <cmath>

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

// The comparison with the base or the moving stop, a thousandth of a tick of
// 1 apart at most.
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
        {">= a hair above the price", order(0, 3400.00005), 3400, true},
        {">= below", order(0, 3400), 3399, false},
        {"<= a hair below the price", order(1, 3399.99995), 3400, true},
        {"<= above", order(1, 3400), 3401, false},
        {"<= at the moving stop", order(1, 3300, 3400), 3400, true},
        {"unset base is no condition", order(0, unset), 3400, false},
        {"absent price", order(1, 3400), InstrumentQuoteModel::absentPrice, false},
        {"zero price", order(1, 3400), 0, false},
        {"unknown comparison", order(7, 3400), 3400, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PriceCondTriggerRule::meets(c.order, c.price, 1.0), c.meets) << c.name;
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

// A sell stop's moving stop follows each new high in whole ticks, the part
// of a tick not yet moved kept between the watermark and the price; a buy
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
    const Step steps[] = {{101.2f, true, 101, 96},      {101.2f, false, 101, 96},
                          {101.4f, false, 101, 96},     {101.6f, true, 101.5, 96.5},
                          {100.0f, false, 101.5, 96.5}, {InstrumentQuoteModel::absentPrice, false, 101.5, 96.5}};
    for (const Step &step : steps) {
        EXPECT_EQ(PriceCondTriggerRule::moveStop(sell, quote(step.last), 0.5), step.moved) << step.last;
        EXPECT_EQ(sell.maxPrice, step.watermark) << step.last;
        EXPECT_EQ(sell.moveStopLossPrice, step.stop) << step.last;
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
    // Without a tick only the watermark follows.
    EXPECT_TRUE(PriceCondTriggerRule::moveStop(buy, quote(3370), 0.0));
    EXPECT_DOUBLE_EQ(buy.maxPrice, 3370);
    EXPECT_DOUBLE_EQ(buy.moveStopLossPrice, 3410);
    EXPECT_FALSE(PriceCondTriggerRule::moveStop(buy, quote(3375), 0.0));
}

namespace {

// A tick, with the decimals that write it and the first of the start prices
// a market of that tick quotes.
struct TickScale {
    double tick;
    int decimals;
    double firstStart;
};

const TickScale kTickScales[] = {
    {1, 0, 3386},           {0.2, 1, 3386.2},      {0.02, 2, 479.72},        {0.005, 3, 102.435},
    {0.00005, 5, 1.08285}, {1e-5, 5, 1.08283},    {1e-8, 8, 0.00123456},
};

// Prices of the scale as exact decimals: whole units of its last decimal,
// written as the double nearest the decimal.
struct Decimals {
    explicit Decimals(const TickScale &scale)
        : unitsPerOne(std::pow(10.0, scale.decimals))
        , tickUnits(std::llround(scale.tick * unitsPerOne))
        , firstUnits(std::llround(scale.firstStart * unitsPerOne))
    {
    }

    // Start price n (three ticks above the one before), moved by whole ticks.
    double price(int start, long long ticks) const
    {
        return double(firstUnits + (3 * start + ticks) * tickUnits) / unitsPerOne;
    }

    double unitsPerOne;
    long long tickUnits;
    long long firstUnits;
};

// A quote as the client holds it: single precision.
InstrumentQuoteModel quoteAt(double price)
{
    return quote(float(price), float(price), float(price));
}

} // namespace

// On every tick from 1 to 1e-8, from 200 start prices each, with the quotes'
// single-precision prices: each of ten one-tick rises moves a sell stop and
// its watermark up exactly one tick, each of ten one-tick falls a buy stop
// and its watermark down one.
TEST(PriceCondTriggerRuleTest, StopsMoveExactlyTheTicksRisenOnEveryTick)
{
    for (const TickScale &scale : kTickScales) {
        SCOPED_TRACE(testing::Message() << "tick " << scale.tick);
        const Decimals at(scale);
        int wrong = 0;
        for (int start = 0; start < 200; ++start) {
            LocalPriceCondOrderModel sell = order(1, unset, at.price(start, -5));
            sell.direction = LOCTradeDirectionType_Sell;
            sell.maxPrice = at.price(start, 0);
            LocalPriceCondOrderModel buy = order(0, unset, at.price(start, 5));
            buy.direction = LOCTradeDirectionType_Buy;
            buy.maxPrice = at.price(start, 0);
            for (int step = 1; step <= 10; ++step) {
                const bool sellMoved = PriceCondTriggerRule::moveStop(sell, quoteAt(at.price(start, step)), scale.tick);
                const bool buyMoved = PriceCondTriggerRule::moveStop(buy, quoteAt(at.price(start, -step)), scale.tick);
                const bool right = sellMoved && sell.moveStopLossPrice == at.price(start, step - 5)
                                   && sell.maxPrice == at.price(start, step) && buyMoved
                                   && buy.moveStopLossPrice == at.price(start, 5 - step)
                                   && buy.maxPrice == at.price(start, -step);
                if (!right && ++wrong <= 3)
                    ADD_FAILURE() << "start " << at.price(start, 0) << " step " << step << ": sell stop "
                                  << sell.moveStopLossPrice << ", buy stop " << buy.moveStopLossPrice;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// On every tick, from 200 levels each: a condition is met when the price it
// compares (last, bid or ask) reaches its level, and never a tick before.
TEST(PriceCondTriggerRuleTest, ConditionsAreMetAtTheirPriceNeverATickBefore)
{
    struct Quote {
        int compare;
        long long ticks;
        bool met;
    };
    const Quote quotes[] = {{0, -1, false}, {0, 0, true}, {0, 1, true}, {1, 1, false}, {1, 0, true}, {1, -1, true}};
    for (const TickScale &scale : kTickScales) {
        SCOPED_TRACE(testing::Message() << "tick " << scale.tick);
        const Decimals at(scale);
        int wrong = 0;
        for (int start = 0; start < 200; ++start) {
            const double level = at.price(start, 0);
            for (int kind = 0; kind < 3; ++kind) {
                for (const Quote &q : quotes) {
                    LocalPriceCondOrderModel model = order(q.compare, level);
                    model.condOrderPriceType = kind;
                    bool moved = false;
                    const bool met =
                        PriceCondTriggerRule::evaluate(model, quoteAt(at.price(start, q.ticks)), scale.tick, &moved);
                    if (met != q.met && ++wrong <= 3)
                        ADD_FAILURE() << "level " << level << (q.compare == 0 ? " >= " : " <= ") << "price "
                                      << at.price(start, q.ticks) << " kind " << kind;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}
