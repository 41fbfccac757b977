/*
 * Compares the answer conversions of LOCCTPAnswerRules with expected values, mostly in tables
 * whose rows run through one loop. Rows of the status tables satisfy more than one rule at once,
 * so they pin the order in which the rules are tried. Sorting is checked on random times against a
 * second, separately written clock, sessionSeconds. The position table feeds summed quantities and
 * costs to applyAverages and reads the average prices back from the model it fills.
 */
#include "localctp/family/LOCCTPAnswerRules.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <tuple>

namespace {

// The third number is the quantity still open: 0 of 3 is all traded, 3 of 3 is no trade. The first
// row would also pass for canceled by its status '5' and for all traded by its 0, yet the submit
// code '4' decides. Likewise 'c' with 3 of 3 is touched, not untraded.
TEST(LOCCTPAnswerRulesTest, OrderStatusTakesTheFirstRuleThatHolds)
{
    struct Case
    {
        char submit, status;
        int total, original;
        LOCTradeOrderStatusType expected;
    };
    const Case cases[] = {
        {'4', '5', 0, 3, LOCTradeOrderStatusType_Error},
        {'3', '5', 0, 3, LOCTradeOrderStatusType_Canceled},
        {'3', 'c', 3, 3, LOCTradeOrderStatusType_Touched},
        {'3', '0', 0, 3, LOCTradeOrderStatusType_AllTraded},
        {'3', '1', 1, 3, LOCTradeOrderStatusType_PartTraded},
        {'3', '3', 3, 3, LOCTradeOrderStatusType_NoTrade},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LOCCTPAnswerRules::orderStatus(c.submit, c.status, c.total, c.original), c.expected)
            << c.submit << c.status << c.total;
}

// Takes the traded and remaining quantities instead of open and original. The row with status '5',
// 2 traded and 0 remaining must stay canceled, although nothing remains.
TEST(LOCCTPAnswerRulesTest, AReturnStatusTakesTheFirstRuleThatHolds)
{
    struct Case
    {
        char submit, status;
        int traded, remaining;
        LOCTradeOrderStatusType expected;
    };
    const Case cases[] = {
        {'4', '5', 0, 0, LOCTradeOrderStatusType_Error},    {'3', '5', 2, 0, LOCTradeOrderStatusType_Canceled},
        {'3', 'c', 0, 3, LOCTradeOrderStatusType_Touched},  {'3', '0', 3, 0, LOCTradeOrderStatusType_AllTraded},
        {'3', '1', 1, 2, LOCTradeOrderStatusType_PartTraded}, {'3', '3', 0, 3, LOCTradeOrderStatusType_NoTrade},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(1, c.submit) + c.status);
        EXPECT_EQ(LOCCTPAnswerRules::returnStatus(c.submit, c.status, c.traded, c.remaining), c.expected);
    }
}

TEST(LOCCTPAnswerRulesTest, CodeConversionsKeepTheirSetsAndDefaultTheRest)
{
    struct Case
    {
        const char *name;
        // A plain function pointer suffices because the lambdas capture nothing; they widen the
        // differing return types to qint32 so that one loop can compare them.
        qint32 (*convert)(char);
        const char *kept;
        qint32 otherwise;
    };
    // A default may lie outside the kept set: order hedge keeps 2, 3 and 5 and turns '4' into '1'.
    // Contingent lacks 'G', which therefore becomes '1'. Two rows default to the number 0, not to
    // the character '0'.
    const Case cases[] = {
        {"offset", [](char c) { return qint32(LOCCTPAnswerRules::offset(c)); }, "012345", '6'},
        {"order hedge", [](char c) { return qint32(LOCCTPAnswerRules::orderHedge(c)); }, "235", '1'},
        {"trade hedge", [](char c) { return qint32(LOCCTPAnswerRules::tradeHedge(c)); }, "123", '5'},
        {"margin hedge", [](char c) { return LOCCTPAnswerRules::marginHedge(c); }, "1235", 0},
        {"investor range", [](char c) { return LOCCTPAnswerRules::investorRange(c); }, "123", 0},
        {"price type", [](char c) { return qint32(LOCCTPAnswerRules::priceType(c)); }, "13456789ABCDEFG", '2'},
        {"contingent", [](char c) { return LOCCTPAnswerRules::contingentCondition(c); }, "123456789ABCDEFH", '1'},
        {"position hedge", [](char c) { return qint32(LOCCTPAnswerRules::positionHedge(c)); }, "1235", '1'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int code = 0; code < 128; ++code) {
            // strchr also finds the terminating zero of the set, so code 0 has to be excluded by
            // hand or it would count as kept.
            const bool kept = code != 0 && std::strchr(c.kept, code) != nullptr;
            EXPECT_EQ(c.convert(char(code)), kept ? code : c.otherwise) << code;
        }
    }
    EXPECT_EQ(LOCCTPAnswerRules::direction('0'), LOCTradeDirectionType_Buy);
    EXPECT_EQ(LOCCTPAnswerRules::direction('x'), LOCTradeDirectionType_Sell);
}

TEST(LOCCTPAnswerRulesTest, ExchangeCodesAndOrderReferences)
{
    // The result is a one-character string whose character value is the number, not its digit.
    // Lower-case "dce" is recognised, and an unknown or empty name gives 1, the same as DCE.
    const std::pair<const char *, int> exchanges[] = {{"SHFE", 0}, {"dce", 1}, {"CZCE", 2}, {"CFFEX", 3},
                                                      {"INE", 4}, {"COMEX", 1}, {"", 1}};
    for (const auto &e : exchanges)
        EXPECT_EQ(LOCCTPAnswerRules::exchangeCode(e.first), QString(QChar(e.second))) << e.first;
    EXPECT_EQ(LOCCTPAnswerRules::orderRefNumber("000123"), 123);
    // Text that is not a number throughout gives 0, not its leading 12.
    EXPECT_EQ(LOCCTPAnswerRules::orderRefNumber("12a"), 0);
    EXPECT_EQ(LOCCTPAnswerRules::orderRefNumber(""), 0);
}

TEST(LOCCTPAnswerRulesTest, RiskRatioIsAbsentWithoutEquity)
{
    // Zero equity gives an empty optional instead of a division by zero; otherwise 100 / 400 =
    // 0.25.
    EXPECT_FALSE(LOCCTPAnswerRules::riskRatio(100.0, 0.0).has_value());
    EXPECT_DOUBLE_EQ(*LOCCTPAnswerRules::riskRatio(100.0, 400.0), 0.25);
}

// The night session first, written apart from the rule under test: the
// trading clock starts at 20:00.
int sessionSeconds(const QString &time)
{
    // Needs three parts, so callers pass a trimmed hh:mm:ss.
    const QStringList parts = time.split(':');
    const int hour = parts.at(0).toInt();
    // 20:00 becomes hour 0, 02:00 hour 6 and 09:00 hour 13, so the night precedes the day that
    // follows it.
    const int shifted = hour >= 20 ? hour - 20 : hour + 4;
    return (shifted * 60 + parts.at(1).toInt()) * 60 + parts.at(2).toInt();
}

TEST(LOCCTPAnswerRulesTest, SortRulesMatchTheTradingClockOnRandomNightSessionTimes)
{
    // The fixed seed makes a failing run repeatable.
    QRandomGenerator random(20240105);
    QList<LOCOrderModel> orders;
    QStringList times;
    // The stray spaces check that dates are compared trimmed; untrimmed, " 20240105" would sort
    // before "20240104".
    const QStringList dates{"20240104", " 20240105", "20240105 "};
    for (int i = 0; i < 2000; ++i) {
        // Night (20:00-02:30) and day (09:00-15:00) times.
        const int hour = random.bounded(2) ? (20 + random.bounded(7)) % 24 : 9 + random.bounded(6);
        const QString time = QString("%1:%2:%3")
                                 .arg(hour, 2, 10, QChar('0'))
                                 .arg(random.bounded(60), 2, 10, QChar('0'))
                                 .arg(random.bounded(60), 2, 10, QChar('0'));
        LOCOrderModel order;
        order.insertDate = dates.at(random.bounded(dates.size()));
        order.insertTime = random.bounded(4) ? time : " " + time;
        orders.append(order);
        times.append(time);
    }
    // Copied before sortOrders changes the list, so both ways of sorting start from the same
    // input.
    QList<LOCOrderModel> byComparator = orders;
    std::sort(byComparator.begin(), byComparator.end(), &LOCCTPAnswerRules::orderTimeLess);
    LOCCTPAnswerRules::sortOrders(orders);
    for (int i = 0; i < orders.size(); ++i) {
        // Compared trimmed because std::sort is not stable: orders with equal times may come out
        // in either order and differ in their spaces.
        ASSERT_EQ(orders.at(i).insertDate.trimmed(), byComparator.at(i).insertDate.trimmed()) << i;
        ASSERT_EQ(orders.at(i).insertTime.trimmed(), byComparator.at(i).insertTime.trimmed()) << i;
    }
    for (int i = 1; i < orders.size(); ++i) {
        const auto key = [](const LOCOrderModel &o) {
            return std::make_tuple(o.insertDate.trimmed(), sessionSeconds(o.insertTime.trimmed()));
        };
        // Equal neighbours are allowed, as random times can repeat.
        ASSERT_LE(key(orders.at(i - 1)), key(orders.at(i))) << i;
    }
    std::sort(times.begin(), times.end(), &LOCCTPAnswerRules::timeLess);
    for (int i = 1; i < times.size(); ++i)
        ASSERT_LE(sessionSeconds(times.at(i - 1)), sessionSeconds(times.at(i))) << i;

    EXPECT_TRUE(LOCCTPAnswerRules::timeLess("21:00:01", "14:59:59"));
    EXPECT_FALSE(LOCCTPAnswerRules::timeLess("14:59:59", "21:00:01"));
    // Equal times must not be less than each other, even with a space, since std::sort needs a
    // strict order.
    EXPECT_FALSE(LOCCTPAnswerRules::timeLess("10:00:00", " 10:00:00"));
    // Fewer parts first.
    EXPECT_TRUE(LOCCTPAnswerRules::timeLess("23:00", "21:00:00"));
}

TEST(LOCCTPAnswerRulesTest, AveragesOfAMergedPosition)
{
    struct Case
    {
        const char *name;
        int position, today;
        double cost;
        std::optional<double> preSettlement;
        int multiple;
        double today_, yesterday;
    };
    // In the mixed row with settlement, the 4 older lots take 4 * 3500 * 10 = 140000 of the cost,
    // leaving 70400 / (2 * 10) = 3520 for today. Without a settlement price both averages are
    // 210000 / (6 * 10) = 3500. Inconsistent quantities or a zero multiple give 0 for both.
    const Case cases[] = {
        {"today only", 2, 2, 70400, std::nullopt, 10, 3520, 0},
        {"yesterday only", 4, 0, 140000, 3500.0, 10, 0, 3500},
        {"mixed with settlement", 6, 2, 210400, 3500.0, 10, 3520, 3500},
        {"mixed without settlement", 6, 2, 210000, std::nullopt, 10, 3500, 3500},
        {"more today than held", 2, 3, 100, std::nullopt, 10, 0, 0},
        {"no multiple", 2, 2, 100, std::nullopt, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCCTPAnswerRules::PositionSums sums;
        sums.position = c.position;
        sums.todayPosition = c.today;
        sums.positionCost = c.cost;
        sums.openCost = c.cost;
        sums.preSettlementPrice = c.preSettlement;
        LOCInvestorPositionModel position;
        LOCCTPAnswerRules::applyAverages(sums, c.multiple, position);
        EXPECT_DOUBLE_EQ(position.todayAveragePrice, c.today_);
        EXPECT_DOUBLE_EQ(position.yesterdayAveragePrice, c.yesterday);
        // The open average is only required to be finite, so a zero multiple must not leave an
        // infinity or NaN in the model.
        EXPECT_TRUE(std::isfinite(position.openAveragePrice));
    }
}

} // namespace
