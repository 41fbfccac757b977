/*
 * Checks the text and colour that QuoteCellFormat gives a quote cell, mostly as tables of input
 * and expected Cell. Prices and changes are red above the previous settlement, green below it and
 * grey when equal; counts are yellow. A value that is missing or cannot be used becomes a grey
 * "-", and many rows sit on the border between such a value and a real one.
 */
#include "form/market/QuoteCellFormat.h"

#include <gtest/gtest.h>

namespace {

using Cell = QuoteCellFormat::Cell;
constexpr float absent = InstrumentQuoteModel::absentPrice;

const QColor red = QuoteCellFormat::red;
const QColor green = QuoteCellFormat::green;
const QColor grey = QuoteCellFormat::grey;
const QColor yellow = QuoteCellFormat::yellow;

TEST(QuoteCellFormatTest, Prices)
{
    struct Case
    {
        float value;
        float preSettlement;
        bool combination;
        int decimals;
        Cell expected;
    };
    // Without a previous settlement the two kinds differ: an ordinary price keeps its number in
    // grey, while a combination's becomes "-".
    const Case cases[] = {
        {3600, 3500, false, 0, {"3600", red}},
        {3400, 3500, false, 1, {"3400.0", green}},
        {3500, 3500, false, 2, {"3500.00", grey}},
        {absent, 3500, false, 2, {"-", grey}},
        {0, 3500, false, 2, {"-", grey}},
        {-5, 3500, false, 2, {"-", grey}},
        // No previous settlement: the number without a direction.
        {3600, absent, false, 0, {"3600", grey}},
        // A combination's prices may be 0 or below, with its decimals too.
        {0, 10, true, 2, {"0.00", green}},
        {-12.5f, 10, true, 2, {"-12.50", green}},
        {1234567, 10, true, 1, {"1234567.0", red}},
        {102.205f, 102.2f, false, 3, {"102.205", red}},
        {absent, 10, true, 2, {"-", grey}},
        {5, absent, true, 2, {"-", grey}},
        {2e8f, 10, true, 2, {"-", grey}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuoteCellFormat::price(c.value, c.preSettlement, c.combination, c.decimals), c.expected)
            << c.value << " " << c.preSettlement << " " << c.combination;
}

TEST(QuoteCellFormatTest, Changes)
{
    struct Case
    {
        float last;
        float preSettlement;
        Cell change;
        Cell percent;
    };
    // The change is last minus previous settlement, the percentage that change over the previous
    // settlement: 3600 - 3500 = 100, and 100 / 3500 = 2.86%. With a previous settlement of 0 the
    // change still shows, but there is nothing to divide by.
    const Case cases[] = {
        {3600, 3500, {"100.00", red}, {"2.86%", red}},
        {3400, 3500, {"-100.00", green}, {"-2.86%", green}},
        {3500, 3500, {"0.00", grey}, {"0.00%", grey}},
        {absent, 3500, {"-", grey}, {"-", grey}},
        {3500, absent, {"-", grey}, {"-", grey}},
        {5, 0, {"5.00", red}, {"-", grey}},
        // A last price of 0 is no trade yet for an ordinary instrument.
        {0, 3500, {"-", grey}, {"-", grey}},
    };
    for (const Case &c : cases) {
        InstrumentQuoteModel quote;
        quote.lastPrice = c.last;
        quote.preSettlementPrice = c.preSettlement;
        EXPECT_EQ(QuoteCellFormat::change(quote, 2, false), c.change) << c.last << " " << c.preSettlement;
        EXPECT_EQ(QuoteCellFormat::change(quote, 2, true), c.percent) << c.last << " " << c.preSettlement;
    }
    InstrumentQuoteModel combination;
    combination.lastPrice = -2;
    combination.preSettlementPrice = 4;
    // -2 - 4 = -6, and -6 / 4 = -150%. The decimals argument shapes only the change; the
    // percentage keeps two places even when it is 0.
    EXPECT_EQ(QuoteCellFormat::change(combination, 0, false, true), (Cell{"-6", green}));
    EXPECT_EQ(QuoteCellFormat::change(combination, 0, true, true), (Cell{"-150.00%", green}));
}

TEST(QuoteCellFormatTest, CountsAndTurnover)
{
    EXPECT_EQ(QuoteCellFormat::count(12), (Cell{"12", yellow}));
    EXPECT_EQ(QuoteCellFormat::count(0), (Cell{"0", yellow}));
    EXPECT_EQ(QuoteCellFormat::count(-1), (Cell{"-", grey}));
    // 99999999 is an ordinary count unless the second argument is true; then it stands for no
    // value, while 99999998 stays a number.
    EXPECT_EQ(QuoteCellFormat::count(99999999), (Cell{"99999999", yellow}));
    EXPECT_EQ(QuoteCellFormat::count(99999999, true), (Cell{"-", grey}));
    EXPECT_EQ(QuoteCellFormat::count(99999998, true), (Cell{"99999998", yellow}));

    struct Case
    {
        double turnover;
        QString text;
    };
    // The unit is chosen before rounding: 99999999 is still below the step to 亿, so it rounds up
    // to 10000.00万 and not to 1.00亿. 4.3e9 is more than a 32-bit int holds.
    const Case cases[] = {
        {-1.0, "-"},
        {0.0, QStringLiteral("0.00万")},
        {99999999.0, QStringLiteral("10000.00万")},
        {100000000.0, QStringLiteral("1.00亿")},
        {4.3e9, QStringLiteral("43.00亿")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QuoteCellFormat::turnover(c.turnover).text, c.text) << c.turnover;
}

TEST(QuoteCellFormatTest, DayIncreaseNeedsBothOpenInterests)
{
    struct Case
    {
        int openInterest;
        int preOpenInterest;
        QString text;
    };
    // -1 means missing on either side. Plain subtraction would turn the last row into "0" and the
    // row {-1, 198000} into "-198001".
    const Case cases[] = {
        {200000, 198000, "2000"},
        {198000, 200000, "-2000"},
        {5, 5, "0"},
        {-1, 198000, "-"},
        {200000, -1, "-"},
        {-1, -1, "-"},
    };
    for (const Case &c : cases) {
        InstrumentQuoteModel quote;
        quote.openInterest = c.openInterest;
        quote.preOpenInterest = c.preOpenInterest;
        const Cell cell = QuoteCellFormat::dayIncrease(quote);
        EXPECT_EQ(cell.text, c.text) << c.openInterest << " " << c.preOpenInterest;
        // A falling open interest stays yellow too; the sign picks no colour here.
        EXPECT_EQ(cell.colour, c.text == "-" ? grey : yellow);
    }
}

} // namespace
