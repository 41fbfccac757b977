/*
 * Checks how typed text and named prices become an order's price and volume, or a refusal with a
 * title and a message. Each row builds a fresh input from rebar(), whose two flags switch to an
 * overseas market or a spread, and the loop compares the result with the row. orderPrice() applies
 * the rules for sending an order, while typedPrice() only brings the text onto the tick. Volumes
 * pass through the static volume() and then through volumeWithinMaximum(), which adds the market's
 * own bound.
 */
#include "form/trade/TypedOrderInput.h"

#include "NormalInputWidgetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Rebar's day: tick 1, limits 3712 and 4270, at most 3 lots an order.
TypedOrderInput rebar(bool outer = false, bool combination = false)
{
    TypedOrderInput::Market market;
    market.instrumentId = "rb2405";
    market.tick = 1;
    market.combination = combination;
    // The overseas market keeps 4270 and 3712 in its quote, so the row that accepts 5000 shows
    // that this flag lifts the limits, not a quote without any.
    market.outer = outer;
    market.maxLimitOrderVolume = 3;
    market.quote = testQuote("rb2405", 3993, 3995, 3994);
    // A spread's quote has no limits of its own.
    market.quote.upperLimitPrice = combination ? 0 : 4270;
    market.quote.lowerLimitPrice = combination ? 0 : 3712;
    return TypedOrderInput(market);
}

// Title and text are joined so that one comparison covers both. No refusal gives an empty string,
// which is why "" in the tables means accepted.
QString refusalText(const std::optional<OrderInputRefusal> &refusal)
{
    return refusal ? refusal->title + "|" + refusal->text : QString();
}

// What an order goes at from what was typed, or a named price the quote
// gave: on the tick, or refused naming the field or the limit.
TEST(TypedOrderInputTest, OrderPriceFromTheBoxOrAName)
{
    const float absent = InstrumentQuoteModel::absentPrice;
    const struct
    {
        const char *name;
        TypedOrderInput::Price priced;
        // Compared only when nothing is refused; the 0 in a refused row is a filler.
        double price;
        const char *refusal;
    } cases[] = {
        {"typed", rebar().orderPrice("3990"), 3990, ""},
        {"typed off the tick goes to the nearest", rebar().orderPrice("3990.9"), 3991, ""},
        {"typed 0", rebar().orderPrice("0"), 0, "价格错误|委托价格0必须大于0"},
        {"typed negative", rebar().orderPrice("-3"), 0, "价格错误|委托价格-3必须大于0"},
        {"typed nothing", rebar().orderPrice(""), 0, "价格错误|委托价格为空，请输入委托价格"},
        {"typed letters", rebar().orderPrice("abc"), 0, "价格错误|委托价格abc不是有效的数字"},
        {"typed beyond a price", rebar().orderPrice("1e20"), 0, "价格错误|委托价格1e20超出有效范围"},
        {"typed beyond a price overseas", rebar(true).orderPrice("99999999999999999999"), 0,
         "价格错误|委托价格99999999999999999999超出有效范围"},
        {"typed above the upper limit", rebar().orderPrice("5000"), 0, "价格错误|委托价格5000高于涨停价4270"},
        {"typed below the lower limit", rebar().orderPrice("5"), 0, "价格错误|委托价格5低于跌停价3712"},
        {"overseas: no limits", rebar(true).orderPrice("5000"), 5000, ""},
        {"typed spread", rebar(false, true).orderPrice("-5"), -5, ""},
        {"named", rebar().orderPrice(std::optional<double>(3995)), 3995, ""},
        {"named at the limit", rebar().orderPrice(std::optional<double>(4270)), 4270, ""},
        {"named beyond the limit", rebar().orderPrice(std::optional<double>(4271)), 0,
         "价格错误|委托价格4271高于涨停价4270"},
        {"no side to trade at", rebar().orderPrice(std::nullopt), 0, "价格错误|合约rb2405没有有效的委托价格，无法下单"},
        {"an absent side", rebar().orderPrice(std::optional<double>(absent)), 0,
         "价格错误|合约rb2405没有有效的委托价格，无法下单"},
        {"0 is no price of a single instrument", rebar().orderPrice(std::optional<double>(0)), 0,
         "价格错误|合约rb2405没有有效的委托价格，无法下单"},
        {"0 is a spread's price", rebar(false, true).orderPrice(std::optional<double>(0)), 0, ""},
        {"an absent spread", rebar(false, true).orderPrice(std::optional<double>(absent)), 0,
         "价格错误|合约rb2405没有有效的委托价格，无法下单"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(refusalText(c.priced.refusal).toStdString(), c.refusal) << c.name;
        if (!c.priced.refusal) {
            EXPECT_DOUBLE_EQ(c.priced.price, c.price) << c.name;
        }
    }
    // While typed the box shows the price on the tick, limits or not.
    EXPECT_DOUBLE_EQ(rebar().typedPrice("5000.4").price, 5000);
    // orderPrice() refuses the same 5000 because it is above 4270; a price still being typed must
    // not be refused for that.
    EXPECT_FALSE(rebar().typedPrice("5000.4").refusal);
    // 3711 is one tick below the lower limit, the nearest price that has to be refused.
    EXPECT_EQ(rebar().limitRefusal(3711)->text, "委托价格3711低于跌停价3712");
}

TEST(TypedOrderInputTest, VolumeAsTypedAndWithinTheMaximum)
{
    const struct
    {
        const char *text;
        // Checked for refused rows too: -3 is a readable number and is kept, while text that is no
        // integer gives 0.
        int volume;
        const char *refusal;
        const char *beyondMaximum;
    } cases[] = {
        {"3", 3, "", ""},
        {"5", 5, "", "委托手数错误|委托数量5\n超出单笔最大委托手数！"},
        {"0", 0, "手数错误|委托手数0必须大于0", "手数错误|委托手数0必须大于0"},
        {"-3", -3, "手数错误|委托手数-3必须大于0", "手数错误|委托手数-3必须大于0"},
        {"", 0, "手数错误|委托手数为空，请输入委托手数", "手数错误|委托手数为空，请输入委托手数"},
        {"abc", 0, "手数错误|委托手数abc不是有效的整数", "手数错误|委托手数abc不是有效的整数"},
        {"1e20", 0, "手数错误|委托手数1e20不是有效的整数", "手数错误|委托手数1e20不是有效的整数"},
    };
    for (const auto &c : cases) {
        const TypedOrderInput::Volume typed = TypedOrderInput::volume(QString::fromUtf8(c.text));
        EXPECT_EQ(typed.volume, c.volume) << c.text;
        EXPECT_EQ(refusalText(typed.refusal).toStdString(), c.refusal) << c.text;
        // A refusal from volume() must come through unchanged. Only 5 differs between the two
        // calls: it is a valid volume but above the maximum of 3, whereas 3 itself still passes.
        EXPECT_EQ(refusalText(rebar().volumeWithinMaximum(QString::fromUtf8(c.text)).refusal).toStdString(),
                  c.beyondMaximum)
            << c.text;
    }
    // A market left at its defaults sets no maximum, so 500 lots pass.
    TypedOrderInput::Market unlimited;
    EXPECT_FALSE(TypedOrderInput(unlimited).volumeWithinMaximum("500").refusal);
}

} // namespace
