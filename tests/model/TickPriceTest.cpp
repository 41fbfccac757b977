#include "model/TickPrice.h"

#include "util/MoneyText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A price formed in single precision, as the quote and the product's tick
// give it, then widened.
double floatSum(float price, int ticks, float tick)
{
    return double(price + float(ticks) * tick);
}

} // namespace

TEST(TickPriceTest, PutsPricesFormedOfFloatsOnTheTickInDoublePrecision)
{
    const struct
    {
        double price;
        double tick;
        int decimals;
        double onTick;
    } cases[] = {
        // au, a tick of 0.02: the counter price and two ticks through it.
        {double(479.72f), 0.02, 2, 479.72},
        {floatSum(479.72f, -1, 0.02f), 0.02, 2, 479.70},
        {floatSum(479.72f, -2, 0.02f), 0.02, 2, 479.68},
        {double(479.56f), 0.02, 2, 479.56},
        // IF, a tick of 0.2.
        {double(3390.2f), 0.2, 1, 3390.2},
        {double(3398.6f), 0.2, 1, 3398.6},
        {floatSum(3390.2f, 2, 0.2f), 0.2, 1, 3390.6},
        {16951 * 0.2, 0.2, 1, 3390.2}, // 3390.2000000000003 in double
        // A tick of 0.05.
        {double(148.35f), 0.05, 2, 148.35},
        {floatSum(148.35f, 1, 0.05f), 0.05, 2, 148.40},
        {floatSum(148.35f, -3, 0.05f), 0.05, 2, 148.20},
        // Whole and half ticks.
        {floatSum(3901.0f, 1, 1.0f), 1, 0, 3902},
        {floatSum(985.5f, 1, 0.5f), 0.5, 1, 986},
        {double(12505.3f), 0.1, 1, 12505.3},
        // A tick read from single precision, with the product's decimals.
        {floatSum(3390.2f, 1, 0.2f), double(0.2f), 1, 3390.4},
        {floatSum(102.515f, 1, 0.005f), double(0.005f), 3, 102.52},
        // Decimals that do not write the tick do not cut it.
        {double(479.72f), 0.02, 0, 479.72},
        // Off the grid by more than noise: the nearest tick, halves away
        // from zero.
        {3390.3, 0.2, 1, 3390.4},
        {3390.29, 0.2, 1, 3390.2},
        // A combination's spread below zero.
        {double(-25.4f), 0.2, 1, -25.4},
        // Without a tick nothing is rounded.
        {479.7200012207031, 0, 2, 479.7200012207031},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.price << " / " << c.tick);
        const std::optional<double> price = TickPrice::onTick(c.price, c.tick, c.decimals);
        ASSERT_TRUE(price);
        // Exactly the double nearest the decimal: what the exchange reads as
        // on the tick.
        EXPECT_EQ(*price, c.onTick);
    }
}

TEST(TickPriceTest, NumbersNoPriceCanBeLeaveAtNoPrice)
{
    const double cases[] = {
        1e8, // an absent quote price
        1e20,
        99999999999999999999.0,
        -1e20,
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    for (double value : cases)
        EXPECT_FALSE(TickPrice::onTick(value, 0.2, 1)) << value;
}

TEST(TickPriceTest, TakesTheInstrumentsTickAndDecimals)
{
    InstrumentModel au;
    au.priceTick = 0.02;
    au.tickDecimals = 2;
    EXPECT_EQ(TickPrice::onTick(double(479.72f), au), 479.72);
    InstrumentModel unknown;
    EXPECT_EQ(TickPrice::onTick(479.72, unknown), 479.72);
}

TEST(TickPriceTest, ReadsAFloatAsTheDecimalItStandsFor)
{
    const struct
    {
        float price;
        double decimal;
    } cases[] = {
        {3398.6f, 3398.6}, {479.52f, 479.52}, {102.515f, 102.515}, {12505.3f, 12505.3},
        {0.1f, 0.1},       {-25.4f, -25.4},   {1e8f, 1e8},         {68500.0f, 68500},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TickPrice::decimalOf(c.price), c.decimal) << c.price;
    EXPECT_EQ(TickPrice::decimalOf(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
}

// Profits figured from quote prices read as their decimals show none of the
// floats' noise: 8.00 a contract on 600 contracts, and au 0.20 lower on a
// multiplier of 1000.
TEST(TickPriceTest, MoneyFromQuotePricesShowsNoFloatNoise)
{
    EXPECT_EQ(MoneyText::amount((TickPrice::decimalOf(3398.6f) - 3390.6) * 600), "4800.00");
    EXPECT_EQ(MoneyText::amount((TickPrice::decimalOf(479.52f) - 479.72) * 1000), "-200.00");
    // As the floats widened they read 4800.06 and -200.01.
    EXPECT_EQ(MoneyText::amount((double(3398.6f) - 3390.6) * 600), "4800.06");
    EXPECT_EQ(MoneyText::amount((double(479.52f) - 479.72) * 1000), "-200.01");
}
