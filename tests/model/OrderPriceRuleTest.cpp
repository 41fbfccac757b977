#include "model/OrderPriceRule.h"

#include <gtest/gtest.h>

namespace {

TEST(OrderPriceRuleTest, TypedPriceIsRefusedNamingTheFieldOrPutOnTheTick)
{
    const struct
    {
        const char *text;
        double tick;
        bool spread;
        double price; // when taken
        const char *refusal;
    } cases[] = {
        {"3980", 1, false, 3980, ""},
        {" 3980 ", 1, false, 3980, ""},
        {"3970.5", 1, false, 3971, ""},
        {"3386.3", 0.2, false, 3386.4, ""},
        {"-5", 1, false, 0, "委托价格-5必须大于0"},
        {"0", 1, false, 0, "委托价格0必须大于0"},
        // On the tick it is 0: refused like 0, not sent at 0.
        {"0.4", 1, false, 0, "委托价格0.4必须大于0"},
        {"", 1, false, 0, "委托价格为空，请输入委托价格"},
        {"  ", 1, false, 0, "委托价格为空，请输入委托价格"},
        {"-", 1, false, 0, "委托价格-不是有效的数字"},
        {"对手价", 1, false, 0, "委托价格对手价不是有效的数字"},
        // A spread may be negative or 0.
        {"-5", 1, true, -5, ""},
        {"0", 1, true, 0, ""},
        {"", 1, true, 0, "委托价格为空，请输入委托价格"},
        // No number a price could be.
        {"inf", 1, false, 0, "委托价格inf不是有效的数字"},
        {"nan", 1, true, 0, "委托价格nan不是有效的数字"},
        // Beyond what a price can be: refused as typed, before a tick count
        // of it could wrap.
        {"1e20", 0.2, false, 0, "委托价格1e20超出有效范围"},
        {"99999999999999999999", 0.2, false, 0, "委托价格99999999999999999999超出有效范围"},
        {"-1e20", 0.2, true, 0, "委托价格-1e20超出有效范围"},
        {"100000000", 1, false, 0, "委托价格100000000超出有效范围"},
        {"99999999", 1, false, 99999999, ""},
    };
    for (const auto &c : cases) {
        const auto typed = OrderPriceRule::typedPrice(QString::fromUtf8(c.text), c.tick, c.spread);
        EXPECT_EQ(typed.refusal ? typed.refusal->text : QString(), QString::fromUtf8(c.refusal)) << c.text;
        if (typed.refusal) {
            EXPECT_EQ(typed.refusal->title, "价格错误");
        } else {
            EXPECT_NEAR(typed.price, c.price, 1e-9) << c.text;
        }
    }
}

// A dialog's own price field is refused in its own name; a field where 0
// means "none" (a stop price left out) takes 0 but nothing below it.
TEST(OrderPriceRuleTest, FieldPriceIsRefusedInTheFieldsName)
{
    const struct
    {
        const char *field;
        const char *text;
        bool zeroIsNone;
        double price; // when taken
        const char *refusal;
    } cases[] = {
        {"触发价格", "3490", false, 3490, ""},
        {"触发价格", "3490.5", false, 3490.5, ""},
        {"触发价格", "-5", false, 0, "触发价格-5必须大于0"},
        {"触发价格", "0", false, 0, "触发价格0必须大于0"},
        {"触发价格", "", false, 0, "触发价格为空，请输入触发价格"},
        {"触发价格", "-", false, 0, "触发价格-不是有效的数字"},
        {"止损价", "0", true, 0, ""},
        {"止损价", "3400", true, 3400, ""},
        {"止损价", "-5", true, 0, "止损价-5不能小于0"},
        {"止损价", "-0.01", true, 0, "止损价-0.01不能小于0"},
        // Emptied, it says none as 0 does.
        {"止损价", "", true, 0, ""},
        {"止损价", "1e20", true, 0, "止损价1e20超出有效范围"},
    };
    for (const auto &c : cases) {
        const auto typed = OrderPriceRule::typedFieldPrice(QString::fromUtf8(c.field), QString::fromUtf8(c.text), 0,
                                                           c.zeroIsNone);
        EXPECT_EQ(typed.refusal ? typed.refusal->text : QString(), QString::fromUtf8(c.refusal)) << c.text;
        if (typed.refusal) {
            EXPECT_EQ(typed.refusal->title, "价格错误");
        } else {
            EXPECT_DOUBLE_EQ(typed.price, c.price) << c.text;
        }
    }
}

TEST(OrderPriceRuleTest, PricesOutsideTheDayLimitsAreRefusedWithTheLimit)
{
    const float absent = 1e8f;
    const struct
    {
        double price;
        double lower;
        double upper;
        double tick;
        int decimals;
        const char *refusal;
    } cases[] = {
        {4270, 3712, 4270, 1, 0, ""},
        {3712, 3712, 4270, 1, 0, ""},
        {4271, 3712, 4270, 1, 0, "委托价格4271高于涨停价4270"},
        {5000, 3712, 4270, 1, 0, "委托价格5000高于涨停价4270"},
        {3711, 3712, 4270, 1, 0, "委托价格3711低于跌停价3712"},
        {5, 3712, 4270, 1, 0, "委托价格5低于跌停价3712"},
        // A limit in single precision sits a hair off its decimal value.
        {102.515, 95.34, double(102.515f), 0.005, 3, ""},
        {102.52, 95.34, double(102.515f), 0.005, 3, "委托价格102.520高于涨停价102.515"},
        // Absent limits (a combination, an overseas quote) limit nothing.
        {5000, 0, 0, 1, 0, ""},
        {5000, absent, absent, 1, 0, ""},
        {-5, 0, absent, 1, 0, ""},
    };
    for (const auto &c : cases) {
        const auto refusal = OrderPriceRule::limitRefusal(c.price, c.lower, c.upper, c.tick, c.decimals);
        EXPECT_EQ(refusal ? refusal->text : QString(), QString::fromUtf8(c.refusal)) << c.price;
    }
}

} // namespace
