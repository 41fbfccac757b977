#include "localCondOrder/manager/PriceCondTriggerIndex.h"

#include "localCondOrder/manager/PriceCondTriggerRule.h"
#include "model/LocalCondOrderState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

// The index hands a quote the orders it may change, as a walk over every
// working order of the instrument would find them: an order the quote meets
// (or one every quote changes) is never left out.
namespace {

constexpr float absent = InstrumentQuoteModel::absentPrice;
constexpr double unset = LocalPriceCondOrderModel::unsetPrice;
// The instruments' tick.
constexpr double kTick = 0.5;

// The working list and its positions by instrument, as the engine keeps them.
struct Working
{
    QVector<LocalPriceCondOrderModel> orders;
    QHash<QString, QVector<int>> ofInstrument;

    int add(const LocalPriceCondOrderModel &order)
    {
        orders.append(order);
        ofInstrument[order.instrumentId].append(orders.size() - 1);
        return orders.size() - 1;
    }

    void removeAt(int position)
    {
        orders.removeAt(position);
        ofInstrument.clear();
        for (int i = 0; i < orders.size(); ++i)
            ofInstrument[orders.at(i).instrumentId].append(i);
    }
};

LocalPriceCondOrderModel condition(int compareCond, int priceKind, double base, const QString &instrument = "rb2405")
{
    LocalPriceCondOrderModel order;
    order.instrumentId = instrument;
    order.compareCond = compareCond;
    order.condOrderPriceType = priceKind;
    order.basePriceCond = base;
    order.sumCond = 1;
    order.condOrderState = LocalCondOrderState_Normal;
    return order;
}

InstrumentQuoteModel quoteOf(float last, float bid, float ask, const QString &instrument = "rb2405")
{
    InstrumentQuoteModel quote;
    quote.instrumentID = instrument;
    quote.lastPrice = last;
    quote.bidPrice1 = bid;
    quote.askPrice1 = ask;
    return quote;
}

// The quote with the one price the kind compares set, the others absent.
InstrumentQuoteModel comparing(int priceKind, float price)
{
    return quoteOf(priceKind == 0 ? price : absent, priceKind == 1 ? price : absent,
                   priceKind == 2 ? price : absent);
}

// What a walk over every working order of the quote's instrument would
// change: the orders the quote meets, counts or moves.
QVector<int> walked(const Working &working, const InstrumentQuoteModel &quote)
{
    QVector<int> changed;
    for (int position : working.ofInstrument.value(quote.instrumentID)) {
        const LocalPriceCondOrderModel &order = working.orders.at(position);
        if (order.condOrderState != LocalCondOrderState_Normal)
            continue;
        LocalPriceCondOrderModel evaluated = order;
        bool moved = false;
        const bool fires = PriceCondTriggerRule::evaluate(evaluated, quote, kTick, &moved);
        if (fires || moved || evaluated.hitCount != order.hitCount)
            changed.append(position);
    }
    return changed;
}

bool containsAll(const QVector<int> &candidates, const QVector<int> &wanted)
{
    for (int position : wanted) {
        if (!candidates.contains(position))
            return false;
    }
    return true;
}

} // namespace

// A quote whose compared price is exactly the base reaches the order, by each
// price it may compare and in both directions; the base and the quote are
// 3500.2 as a double and as a float, which differ by 5e-5. One tick on the
// other side it does not; beyond the base it does.
TEST(PriceCondTriggerIndexTest, AnOrderAtExactlyItsTriggerPrice)
{
    struct Case {
        const char *name;
        int compareCond;
        float price;
        bool reached;
    };
    const std::vector<Case> cases{
        {"greater or equal, at the base", 0, 3500.2f, true},
        {"greater or equal, above", 0, 3501.2f, true},
        {"greater or equal, a tick below", 0, 3499.2f, false},
        {"less or equal, at the base", 1, 3500.2f, true},
        {"less or equal, below", 1, 3499.2f, true},
        {"less or equal, a tick above", 1, 3501.2f, false},
    };
    for (int priceKind = 0; priceKind < 3; ++priceKind) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", compared price " << priceKind);
            Working working;
            const int position = working.add(condition(c.compareCond, priceKind, 3500.2));
            PriceCondTriggerIndex index;
            const InstrumentQuoteModel quote = comparing(priceKind, c.price);
            const QVector<int> candidates = index.candidates(working.orders, working.ofInstrument, quote, kTick);
            EXPECT_EQ(candidates.contains(position), c.reached);
            // The rule the engine then applies agrees.
            EXPECT_EQ(PriceCondTriggerRule::meets(working.orders.at(position), double(c.price), kTick), c.reached);
            // A quote whose compared price is absent reaches nothing.
            EXPECT_TRUE(index.candidates(working.orders, working.ofInstrument, comparing(priceKind, absent), kTick).isEmpty());
        }
    }
}

// Which orders quotes below, between and above the bases reach, by the kind
// of condition: beyond its base an order that compares that way, and every
// quote the orders every quote changes; never a paused one, one of an
// unknown comparison or price code, or one without a base.
TEST(PriceCondTriggerIndexTest, EachConditionKind)
{
    struct Case {
        const char *name;
        LocalPriceCondOrderModel order;
        // Reached by a last price of 3000, 3700 and 4000.
        std::vector<bool> reached;
    };
    const auto with = [](LocalPriceCondOrderModel order, const std::function<void(LocalPriceCondOrderModel &)> &edit) {
        edit(order);
        return order;
    };
    const LocalPriceCondOrderModel rising = condition(0, 0, 3500);
    const LocalPriceCondOrderModel falling = condition(1, 0, 3500);
    const std::vector<Case> cases{
        {"greater or equal", rising, {false, true, true}},
        {"less or equal", falling, {true, false, false}},
        {"unknown comparison", condition(2, 0, 3500), {false, false, false}},
        {"unknown compared price", condition(0, 3, 3500), {false, false, false}},
        {"paused", with(rising, [](auto &o) { o.condOrderState = LocalCondOrderState_Paused; }), {false, false, false}},
        {"no base", with(rising, [](auto &o) { o.basePriceCond = unset; }), {false, false, false}},
        {"a stop price that does not move is a base", with(rising, [](auto &o) {
             o.basePriceCond = unset;
             o.moveStopLossPrice = 3500;
         }),
         {false, true, true}},
        {"of a stop price and a base the one reached first",
         with(falling, [](auto &o) { o.moveStopLossPrice = 3900; }), {true, true, false}},
        {"a moving stop", with(falling, [](auto &o) {
             o.isStopLossProfit = 1;
             o.moveStopLossPrice = 3400;
         }),
         {true, true, true}},
        {"a run of quotes under way", with(rising, [](auto &o) {
             o.sumCond = 3;
             o.hitCount = 1;
         }),
         {true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Working working;
        const int position = working.add(c.order);
        PriceCondTriggerIndex index;
        std::vector<bool> reached;
        for (float last : {3000.0f, 3700.0f, 4000.0f}) {
            reached.push_back(index.candidates(working.orders, working.ofInstrument, quoteOf(last, last - 1, last + 1), kTick)
                                  .contains(position));
        }
        EXPECT_EQ(reached, c.reached);
    }
}

// A quote reaches the orders of its own instrument only.
TEST(PriceCondTriggerIndexTest, OnlyTheQuotesInstrument)
{
    Working working;
    working.add(condition(0, 0, 3500, "rb2405"));
    const int other = working.add(condition(0, 0, 3500, "hc2405"));
    PriceCondTriggerIndex index;
    EXPECT_EQ(index.candidates(working.orders, working.ofInstrument, quoteOf(3600, 3599, 3601, "hc2405"), kTick),
              QVector<int>{other});
    EXPECT_TRUE(index.candidates(working.orders, working.ofInstrument, quoteOf(3600, 3599, 3601, "ag2412"), kTick).isEmpty());
}

// An order taken out (fired, deleted, expired) is reached no more once the
// engine invalidates the index, and the positions after it move up; an order
// whose run of quotes begins or ends is found afresh after settle.
TEST(PriceCondTriggerIndexTest, RemovalAndRunsRebuildIt)
{
    Working working;
    working.add(condition(0, 0, 3500));
    working.add(condition(0, 0, 3600));
    working.add(condition(0, 0, 3700));
    PriceCondTriggerIndex index;
    const InstrumentQuoteModel high = quoteOf(3800, 3799, 3801);
    ASSERT_EQ(index.candidates(working.orders, working.ofInstrument, high, kTick), (QVector<int>{0, 1, 2}));

    working.removeAt(1);
    index.invalidate();
    EXPECT_EQ(index.candidates(working.orders, working.ofInstrument, high, kTick), (QVector<int>{0, 1}));
    EXPECT_EQ(working.orders.at(1).basePriceCond, 3700);

    // The order at 3500 counts its first of three quotes: every later quote
    // must reach it, to count on or to end the run.
    working.orders[0].sumCond = 3;
    const QVector<int> evaluated = index.candidates(working.orders, working.ofInstrument, quoteOf(3550, 3549, 3551), kTick);
    ASSERT_EQ(evaluated, QVector<int>{0});
    working.orders[0].hitCount = 1;
    index.settle(working.orders, "rb2405", evaluated);
    EXPECT_EQ(index.candidates(working.orders, working.ofInstrument, quoteOf(3000, 2999, 3001), kTick), QVector<int>{0});
    // The run ended: far quotes leave it again.
    working.orders[0].hitCount = 0;
    index.settle(working.orders, "rb2405", {0});
    EXPECT_TRUE(index.candidates(working.orders, working.ofInstrument, quoteOf(3000, 2999, 3001), kTick).isEmpty());
}

// A thousand orders of every kind on two instruments: each of many quotes
// reaches every order a walk over all of them would change, and few more
// (those every quote may change, and bases within the index's margin of the
// price).
TEST(PriceCondTriggerIndexTest, ManyOrdersAsAWalkOverAllFindsThem)
{
    std::mt19937 random(20241214);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Working working;
    for (int i = 0; i < 1000; ++i) {
        LocalPriceCondOrderModel order =
            condition(uniform(0, 9) == 0 ? 2 : uniform(0, 1), uniform(0, 2), 3000 + uniform(0, 2000) * 0.5,
                      uniform(0, 3) == 0 ? "hc2405" : "rb2405");
        switch (uniform(0, 9)) {
        case 0:
            order.condOrderState = LocalCondOrderState_Paused;
            break;
        case 1:
            order.isStopLossProfit = 1;
            order.moveStopLossPrice = order.basePriceCond - 50;
            break;
        case 2:
            order.hitCount = 1;
            order.sumCond = 2;
            break;
        case 3:
            order.moveStopLossPrice = order.basePriceCond + (order.compareCond == 0 ? -20 : 20);
            break;
        default:
            break;
        }
        working.add(order);
    }
    PriceCondTriggerIndex index;
    int reached = 0;
    for (int q = 0; q < 300; ++q) {
        const float last = 3000 + uniform(0, 2000) * 0.5f;
        const InstrumentQuoteModel quote =
            quoteOf(last, last - 0.5f * uniform(0, 2), last + 0.5f * uniform(0, 2), q % 2 ? "hc2405" : "rb2405");
        const QVector<int> candidates = index.candidates(working.orders, working.ofInstrument, quote, kTick);
        const QVector<int> wanted = walked(working, quote);
        ASSERT_TRUE(containsAll(candidates, wanted)) << "quote " << q;
        reached += wanted.size();
        // Ascending, each once, of the quote's instrument and working.
        for (int i = 0; i < candidates.size(); ++i) {
            const LocalPriceCondOrderModel &order = working.orders.at(candidates.at(i));
            ASSERT_EQ(order.instrumentId, quote.instrumentID);
            ASSERT_EQ(order.condOrderState, LocalCondOrderState_Normal);
            if (i > 0) {
                ASSERT_LT(candidates.at(i - 1), candidates.at(i));
            }
        }
        // Nothing far from the quote that a walk would leave as it was.
        for (int position : candidates) {
            const LocalPriceCondOrderModel &order = working.orders.at(position);
            if (wanted.contains(position) || PriceCondTriggerIndex::needsEveryQuote(order))
                continue;
            const double price = PriceCondTriggerRule::comparedPrice(order, quote);
            const double distance = std::min(std::fabs(price - order.basePriceCond),
                                             std::fabs(price - order.moveStopLossPrice));
            ASSERT_LT(distance, 1e-3) << "quote " << q << " position " << position;
        }
    }
    // The quotes met a fair share of the orders: the test proves something.
    EXPECT_GT(reached, 10000);
}
