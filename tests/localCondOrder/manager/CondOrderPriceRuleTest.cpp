#include "localCondOrder/manager/CondOrderPriceRule.h"

#include <gtest/gtest.h>

namespace {

InstrumentQuoteModel quote()
{
    InstrumentQuoteModel q;
    q.instrumentID = QStringLiteral("rb2405");
    q.lastPrice = 3456.7f;
    q.bidPrice1 = 3456.6f;
    q.askPrice1 = 3456.9f;
    q.upperLimitPrice = 3700.1f;
    q.lowerLimitPrice = 3200.3f;
    return q;
}

// The single-precision sum computed another way: two floats are added exactly
// in double (their exponents are close), and the one rounding to float gives
// the correctly rounded single-precision result.
double float32Sum(float a, float b)
{
    return static_cast<double>(static_cast<float>(static_cast<double>(a) + static_cast<double>(b)));
}

} // namespace

TEST(CondOrderPriceRuleTest, RuleTable)
{
    const InstrumentQuoteModel q = quote();
    const double stored = 1234.5;
    const float tick = 0.2f;
    struct Case {
        int rule;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        CondOrderPriceRule::Outcome outcome;
        double price;
    };
    const LOCTradeDirectionType buy = LOCTradeDirectionType_Buy;
    const LOCTradeDirectionType sell = LOCTradeDirectionType_Sell;
    const Case cases[] = {
        {'0', buy, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, double(q.bidPrice1)},
        {'0', sell, LOCTradeOffsetType_Close, CondOrderPriceRule::Priced, double(q.askPrice1)},
        {'1', buy, LOCTradeOffsetType_CloseToday, CondOrderPriceRule::Priced, double(q.askPrice1)},
        {'1', sell, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, double(q.bidPrice1)},
        {'2', buy, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, double(q.upperLimitPrice)},
        {'2', sell, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, double(q.lowerLimitPrice)},
        {'3', buy, LOCTradeOffsetType_CloseYesterday, CondOrderPriceRule::Priced, double(q.lastPrice)},
        {'3', sell, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, double(q.lastPrice)},
        {'4', buy, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, float32Sum(q.askPrice1, tick)},
        {'4', sell, LOCTradeOffsetType_Close, CondOrderPriceRule::Priced, float32Sum(q.bidPrice1, -tick)},
        {'5', buy, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, stored},
        {'9', sell, LOCTradeOffsetType_Open, CondOrderPriceRule::Priced, stored},
        // Close-yesterday is outside the side-dependent rules: the stored price.
        {'0', buy, LOCTradeOffsetType_CloseYesterday, CondOrderPriceRule::WrongSide, stored},
        {'1', sell, LOCTradeOffsetType_CloseYesterday, CondOrderPriceRule::WrongSide, stored},
        {'2', LOCTradeDirectionType('7'), LOCTradeOffsetType_Open, CondOrderPriceRule::WrongSide, stored},
        {'4', buy, LOCTradeOffsetType_ForceClose, CondOrderPriceRule::WrongSide, stored},
    };
    for (const Case &c : cases) {
        const CondOrderPriceRule::Result result = CondOrderPriceRule::price(c.rule, c.direction, c.offset, q, tick, stored);
        EXPECT_EQ(result.outcome, c.outcome) << char(c.rule) << " " << char(c.direction) << char(c.offset);
        EXPECT_EQ(result.price, c.price) << char(c.rule) << " " << char(c.direction) << char(c.offset);
    }
}

TEST(CondOrderPriceRuleTest, TickIsAddedInSinglePrecision)
{
    const InstrumentQuoteModel q = quote();
    const CondOrderPriceRule::Result sell = CondOrderPriceRule::price(
        '4', LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, q, 0.2f, 0.0);
    EXPECT_EQ(sell.price, float32Sum(3456.6f, -0.2f));
    // The double difference of the same operands is another number: the
    // order would leave the quote's price grid.
    EXPECT_NE(sell.price, double(3456.6f) - double(0.2f));
}

TEST(CondOrderPriceRuleTest, AbsentPricesNeverPrice)
{
    const float absentOnes[] = {InstrumentQuoteModel::absentPrice, 0.0f, -5.0f};
    for (float absent : absentOnes) {
        InstrumentQuoteModel q = quote();
        q.bidPrice1 = absent;
        q.lastPrice = absent;
        q.upperLimitPrice = absent;
        struct Case {
            int rule;
            LOCTradeDirectionType direction;
        } cases[] = {{'0', LOCTradeDirectionType_Buy}, {'1', LOCTradeDirectionType_Sell},
                     {'3', LOCTradeDirectionType_Buy}, {'2', LOCTradeDirectionType_Buy},
                     {'4', LOCTradeDirectionType_Sell}};
        for (const Case &c : cases) {
            EXPECT_EQ(CondOrderPriceRule::price(c.rule, c.direction, LOCTradeOffsetType_Open, q, 1.0f, 10.0).outcome,
                      CondOrderPriceRule::Absent)
                << char(c.rule) << " " << absent;
        }
    }
}
