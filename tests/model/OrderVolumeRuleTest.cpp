/*
 * Pins how OrderVolumeRule works out, limits and reads an order volume, through static calls that
 * share no state between tests. A volume first gets its ratio from effectiveRatio, which gives 1
 * when ratios are off; ratioVolume then multiplies and cuts to whole lots, and shares does the
 * like for a list of accounts. Text from a field comes back as a number with a refusal, which is
 * absent when the number is usable.
 */
#include "model/OrderVolumeRule.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderVolumeRuleTest, RatioVolumesTruncateWithTheAllowance)
{
    const struct
    {
        int volume;
        double ratio;
        bool ordering;
        int expected;
    } cases[] = {
        {3, 0.5, true, 1},
        {3, 0.2, true, 0},
        {3, 2, true, 6},
        {5, 1.5, true, 7},
        {3, 0.5, false, 3},
        // Products a hair below their whole number in binary keep their lot.
        {100, 0.29, true, 29},
        {10, 0.7, true, 7},
        {100, 0.57, true, 57},
        {100000, 0.29, true, 29000},
        {100, 0.29, false, 100},
        // A typed volume below 0 (refused when sent) keeps its size.
        {-3, 1, true, -3},
        {-100, 0.29, true, -29},
    };
    for (const auto &c : cases) {
        // effectiveRatio has to come first: with ordering false it turns 0.5 into 1, so 3 stays 3,
        // while with true 5 x 1.5 = 7.5 is cut to 7.
        EXPECT_EQ(OrderVolumeRule::ratioVolume(c.volume, OrderVolumeRule::effectiveRatio(c.ratio, c.ordering)),
                  c.expected)
            << c.volume << " x " << c.ratio;
    }
    EXPECT_EQ(OrderVolumeRule::ratioVolume(100, 0.29), 29);
    // The allowance only bridges binary noise: 0.8 of a lot is still cut to 0.
    EXPECT_EQ(OrderVolumeRule::ratioVolume(2, 0.4), 0);
}

// Each account its share at the ratio the entry hands on; an account whose
// share is below a lot is left out and named, never given 0 lots.
TEST(OrderVolumeRuleTest, SharesLeaveOutAndNameAccountsOfNoLot)
{
    // At volume 2 the ratios 1, 2, 0.5 and 0.4 give 2, 4, 1 and 0.8, so D takes nothing.
    const QList<OrderInputAccount> accounts = {{"1", "A", 1}, {"2", "B", 2}, {"3", "C", 0.5}, {"4", "D", 0.4}};
    const struct
    {
        int volume;
        QList<int> taking;
        QStringList zeroShare;
    } cases[] = {
        {2, {2, 4, 1}, {"D"}},
        {3, {3, 6, 1, 1}, {}},
        {1, {1, 2}, {"C", "D"}},
        {0, {}, {"A", "B", "C", "D"}},
    };
    for (const auto &c : cases) {
        const OrderVolumeRule::Shares shares = OrderVolumeRule::shares(c.volume, accounts);
        QList<int> lots;
        for (const auto &taking : shares.taking) {
            lots << taking.second;
            EXPECT_GE(taking.second, 1);
        }
        // Comparing whole lists also checks the order, which is that of the accounts.
        EXPECT_EQ(lots, c.taking) << c.volume;
        EXPECT_EQ(shares.zeroShare, c.zeroShare) << c.volume;
    }
    // Off, every account's ratio is 1: each takes the volume.
    EXPECT_EQ(OrderVolumeRule::effectiveRatio(0.4, false), 1.0);
    EXPECT_EQ(OrderVolumeRule::effectiveRatio(0.4, true), 0.4);
}

TEST(OrderVolumeRuleTest, MaximumOfZeroLimitsNothing)
{
    EXPECT_FALSE(OrderVolumeRule::exceedsMaximum(1000, 0));
    // The maximum itself is still allowed; only 501 goes over 500.
    EXPECT_FALSE(OrderVolumeRule::exceedsMaximum(500, 500));
    EXPECT_TRUE(OrderVolumeRule::exceedsMaximum(501, 500));
}

TEST(OrderVolumeRuleTest, TypedVolumeIsRefusedNamingTheFieldNeverTurnedPositive)
{
    const struct
    {
        const char *text;
        // A refused whole number is still returned as read, -3 included; text that is no whole
        // number gives 0.
        int volume;
        const char *refusal;
    } cases[] = {
        {"3", 3, ""},
        {" 12 ", 12, ""},
        {"0", 0, "委托手数0必须大于0"},
        {"-3", -3, "委托手数-3必须大于0"},
        {"", 0, "委托手数为空，请输入委托手数"},
        {"-", 0, "委托手数-不是有效的整数"},
        {"1.5", 0, "委托手数1.5不是有效的整数"},
    };
    for (const auto &c : cases) {
        const auto typed = OrderVolumeRule::typedVolume(QString::fromUtf8(c.text));
        EXPECT_EQ(typed.volume, c.volume) << c.text;
        EXPECT_EQ(typed.refusal ? typed.refusal->text : QString(), QString::fromUtf8(c.refusal)) << c.text;
        if (typed.refusal) {
            EXPECT_EQ(typed.refusal->title, "手数错误");
        }
    }
}

TEST(OrderVolumeRuleTest, FieldVolumeIsRefusedInTheFieldsName)
{
    EXPECT_EQ(OrderVolumeRule::typedFieldVolume(QStringLiteral("平仓数量"), QStringLiteral("2")).volume, 2);
    EXPECT_FALSE(OrderVolumeRule::typedFieldVolume(QStringLiteral("平仓数量"), QStringLiteral("2")).refusal);
    EXPECT_EQ(OrderVolumeRule::typedFieldVolume(QStringLiteral("平仓数量"), QStringLiteral("-2")).refusal->text,
              "平仓数量-2必须大于0");
    // A null QString counts as an empty field.
    EXPECT_EQ(OrderVolumeRule::typedFieldVolume(QStringLiteral("移仓数量"), QString()).refusal->text,
              "移仓数量为空，请输入移仓数量");
}

} // namespace
