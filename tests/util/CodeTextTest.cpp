/*
 * Checks the functions that turn codes, prices and combination ids into what the user reads. Each
 * test runs a table of inputs through one function and prints the failing input, so a new case is
 * one more row. Code tables include values outside the known set, because the fallback text is
 * part of what is expected. The price tests also fix the rounding, the values shown as "-" and
 * independence from the C locale.
 */
#include "util/CodeText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Holds the code as an int so that one type serves both numeric codes and character codes; the
// tests cast it to the type each function takes.
struct CodeCase {
    int code;
    QString text;
};

} // namespace

TEST(CodeTextTest, ResultCodes)
{
    // An unknown code is appended in decimal with its sign. Zero is the one success: 1 is as
    // unknown as -1.
    const CodeCase cases[] = {
        {0, QStringLiteral("成功")},
        {-999, QStringLiteral("账户连接状态错误")},
        {-1000, QStringLiteral("未能找到该账户")},
        {-9999, QStringLiteral("发生了未知错误")},
        {-1, QStringLiteral("无法识别的错误代码:-1")},
        {1, QStringLiteral("无法识别的错误代码:1")},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(resultCodeText(c.code), c.text) << c.code;
}

// The table's refusals are the client's own; success and the codes it does
// not know are not.
TEST(CodeTextTest, ClientResultCodes)
{
    const struct
    {
        int code;
        bool client;
    } cases[] = {{0, false}, {-999, true}, {-1000, true}, {-9999, true}, {-1, false}, {25, false}};
    for (const auto &c : cases)
        EXPECT_EQ(isClientResultCode(c.code), c.client) << c.code;
}

TEST(CodeTextTest, ConnectionStates)
{
    // Values on either side of 0 to 9 share one text, without the number that the other code
    // tables append.
    const CodeCase cases[] = {
        {0, QStringLiteral("未连接")},   {1, QStringLiteral("正在连接")}, {2, QStringLiteral("正在登录")},
        {3, QStringLiteral("正在确认")}, {4, QStringLiteral("登录失败")}, {5, QStringLiteral("正常")},
        {6, QStringLiteral("确认失败")}, {7, QStringLiteral("正在断开")}, {8, QStringLiteral("已断开")},
        {9, QStringLiteral("连接错误")}, {10, QStringLiteral("无效状态")}, {-1, QStringLiteral("无效状态")},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(connectionStateText(TraderStatus(c.code)), c.text) << c.code;
}

TEST(CodeTextTest, OrderStatuses)
{
    // The codes are characters, so '0' is 48 and differs from the number 0, which is unknown. The
    // fallback prints the numeric value: '6' appears as 54.
    const CodeCase cases[] = {
        {'0', QStringLiteral("未成交")}, {'1', QStringLiteral("部分成交")}, {'2', QStringLiteral("已成交")},
        {'3', QStringLiteral("已撤单")}, {'4', QStringLiteral("错误")},     {'5', QStringLiteral("已触发")},
        {'6', QStringLiteral("无法识别的下单状态代码:54")},
        {0, QStringLiteral("无法识别的下单状态代码:0")},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(orderStatusText(LOCTradeOrderStatusType(c.code)), c.text) << c.code;
}

TEST(CodeTextTest, OffsetFlags)
{
    // The known codes have a gap: '2', printed as 50, lies between two valid flags and must not be
    // taken for either.
    const CodeCase cases[] = {
        {'0', QStringLiteral("开仓")},
        {'1', QStringLiteral("平仓")},
        {'3', QStringLiteral("平今")},
        {'2', QStringLiteral("无法识别的开平代码:50")},
        {'4', QStringLiteral("平昨")},
        {'7', QStringLiteral("无法识别的开平代码:55")},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(offsetFlagText(LOCTradeOffsetType(c.code)), c.text) << c.code;
}

TEST(CodeTextTest, HedgeFlags)
{
    // '4' is the gap here and is printed as 52, while '5' is known.
    const CodeCase cases[] = {
        {'1', QStringLiteral("投机")},
        {'2', QStringLiteral("套利")},
        {'3', QStringLiteral("保值")},
        {'5', QStringLiteral("做市商")},
        {'4', QStringLiteral("无法识别的投保代码:52")},
    };
    for (const CodeCase &c : cases)
        EXPECT_EQ(hedgeFlagText(LOCTradeHedgeType(c.code)), c.text) << c.code;
}

TEST(CodeTextTest, RoundToDecimals)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // Large prices keep every digit single precision would lose.
    const Case cases[] = {
        {3.14159, 2, 3.14}, {2.5, 0, 3.0},   {-2.5, 0, -3.0}, {2.4, -1, 2.0},           {1.005, 2, 1.0},
        {0.125, 2, 0.12},   {7.0, 3, 7.0},   {1e8, 0, 1e8},   {1234567.55, 1, 1234567.6}, {16777217.4, 0, 16777217},
        {98765.4321, 3, 98765.432},
    };
    // EXPECT_EQ compares doubles exactly, so the result has to be the very double that the decimal
    // literal gives.
    for (const Case &c : cases)
        EXPECT_EQ(roundToDecimals(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
}

TEST(CodeTextTest, FormatPriceText)
{
    struct Case {
        double price;
        int decimals;
        bool sentinelOnly;
        QString text;
    };
    // With sentinelOnly false, zero, negative and tiny prices show as "-": at 4 decimals 0.00009
    // does and 0.0001 doesn't. With it true they are shown, and only huge values and NaN stand for
    // "no price"; 99999998 is printed and 99999999 isn't. That limit works upwards only, as -3e10
    // is printed. A value that rounds to zero loses its sign: -0.4 gives "0".
    const Case cases[] = {
        {0.0, 2, false, QStringLiteral("-")},
        {0.0, 0, false, QStringLiteral("-")},
        {0.00009, 4, false, QStringLiteral("-")},
        {0.0001, 4, false, QStringLiteral("0.0001")},
        {-5.0, 1, false, QStringLiteral("-")},
        {-5.0, 1, true, QStringLiteral("-5.0")},
        {0.0, 1, true, QStringLiteral("0.0")},
        {1e8, 2, false, QStringLiteral("-")},
        {1e8, 2, true, QStringLiteral("-")},
        {99999998.0, 0, true, QStringLiteral("99999998")},
        {99999999.0, 0, true, QStringLiteral("-")},
        {3721.5, 0, false, QStringLiteral("3722")},
        {3721.456, 2, false, QStringLiteral("3721.46")},
        {-0.4, 0, true, QStringLiteral("0")},
        {-3e10, 0, true, QStringLiteral("-30000000000")},
        {std::nan(""), 2, false, QStringLiteral("-")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatPriceText(c.price, c.decimals, c.sentinelOnly), c.text)
            << c.price << " " << c.decimals << " " << c.sentinelOnly;
}

TEST(CodeTextTest, PricesUseAPointWhateverTheCLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A comma locale may be missing on the machine; then the check is moot
    // but still valid.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString text = formatPriceText(12.5, 2, false);
    const double rounded = roundToDecimals(12.345, 1);
    // The locale belongs to the whole process, so it is put back before the checks and before
    // other tests run.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text, QStringLiteral("12.50"));
    // If rounding went through text under a comma locale, reading could stop at the point and give
    // 12.
    EXPECT_EQ(rounded, 12.3);
}

TEST(CodeTextTest, SplitCombinationLegs)
{
    struct Case {
        QString id;
        QString first;
        QString second;
    };
    // An id splits only with a prefix, a space and exactly one "&". "SP a&" still splits, with an
    // empty second leg, while two "&", no space or nothing before the space leave both legs empty.
    const Case cases[] = {
        {QStringLiteral("SP a2409&a2501"), QStringLiteral("a2409"), QStringLiteral("a2501")},
        {QStringLiteral("SPD m2409&y2409"), QStringLiteral("m2409"), QStringLiteral("y2409")},
        {QStringLiteral("SP a&"), QStringLiteral("a"), QString()},
        {QStringLiteral("SP a&b&c"), QString(), QString()},
        {QStringLiteral("SPa&b"), QString(), QString()},
        {QStringLiteral(" a&b"), QString(), QString()},
        {QStringLiteral("SP ab"), QString(), QString()},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        const QPair<QString, QString> legs = splitCombinationLegs(c.id);
        EXPECT_EQ(legs.first, c.first) << c.id.toStdString();
        EXPECT_EQ(legs.second, c.second) << c.id.toStdString();
    }
}
