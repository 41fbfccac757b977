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
