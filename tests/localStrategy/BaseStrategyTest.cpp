/*
 * Checks the pricing and lifecycle rules that strategies share, using the iceberg strategy as the
 * example. The pricing tests call the functions directly on hand-filled models, so they need no
 * strategy. The lifecycle tests build one in a harness, parse its parameters before anything else,
 * then drive start, step, pause and stop by hand and read back its counter, status and logs. The
 * last test fixes the text that describes an order.
 */
#include "StrategyTestContext.h"

#include "localStrategy/StrategyPricing.h"
#include "localStrategy/straIceBerg.h"
#include "util/CustomNoUtil.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

TEST(BaseStrategyTest, NormalisesPricesToTicksAndLimits)
{
    struct Case
    {
        double price;
        double tick;
        float upper;
        float lower;
        bool outer;
        double expected;
    };
    const float absent = InstrumentQuoteModel::absentPrice;
    // Prices are cut toward zero, not rounded: 12.34 at tick 0.2 is 61.7 ticks, so 61 ticks or
    // 12.2, and -3.7 becomes -3. Limits then clamp the result, 3600 down to 3550 and 3300 up to
    // 3400, unless the instrument is outer.
    const Case cases[] = {
        {3501.7, 1.0, absent, absent, false, 3501.0},
        // 1e-5 below a tick is below it; a binary hair below is on it, and a
        // price on a fine tick stays where it is.
        {3501.99999, 1.0, absent, absent, false, 3501.0},
        {3386.2 + 0.2, 0.2, absent, absent, false, 3386.4},
        {1.0, 1e-6, absent, absent, false, 1.0},
        {1.00000049, 5e-7, absent, absent, false, 1.0},
        {12.34, 0.2, absent, absent, false, 12.2},
        {-3.7, 1.0, absent, absent, false, -3.0},
        {3600.0, 1.0, 3550.0f, 3400.0f, false, 3550.0},
        {3300.0, 1.0, 3550.0f, 3400.0f, false, 3400.0},
        {3600.0, 1.0, 3550.0f, 3400.0f, true, 3600.0},
        // An absent base price stays absent, cut to the tick.
        {1e8, 1.0, absent, absent, false, 1e8},
    };
    for (const Case &c : cases) {
        InstrumentModel instrument;
        instrument.priceTick = c.tick;
        instrument.outer = c.outer;
        InstrumentQuoteModel quote;
        quote.upperLimitPrice = c.upper;
        quote.lowerLimitPrice = c.lower;
        // Multiples of a tick such as 0.2 are not exact in binary, so the comparison allows a
        // difference far below the smallest tick used here.
        EXPECT_NEAR(StrategyPricing::normalisePrice(c.price, instrument, quote), c.expected, 1e-9) << c.price;
    }
}

TEST(BaseStrategyTest, PriceBasesFollowTheDirection)
{
    InstrumentQuoteModel quote;
    quote.lastPrice = 10;
    quote.askPrice1 = 12;
    quote.bidPrice1 = 8;
    // The direction is left unset, so the buy column relies on a new order defaulting to buy.
    strategyOrder buy;
    buy.price = 9;
    strategyOrder sell = buy;
    sell.direction = LOCTradeDirectionType_Sell;
    const struct
    {
        QString text;
        double buy;
        // The four bases are the order's own price, the last price, the near side of the book (bid
        // for a buy, ask for a sell) and the opposite side. Four distinct prices make a mix-up
        // visible.
        double sell;
    } cases[] = {{"指", 9, 9}, {"最", 10, 10}, {"排", 8, 12}, {"对", 12, 8}};
    for (const auto &c : cases) {
        const int mode = StrategyPricing::priceModeOf(c.text);
        EXPECT_EQ(StrategyPricing::basePrice(mode, buy, quote), c.buy) << c.text.toStdString();
        EXPECT_EQ(StrategyPricing::basePrice(mode, sell, quote), c.sell) << c.text.toStdString();
    }
    // Text that names no basis maps to 0 instead of failing.
    EXPECT_EQ(StrategyPricing::priceModeOf(QStringLiteral("x")), 0);
}

namespace {
class CountedIceBerg : public straIceBerg
{
public:
    using straIceBerg::straIceBerg;
    int counter() { return requests().orderCounter(); }
};
} // namespace

TEST(BaseStrategyTest, EveryStartRaisesTheOrderCounterByAHundredTimesTheId)
{
    StrategyHarness<CountedIceBerg> h(QStringLiteral("随机冰山"), QStringLiteral("1;1;对"), 10);
    ASSERT_TRUE(h.strategy.parseParam());
    // Parsing alone leaves the counter at 50000. Each start adds 300, which is an id of 3, and the
    // one order sent adds 1, so the second start gives 50301 + 300 = 50601.
    EXPECT_EQ(h.strategy.counter(), 50000);
    h.strategy.doStart();
    EXPECT_EQ(h.strategy.counter(), 50300);
    h.strategy.step();
    // Must hold before the last check reads the first request.
    ASSERT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.strategy.counter(), 50301);
    h.strategy.doPause();
    h.strategy.doStart();
    EXPECT_EQ(h.strategy.counter(), 50601);
    EXPECT_GT(CustomNoUtil::getCurrentCustomNo(0, false), h.requests[0].orderNo);
}

// A stop writes its reason, when it has one, then its own line: a stop
// without a reason (the user's, the exit's) writes no line of the time alone.
TEST(BaseStrategyTest, StopAndPauseWriteTheirLogLines)
{
    const struct
    {
        QString reason;
        QStringList lines;
    } cases[] = {
        {QString(), {"策略开始运行", "策略暂停", "策略开始运行", "策略已经停止"}},
        {QStringLiteral("交易状态异常，停止策略"),
         {"策略开始运行", "策略暂停", "策略开始运行", "交易状态异常，停止策略", "策略已经停止"}},
    };
    for (const auto &c : cases) {
        StrategyHarness<straIceBerg> h(QStringLiteral("随机冰山"), QStringLiteral("1;1;对"), 10);
        ASSERT_TRUE(h.strategy.parseParam());
        h.strategy.doStart();
        h.strategy.doPause();
        EXPECT_EQ(h.strategy.status(), StrategyStatus_Paused);
        h.strategy.doStart();
        h.strategy.doStop(c.reason);
        QStringList texts;
        for (const QString &line : h.strategy.modelCopy().logs) {
            // "[hh:mm:ss] " heads every line.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] .")).match(line).hasMatch())
                << line.toStdString();
            // The time header is 11 characters long, counting the brackets and the space.
            texts << line.mid(11);
        }
        EXPECT_EQ(texts, c.lines) << c.reason.toStdString();
        EXPECT_EQ(h.strategy.modelCopy().stopReason, c.reason);
        EXPECT_EQ(h.strategy.status(), StrategyStatus_Stopped);
        // No step was run, so no order is outstanding and the stop finishes at once.
        EXPECT_TRUE(h.strategy.finished.load());
        EXPECT_TRUE(h.strategy.logChanged.load());
    }
}

TEST(BaseStrategyTest, OrderDescriptionNamesEveryField)
{
    strategyOrder order;
    order.orderNo = 42;
    order.instrumentId = QStringLiteral("rb2405");
    order.accountName = QStringLiteral("acc7");
    order.price = 3500.5;
    order.volume = 3;
    order.direction = LOCTradeDirectionType_Sell;
    // The open flag is never set above, so the text also pins its default.
    EXPECT_EQ(order.description(),
              QStringLiteral("委托编号:42,合约:rb2405,账号:acc7,价格:3500.5,数量:3,开平:开仓,方向:卖出"));
}
