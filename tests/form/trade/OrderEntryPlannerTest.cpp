/*
 * Checks the order-entry calculations as plain functions, with no widget, market connection or
 * account data behind them. The helpers build quotes, positions and margin rates from bare
 * numbers, and tables of cases feed them to OrderEntryPlanner and compare the results. Much of it
 * concerns the edges: absent or negative prices, accounts without data, and the difference between
 * a result of 0 and no result.
 */
#include "form/trade/OrderEntryPlanner.h"

#include <gtest/gtest.h>

namespace {

// Marks a price that the quote does not have; it must not be used as a number in a calculation.
constexpr float kAbsent = InstrumentQuoteModel::absentPrice;

// The default limits of 3800 and 3200 are what price type 2 is expected to return.
InstrumentQuoteModel quote(float bid, float ask, float last = 3500, float upper = 3800, float lower = 3200)
{
    InstrumentQuoteModel q;
    q.instrumentID = "rb2410";
    q.bidPrice1 = bid;
    q.askPrice1 = ask;
    q.lastPrice = last;
    q.upperLimitPrice = upper;
    q.lowerLimitPrice = lower;
    return q;
}

// With found false the volumes are to be ignored, however large they are.
OrderEntryPlanner::PositionInfo position(int longToday, int longYesterday, int shortToday, int shortYesterday,
                                         bool found = true)
{
    TraderDataManagerTypes::AccountPositionDataDetail detail;
    detail.longTodayVolume = longToday;
    detail.longYesterdayVolume = longYesterday;
    detail.shortTodayVolume = shortToday;
    detail.shortYesterdayVolume = shortYesterday;
    return {detail, found};
}

// For each side a rate by money applies to the contract's value, and a rate by volume is an amount
// per lot.
LOCInstrumentMarginRateModel marginRate(double longMoney, double longVolume, double shortMoney, double shortVolume)
{
    LOCInstrumentMarginRateModel rate;
    rate.longMarginRatioByMoney = longMoney;
    rate.longMarginRatioByVolume = longVolume;
    rate.shortMarginRatioByMoney = shortMoney;
    rate.shortMarginRatioByVolume = shortVolume;
    return rate;
}

} // namespace

// Prices are compared as text, so the choice of price and its display for single and combination
// instruments are tested together.
TEST(OrderEntryPlannerTest, OrderPricesByType)
{
    struct Case
    {
        int type;
        InstrumentQuoteModel quote;
        bool combination;
        QString buy;
        QString sell;
    };
    // Type 0 buys at the bid, 1 at the ask, 2 at the upper limit and 3 at the last price; selling
    // mirrors this. Type 4 goes one tick beyond type 1: 3500 + 1 = 3501 to buy, 3499 - 1 = 3498 to
    // sell. An absent price stays absent despite the tick. Negative prices are shown only for
    // combinations.
    const Case cases[] = {
        {0, quote(3499, 3500), false, "3499", "3500"},
        {1, quote(3499, 3500), false, "3500", "3499"},
        {2, quote(3499, 3500), false, "3800", "3200"},
        {3, quote(3499, 3500, 3501), false, "3501", "3501"},
        {4, quote(3499, 3500), false, "3501", "3498"},
        {4, quote(kAbsent, kAbsent), false, "-", "-"},
        {4, quote(kAbsent, kAbsent), true, "0", "0"},
        {1, quote(-12, -10), true, "-10", "-12"},
        {1, quote(-12, -10), false, "-", "-"},
        {0, quote(0, 3500), false, "-", "3500"},
    };
    for (const Case &c : cases) {
        const auto prices = OrderEntryPlanner::orderPrices(c.type, c.quote, 1.0);
        ASSERT_TRUE(prices.has_value());
        EXPECT_EQ(OrderEntryPlanner::priceText(prices->buy, 0, c.combination), c.buy) << c.type;
        EXPECT_EQ(OrderEntryPlanner::priceText(prices->sell, 0, c.combination), c.sell) << c.type;
    }
    // An unknown type gives no prices at all, as opposed to prices that are absent.
    EXPECT_FALSE(OrderEntryPlanner::orderPrices(5, quote(1, 2), 1.0).has_value());
}

TEST(OrderEntryPlannerTest, PriceText)
{
    struct Case
    {
        double price;
        int decimals;
        bool combination;
        bool limit;
        QString text;
    };
    // For a single instrument a price as near to 0 as 0.00001 counts as none and shows a dash. A
    // combination may really trade at 0 or below, so it shows -5.5 as it is and an absent price as
    // 0, except that an absent limit price shows a long dash.
    const Case cases[] = {
        {3500.4, 0, false, false, "3500"},
        {3500.6, 0, false, false, "3501"},
        {3500.25, 2, false, false, "3500.25"},
        {0.00001, 2, false, false, "-"},
        {kAbsent, 2, false, false, "-"},
        {kAbsent, 2, true, false, "0"},
        {kAbsent, 2, true, true, "—"},
        {-5.5, 1, true, false, "-5.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OrderEntryPlanner::priceText(c.price, c.decimals, c.combination, c.limit), c.text) << c.price;
}

// Each account's share is cut to whole lots before adding. 3 lots at ratios 0.5 and 0.5 give 1 + 1
// = 2, not 3, and 2 lots at 0.4 add nothing.
TEST(OrderEntryPlannerTest, TotalVolume)
{
    struct Case
    {
        int volume;
        QList<double> ratios;
        int total;
    };
    // The ratios as the entry applies them: 1 each while ratio ordering is off.
    const Case cases[] = {
        {3, {1.0, 0.5}, 4},
        {3, {1.0, 1.0}, 6},
        {3, {0.5, 1.0}, 4},
        {3, {0.5, 0.5}, 2},
        {5, {}, 0},
        {1, {2.0, 3.0, 0.0}, 5},
        {2, {1.0, 2.0, 0.4}, 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OrderEntryPlanner::totalVolume(c.volume, c.ratios), c.total) << c.volume;
}

TEST(OrderEntryPlannerTest, ClosableVolumes)
{
    // Today's and yesterday's lots add up over the accounts found: long 1 + 2 + 10 = 13, short 3 +
    // 4 + 20 = 27. The third account is not found, so its hundreds are left out.
    const auto single = OrderEntryPlanner::closableVolumes(
        {position(1, 2, 3, 4), position(10, 0, 0, 20), position(100, 100, 100, 100, false)});
    EXPECT_EQ(single.longVolume, 13);
    EXPECT_EQ(single.shortVolume, 27);

    struct Case
    {
        QList<QPair<OrderEntryPlanner::PositionInfo, OrderEntryPlanner::PositionInfo>> legs;
        int longVolume;
        int shortVolume;
    };
    // Each pair is one account's two legs. A long combination needs the first leg long and the
    // second short: min(2 + 3, 1 + 3) = 4. The short one is the reverse: min(1, 4) = 1. An account
    // lacking either leg is skipped, and -1 means that no account could tell. Negative holdings
    // count as 0.
    const Case cases[] = {
        {{}, -1, -1},
        {{{position(1, 1, 0, 0), position(0, 0, 0, 0, false)}}, -1, -1},
        {{{position(2, 3, 1, 0), position(4, 0, 1, 3)}}, 4, 1},
        {{{position(0, 0, 0, 0, false), position(1, 1, 1, 1)}, {position(5, 0, 0, 0), position(0, 0, 2, 0)}}, 2, 0},
        {{{position(-3, 0, 0, 0), position(0, 0, 2, 0)}}, 0, 0},
    };
    for (const Case &c : cases) {
        const auto result = OrderEntryPlanner::combinationClosableVolumes(c.legs);
        EXPECT_EQ(result.longVolume, c.longVolume);
        EXPECT_EQ(result.shortVolume, c.shortVolume);
    }
}

TEST(OrderEntryPlannerTest, OpenMaximum)
{
    using Capacity = OrderEntryPlanner::OpenCapacity;
    struct Case
    {
        // Each capacity is the available funds, the exchange rate and the margin rate, in that
        // order.
        QList<Capacity> accounts;
        LOCTradeDirectionType direction;
        int maximum;
    };
    // rb: multiple 10 at 3500, long 10 % by money, short 12 %: 3500 and 4200
    // a contract.
    const auto rb = marginRate(0.10, 0, 0.12, 0);
    // Each account's funds are divided by its cost per contract and cut to whole lots: 100000 /
    // 3500 gives 28, and with 35000 / 3500 = 10 the two accounts reach 38. Accounts that cannot
    // tell are skipped, so -1 appears only when none can.
    const Case cases[] = {
        {{}, LOCTradeDirectionType_Buy, -1},
        {{{100000, 1.0, rb}}, LOCTradeDirectionType_Buy, 28},
        {{{100000, 1.0, rb}}, LOCTradeDirectionType_Sell, 23},
        {{{100000, 1.0, rb}, {35000, 1.0, rb}}, LOCTradeDirectionType_Buy, 38},
        // By volume when that is higher.
        {{{100000, 1.0, marginRate(0.10, 5000, 0, 0)}}, LOCTradeDirectionType_Buy, 20},
        // The exchange rate scales the cost of a contract.
        {{{100000, 7.0, rb}}, LOCTradeDirectionType_Buy, 4},
        // No rate, no cost: the account cannot tell; nothing divides by 0.
        {{{100000, 1.0, marginRate(0, 0, 0, 0)}}, LOCTradeDirectionType_Buy, -1},
        {{{100000, 1.0, marginRate(-0.1, 0, 0, 0)}, {7000, 1.0, rb}}, LOCTradeDirectionType_Buy, 2},
        {{{100000, 0.0, rb}}, LOCTradeDirectionType_Buy, -1},
        // Negative funds open nothing but the account tells.
        {{{-5000, 1.0, rb}}, LOCTradeDirectionType_Buy, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OrderEntryPlanner::openMaximum(10, 3500, c.direction, c.accounts), c.maximum)
            << c.accounts.size() << " " << char(c.direction);
}

// The higher of the two rates is charged, never their sum. Margin for 2 lots is 7000 by money, but
// 2 * 5000 = 10000 once the rate by volume is higher.
TEST(OrderEntryPlannerTest, MarginAndCommissionEstimates)
{
    EXPECT_DOUBLE_EQ(OrderEntryPlanner::marginEstimate(2, 3500, 10, marginRate(0.10, 0, 0, 0)), 7000);
    EXPECT_DOUBLE_EQ(OrderEntryPlanner::marginEstimate(2, 3500, 10, marginRate(0.10, 5000, 0, 0)), 10000);
    EXPECT_DOUBLE_EQ(OrderEntryPlanner::marginEstimate(0, 3500, 10, marginRate(0.10, 5000, 0, 0)), 0);
    LOCInstrumentCommissionRateModel commission;
    commission.openRatioByMoney = 0.0001;
    EXPECT_NEAR(OrderEntryPlanner::commissionEstimate(3, 3500, 10, commission), 10.5, 1e-9);
    // By volume 3 * 12 = 36 now exceeds the 10.5 by money and replaces it.
    commission.openRatioByVolume = 12;
    EXPECT_DOUBLE_EQ(OrderEntryPlanner::commissionEstimate(3, 3500, 10, commission), 36);
    // The amount is formed in single precision, as the estimate always was.
    EXPECT_DOUBLE_EQ(OrderEntryPlanner::marginEstimate(1, 0.1f, 3, marginRate(1, 0, 0, 0)), double(0.1f * 3.0f));
}

TEST(OrderEntryPlannerTest, QuoteCountsAndCaptions)
{
    InstrumentModel single;
    single.instrumentID = "rb2410";
    // Differs from single only in its category, so differing results for the same id come from
    // that alone.
    InstrumentModel combination = single;
    combination.category = InstrumentModel::Combination;
    struct Case
    {
        const InstrumentModel *current;
        QString id;
        float last;
        bool counts;
    };
    // A single instrument needs a matching id and a last price that is neither 0 nor absent. For a
    // combination 0 and -3 are real prices and count.
    const Case cases[] = {
        {&single, "rb2410", 3500, true},  {&single, "rb2410", 0, false},      {&single, "rb2410", kAbsent, false},
        {&single, "rb2501", 3500, false}, {&combination, "rb2410", 0, true}, {&combination, "rb2410", -3, true},
    };
    for (const Case &c : cases) {
        InstrumentQuoteModel q;
        q.instrumentID = c.id;
        q.lastPrice = c.last;
        EXPECT_EQ(OrderEntryPlanner::quoteCounts(*c.current, q), c.counts) << c.id.toStdString() << " " << c.last;
    }
    // While no instrument is chosen, even an equally blank quote must not count.
    EXPECT_FALSE(OrderEntryPlanner::quoteCounts(InstrumentModel(), InstrumentQuoteModel()));

    // "<=0" gives a real limit of 0, while a dash or a missing "<=" gives no value; callers have
    // to keep the two apart.
    EXPECT_EQ(OrderEntryPlanner::captionVolume("<=12"), 12);
    EXPECT_EQ(OrderEntryPlanner::captionVolume("<=0"), 0);
    EXPECT_FALSE(OrderEntryPlanner::captionVolume("<=—").has_value());
    EXPECT_FALSE(OrderEntryPlanner::captionVolume("12").has_value());
}
