/*
 * Feeds typed text to TypedNumberRule::typedNumber and checks that it yields either the number or
 * the refusal text meant for the user, with the field's name in it.
 */
#include "model/TypedNumberRule.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedNumberRuleTest, TakenAsTypedWithinTheRangeOrRefusedNamingTheField)
{
    const struct
    {
        const char *text;
        double least;
        double most;
        // Whether a whole number is required. With it set, 2.5 is refused as no integer although
        // it lies within 0 to 99, while 1e20 is refused for its range.
        bool whole;
        double value;
        const char *refusal;
    } cases[] = {
        {"3", 0, 99, true, 3, ""},
        {" 99 ", 0, 99, true, 99, ""},
        {"0", 0, 99, true, 0, ""},
        {"100", 0, 99, true, 0, "报单超价100必须在0到99之间"},
        {"-3", 0, 99, true, 0, "报单超价-3必须在0到99之间"},
        {"2.5", 0, 99, true, 0, "报单超价2.5不是有效的整数"},
        {"", 0, 99, true, 0, "报单超价为空，请输入报单超价"},
        {"abc", 0, 99, true, 0, "报单超价abc不是有效的整数"},
        {"1e20", 0, 99, true, 0, "报单超价1e20必须在0到99之间"},
        {"2.5", 0, 1e9, false, 2.5, ""},
        {"-12.5", -9999999999.99, 1e10, false, -12.5, ""},
        {"abc", 0, 1e9, false, 0, "报单超价abc不是有效的数字"},
        {"inf", 0, 1e9, false, 0, "报单超价inf不是有效的数字"},
        {"-0.01", 0, 1e9, false, 0, "报单超价-0.01必须在0到1000000000之间"},
    };
    for (const auto &c : cases) {
        const TypedNumberRule::Typed typed =
            TypedNumberRule::typedNumber(QStringLiteral("报单超价"), QString::fromUtf8(c.text), c.least, c.most, c.whole);
        // An absent refusal turns into an empty text, so one comparison covers accepted and
        // refused rows alike.
        EXPECT_EQ((typed.refusal ? typed.refusal->text : QString()).toStdString(), c.refusal) << c.text;
        if (typed.refusal) {
            EXPECT_EQ(typed.refusal->title, "参数错误");
        } else {
            EXPECT_DOUBLE_EQ(typed.value, c.value) << c.text;
        }
    }
}

} // namespace
