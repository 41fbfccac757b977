/*
 * Checks that MoneyText rounds amounts to cents and ratios to hundredths of a percent, without a
 * minus sign on a result of zero.
 */
#include "util/MoneyText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MoneyTextTest, AmountsToTheCentWithoutANegativeZero)
{
    // 0.125 is exact in binary, so it is a true tie and goes up to 0.13.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        {4800.0000000001, "4800.00"},
        {4799.999999999, "4800.00"},
        {-200.00000000003, "-200.00"},
        {-4.5e-10, "0.00"}, // noise of a flat position
        {-0.004, "0.00"},
        {-0.006, "-0.01"},
        {0.125, "0.13"},
        {-0.0, "0.00"},
        {1234567.891, "1234567.89"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyText::amount(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(MoneyTextTest, RatiosInPercentNeverReadMinusZero)
{
    // -0.00004 is -0.004%, which rounds to zero and loses its sign; -0.0001 is -0.01% and keeps
    // it.
    const struct
    {
        double ratio;
        const char *text;
    } cases[] = {
        {0.35, "35.00%"},
        {-1e-12, "0.00%"},
        {-0.00004, "0.00%"},
        {-0.0001, "-0.01%"},
        {0.0, "0.00%"},
        {std::numeric_limits<double>::quiet_NaN(), "--"},
        {std::numeric_limits<double>::infinity(), "--"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MoneyText::percent(c.ratio), QString::fromLatin1(c.text)) << c.ratio;
}

TEST(MoneyTextTest, CentsOfNoiseBelowZeroAreZero)
{
    // Asks for the sign bit because -0.0 compares equal to 0.0.
    EXPECT_FALSE(std::signbit(MoneyText::toCent(-4.5e-10)));
    EXPECT_EQ(MoneyText::toCent(4800.0586), 4800.06);
}
