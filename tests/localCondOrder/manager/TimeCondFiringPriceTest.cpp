#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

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

LocalTimeCondOrderModel order(int rule, char direction, char offset, double stored = 1234.5)
{
    LocalTimeCondOrderModel model;
    model.orderPriceType = rule;
    model.direction = LOCTradeDirectionType(direction);
    model.offset = LOCTradeOffsetType(offset);
    model.orderPrice = stored;
    return model;
}

// The single-precision sum computed another way: two floats of close
// magnitude add exactly in double, and one rounding to float then gives the
// correctly rounded single-precision sum.
double float32Sum(float a, float b)
{
    return static_cast<double>(static_cast<float>(static_cast<double>(a) + static_cast<double>(b)));
}

} // namespace

TEST(TimeCondFiringPriceTest, RuleTable)
{
    const InstrumentQuoteModel q = quote();
    const float tick = 0.2f;
    struct Case {
        int rule;
        char direction;
        char offset;
        double price;
    };
    const Case cases[] = {
        {'0', '0', '0', double(q.bidPrice1)},
        {'0', '1', '1', double(q.askPrice1)},
        {'1', '0', '3', double(q.askPrice1)},
        {'1', '1', '0', double(q.bidPrice1)},
        {'2', '0', '0', double(q.upperLimitPrice)},
        {'2', '1', '0', double(q.lowerLimitPrice)},
        {'3', '0', '4', double(q.lastPrice)},
        {'3', '1', '0', double(q.lastPrice)},
        {'4', '0', '0', float32Sum(q.askPrice1, tick)},
        {'4', '1', '1', float32Sum(q.bidPrice1, -tick)},
        {'5', '0', '0', 1234.5},
        {'9', '1', '0', 1234.5},
        // Close-yesterday and unknown codes fall outside the side rules: the
        // stored price.
        {'0', '0', '4', 1234.5},
        {'1', '1', '4', 1234.5},
        {'2', '7', '0', 1234.5},
        {'4', '0', '2', 1234.5},
    };
    for (const Case &c : cases) {
        const std::optional<double> price =
            LocalTimeCondOrderManager::firingPrice(order(c.rule, c.direction, c.offset), q, tick);
        ASSERT_TRUE(price) << char(c.rule) << " " << c.direction << c.offset;
        EXPECT_EQ(*price, c.price) << char(c.rule) << " " << c.direction << c.offset;
    }
}

TEST(TimeCondFiringPriceTest, OverPriceIsFormedInSinglePrecision)
{
    const std::optional<double> sell =
        LocalTimeCondOrderManager::firingPrice(order('4', '1', '0'), quote(), 0.2f);
    ASSERT_TRUE(sell);
    EXPECT_EQ(*sell, float32Sum(3456.6f, -0.2f));
    // The double difference of the same operands is another number, off the
    // quote's price grid.
    EXPECT_NE(*sell, double(3456.6f) - double(0.2f));
}

// A counter or over price beyond the day's limits is refused by the broker:
// it stops at the limit; a quote without that limit bounds nothing.
TEST(TimeCondFiringPriceTest, OverPriceStaysWithinTheLimits)
{
    InstrumentQuoteModel q = quote();
    q.askPrice1 = q.upperLimitPrice;
    q.bidPrice1 = q.lowerLimitPrice;
    EXPECT_EQ(*LocalTimeCondOrderManager::firingPrice(order('4', '0', '0'), q, 0.2f), double(q.upperLimitPrice));
    EXPECT_EQ(*LocalTimeCondOrderManager::firingPrice(order('4', '1', '1'), q, 0.2f), double(q.lowerLimitPrice));
    q.upperLimitPrice = InstrumentQuoteModel::absentPrice;
    EXPECT_EQ(*LocalTimeCondOrderManager::firingPrice(order('4', '0', '0'), q, 0.2f), float32Sum(q.askPrice1, 0.2f));
}

TEST(TimeCondFiringPriceTest, AbsentPricesNeverPrice)
{
    for (float absent : {InstrumentQuoteModel::absentPrice, 0.0f, -5.0f}) {
        InstrumentQuoteModel q = quote();
        q.bidPrice1 = absent;
        q.lastPrice = absent;
        q.upperLimitPrice = absent;
        const struct {
            int rule;
            char direction;
        } cases[] = {{'0', '0'}, {'1', '1'}, {'3', '0'}, {'2', '0'}, {'4', '1'}};
        for (const auto &c : cases) {
            EXPECT_FALSE(LocalTimeCondOrderManager::firingPrice(order(c.rule, c.direction, '0'), q, 1.0f))
                << char(c.rule) << " " << absent;
        }
    }
}
