#include "PriceCondEngineFixture.h"

#include "support/LogCapture.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

using EvaluationTest = PriceCondEngineTest;

namespace {

constexpr float absent = InstrumentQuoteModel::absentPrice;

} // namespace

// Which quote of a sequence fires an order (1-based, 0 for none), and the
// refusal logged on the way.
TEST_F(EvaluationTest, ConditionsCountsAndRefusals)
{
    struct Case {
        const char *name;
        std::function<void(LocalPriceCondOrderModel &)> tweak;
        std::function<void(EvaluationTest &)> world;
        std::vector<InstrumentQuoteModel> quotes;
        size_t firesOn;
        const char *refusal;
    };
    const auto lasts = [](std::initializer_list<float> prices) {
        std::vector<InstrumentQuoteModel> list;
        for (float price : prices)
            list.push_back(quote(price, 3399, 3401));
        return list;
    };
    const auto none = [](EvaluationTest &) {};
    const std::vector<Case> cases{
        {"one quote at the base", [](auto &) {}, none, lasts({3400}), 1, nullptr},
        {"three in a row, interrupted once", [](auto &o) { o.sumCond = 3; }, none,
         lasts({3400, 3390, 3450, 3380, 3370, 3360}), 6, nullptr},
        {"within tolerance above a <= base", [](auto &o) { o.basePriceCond = 3399.99995; }, none, lasts({3400}), 1,
         nullptr},
        {"within tolerance below a >= base", [](auto &o) { o.compareCond = 0; o.basePriceCond = 3400.00005; },
         none, lasts({3400}), 1, nullptr},
        {">= on the bid", [](auto &o) { o.compareCond = 0; o.condOrderPriceType = 1; }, none,
         {quote(3300, 3400, 3402)}, 1, nullptr},
        {"<= on the ask", [](auto &o) { o.condOrderPriceType = 2; }, none, {quote(3500, 3398, 3400)}, 1, nullptr},
        {"not logged in", [](auto &) {}, [](EvaluationTest &t) { t.loggedIn = false; }, lasts({3300, 3300}), 0,
         nullptr},
        {"paused", [](auto &o) { o.condOrderState = LocalCondOrderState_Paused; }, none, lasts({3300}), 0, nullptr},
        {"unknown compare code", [](auto &o) { o.compareCond = 7; }, none, lasts({3300}), 0, nullptr},
        {"account missing", [](auto &o) { o.accountId = "9"; }, none, lasts({3300}), 0,
         "无法找到ID为:9 的交易账户，无法执行报单"},
        {"account disconnected", [](auto &) {},
         [](EvaluationTest &t) { t.traders.slotLOCTraderStatusChanged("1", TraderStatus_Disconnected); },
         lasts({3300}), 0, "交易账户ID为:1 的状态为:8，无法执行报单"},
        {"settlement unconfirmed", [](auto &) {},
         [](EvaluationTest &t) {
             t.traders.slotLOCTraderSettlementInfoConfirmInit("1", LOCSettlementInfoConfirm(), true);
         },
         lasts({3300}), 0, "交易账户ID为:1 未确认核算单，无法执行报单"},
        {"instrument unknown", [](auto &o) { o.instrumentId = "zz9999"; }, none,
         {quote(3300, 3299, 3301, "zz9999")}, 0, "无法找到ID为:zz9999 的合约，无法执行价格条件单报单"},
        {"midday break", [](auto &) {}, [](EvaluationTest &t) { t.products.setProductTradeStatus("rb", 3); },
         lasts({3300}), 0, "品种 rb 暂停交易（中间休息），无法执行价格条件单触发的报单"},
        {"after the close", [](auto &) {}, [](EvaluationTest &t) { t.products.setProductTradeStatus("rb", 6); },
         lasts({3300}), 0, "品种 rb 一天交易的盘后阶段，无法执行价格条件单触发的报单"},
        // Absent (1e8), zero and negative prices meet no condition.
        {"absent last at >=", [](auto &o) { o.compareCond = 0; }, none, {quote(absent, 3399, 3401)}, 0, nullptr},
        {"absent bid at >=", [](auto &o) { o.compareCond = 0; o.condOrderPriceType = 1; }, none,
         {quote(3500, absent, 3501)}, 0, nullptr},
        {"zero last at <=", [](auto &) {}, none, lasts({0}), 0, nullptr},
        {"negative last at <=", [](auto &) {}, none, lasts({-5}), 0, nullptr},
        {"absent quote interrupts a run", [](auto &o) { o.sumCond = 2; }, none,
         {quote(3300, 3299, 3301), quote(absent, 3299, 3301), quote(3300, 3299, 3301)}, 0, nullptr},
        {"unset base is no condition", [](auto &o) { o.compareCond = 0; o.basePriceCond = -1e9; }, none,
         lasts({3300}), 0, nullptr},
        // The rule needs the ask of a sell at queue price; it is absent.
        {"absent price for the order", [](auto &o) { o.orderPriceType = '0'; }, none, {quote(3300, 3299, absent)},
         0, "报单价格所需的行情价格缺失"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        clockMs += 3600 * 1000;
        loggedIn = true;
        products.setProductTradeStatus("rb", 2);
        traders.slotLOCTraderStatusChanged("1", TraderStatus_Normal);
        traders.slotLOCTraderSettlementInfoConfirmInit("1", LOCSettlementInfoConfirm(), false);
        c.world(*this);
        startEngine();
        LocalPriceCondOrderModel order = baseOrder();
        c.tweak(order);
        const int id = add(order);
        size_t firedOn = 0;
        for (size_t i = 0; i < c.quotes.size() && !firedOn; ++i) {
            push(c.quotes[i]);
            if (!port.inserts().empty())
                firedOn = i + 1;
        }
        EXPECT_EQ(firedOn, c.firesOn);
        if (c.refusal) {
            EXPECT_GE(log.count(c.refusal), 1);
        }
        if (firedOn) {
            EXPECT_EQ(snapshot(triggered).back(), id);
        }
        engine.reset();
        port.clear();
    }
}

// A sell stop with a moving stop: each rise of whole ticks beyond the
// watermark moves the stop and the watermark as many ticks, and a part of a
// tick waits for the rest of it; a paused order and an absent price move
// nothing.
TEST_F(EvaluationTest, MovingStopFollowsTheLastPriceInWholeTicks)
{
    startEngine();
    LocalPriceCondOrderModel order = baseOrder();
    order.instrumentId = "sc2503";
    order.isStopLossProfit = 2;
    order.basePriceCond = -1e9;
    order.maxPrice = 100;
    order.moveStopLossPrice = 95;
    const int id = add(order);
    const auto last = [&] {
        std::lock_guard<std::mutex> lock(signalMutex);
        return updates.empty() ? std::pair<double, double>(0, 0)
                               : std::pair<double, double>(updates.back().maxPrice, updates.back().moveStopLossPrice);
    };
    const auto updateCount = [&] {
        std::lock_guard<std::mutex> lock(signalMutex);
        return updates.size();
    };

    // 1.2 above 100 on a tick of 0.5: two ticks, 0.2 kept.
    push(quote(101.2f, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 1u);
    EXPECT_EQ(last(), std::make_pair(101.0, 96.0));
    push(quote(101.2f, 101, 101.5f, "sc2503"));
    push(quote(101.4f, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 1u);
    // 0.6 above the watermark now: one more tick.
    push(quote(101.6f, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 2u);
    EXPECT_EQ(last(), std::make_pair(101.5, 96.5));
    push(quote(absent, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 2u);
    EXPECT_EQ(sqlite(QStringLiteral("select maxPrice, moveStopLossPrice from LocalPriceCond where id = %1").arg(id)),
              "101.5|96.5");

    LocalPriceCondOrderModel paused = updates.back();
    paused.condOrderState = LocalCondOrderState_Paused;
    engine->updateLocalPriceCondOrderModel(paused);
    push(quote(105, 104, 106, "sc2503"));
    EXPECT_EQ(updateCount(), 3u); // the pause itself
    EXPECT_DOUBLE_EQ(last().second, 96.5);
    EXPECT_TRUE(port.inserts().empty());

    // Back at work, the price falls through the moved stop.
    paused.condOrderState = LocalCondOrderState_Normal;
    engine->updateLocalPriceCondOrderModel(paused);
    push(quote(95.5f, 95, 96, "sc2503"));
    ASSERT_EQ(port.inserts().size(), 1u);
}

// The trailing stop alone on a short position, as the manual stop-loss
// dialog stores it: a buy at ">=" with the absent base. The absent base meets
// nothing, so the first quote (below the trailing price) does not fire it;
// the trailing price follows the fall and fires when the price comes back.
TEST_F(EvaluationTest, TrailingOnlyStopOfAShortPositionWaitsForItsTrailingPrice)
{
    startEngine();
    LocalPriceCondOrderModel order = baseOrder();
    order.direction = LOCTradeDirectionType_Buy;
    order.compareCond = 0;
    order.isStopLossProfit = 2;
    order.basePriceCond = LocalPriceCondOrderModel::unsetPrice;
    order.maxPrice = 3400;
    order.moveStopLossPrice = 3420;
    add(order);

    push(quote(3401, 3400, 3402));
    EXPECT_TRUE(port.inserts().empty());
    push(quote(3390, 3389, 3391));
    EXPECT_TRUE(port.inserts().empty());
    push(quote(3409, 3408, 3410));
    EXPECT_TRUE(port.inserts().empty());
    // 10 ticks down from 3400: the stop is at 3410 now.
    push(quote(3410, 3409, 3411));
    ASSERT_EQ(port.inserts().size(), 1u);
    EXPECT_EQ(port.inserts().front().direction, LOCTradeDirectionType_Buy);
}

// Many working orders on one instrument, each of its own trigger: a quote
// fires exactly the orders whose condition it meets, whatever others wait
// beside them, as a walk over all of them would. Orders are named by letter;
// each quote lists the letters fired so far.
TEST_F(EvaluationTest, AmongManyOrdersAQuoteFiresExactlyThoseItMeets)
{
    using Tweak = std::function<void(LocalPriceCondOrderModel &)>;
    const auto at = [](int compare, double base, int priceType = 0, int runs = 1) -> Tweak {
        return [=](LocalPriceCondOrderModel &o) {
            o.compareCond = compare;
            o.basePriceCond = base;
            o.condOrderPriceType = priceType;
            o.sumCond = runs;
        };
    };
    struct Step {
        InstrumentQuoteModel quote;
        const char *firedSoFar;
    };
    struct Case {
        const char *name;
        std::vector<std::pair<char, Tweak>> orders;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"equal triggers, both directions",
         {{'a', at(1, 3400)}, {'b', at(1, 3400)}, {'c', at(0, 3400)}, {'d', at(0, 3400.5)}},
         {{quote(3400), "abc"}, {quote(3400.5f), "abcd"}}},
        {"each side when the price gets there",
         {{'a', at(0, 3450)}, {'b', at(1, 3350)}, {'c', at(0, 3500)}, {'d', at(1, 3300)}},
         {{quote(3400), ""}, {quote(3450), "a"}, {quote(3349), "ab"}, {quote(3520), "abc"}, {quote(3290), "abcd"}}},
        {"at the base, not before it",
         {{'a', at(0, 3400)}, {'b', at(1, 3390)}},
         {{quote(3399.5f), ""}, {quote(3390.5f), ""}, {quote(3400), "a"}, {quote(3390), "ab"}}},
        {"within the tolerance of the base",
         {{'a', at(0, 3400.00005)}, {'b', at(1, 3399.99995)}, {'c', at(0, 3400.01)}},
         {{quote(3400), "ab"}}},
        {"by the price each compares",
         {{'a', at(0, 3402, 1)}, {'b', at(1, 3398, 2)}, {'c', at(0, 3402, 0)}, {'d', at(1, 3398, 0)}},
         {{quote(3400, 3402, 3404), "a"}, {quote(3400, 3396, 3398), "ab"}}},
        {"a run ends at a quote far from its base",
         {{'a', at(1, 3400, 0, 2)}, {'b', at(0, 3600, 0, 2)}},
         {{quote(3400), ""}, {quote(3500), ""}, {quote(3400), ""}, {quote(3400), "a"}}},
        {"a run goes on over equal quotes",
         {{'a', at(0, 3400, 0, 3)}, {'b', at(0, 3401, 0, 3)}},
         {{quote(3400), ""}, {quote(3401), ""}, {quote(3401), "a"}, {quote(3401), "ab"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startEngine();
        // Orders that no quote here reaches, before and after the named ones.
        for (int n = 0; n < 20; ++n)
            add([&] {
                LocalPriceCondOrderModel filler = baseOrder();
                at(n % 2, n % 2 ? 100.0 + n : 9000.0 + n, n % 3)(filler);
                return filler;
            }());
        std::map<int, char> names;
        for (const auto &[name, tweak] : c.orders) {
            LocalPriceCondOrderModel order = baseOrder();
            tweak(order);
            names[add(order)] = name;
        }
        for (const Step &step : c.steps) {
            push(step.quote);
            std::string fired;
            for (int id : snapshot(triggered))
                fired += names.count(id) ? names.at(id) : '?';
            std::sort(fired.begin(), fired.end());
            EXPECT_EQ(fired, step.firedSoFar) << "last " << step.quote.lastPrice;
        }
        engine.reset();
        port.clear();
        std::lock_guard<std::mutex> lock(signalMutex);
        triggered.clear();
    }
}

// Orders changed, paused, resumed and deleted while quotes come: each quote
// judges every order as it now stands.
TEST_F(EvaluationTest, ChangedPausedAndDeletedOrdersAreJudgedAsTheyNowStand)
{
    startEngine();
    const auto addAt = [&](int compare, double base) {
        LocalPriceCondOrderModel order = baseOrder();
        order.compareCond = compare;
        order.basePriceCond = base;
        order.id = add(order);
        return order;
    };
    LocalPriceCondOrderModel moved = addAt(1, 3300);
    LocalPriceCondOrderModel paused = addAt(1, 3420);
    const LocalPriceCondOrderModel gone = addAt(1, 3405);
    LocalPriceCondOrderModel lowered = addAt(0, 3500);
    const auto fired = [&] {
        std::vector<int> ids = snapshot(triggered);
        std::sort(ids.begin(), ids.end());
        return ids;
    };

    push(quote(3450));
    EXPECT_EQ(fired(), std::vector<int>{});
    // A "<=" order moved to a base above the price, a ">=" order lowered to
    // a base below the next quotes, one paused.
    moved.basePriceCond = 3460;
    engine->updateLocalPriceCondOrderModel(moved);
    lowered.basePriceCond = 3440;
    engine->updateLocalPriceCondOrderModel(lowered);
    paused.condOrderState = LocalCondOrderState_Paused;
    engine->updateLocalPriceCondOrderModel(paused);
    push(quote(3410));
    EXPECT_EQ(fired(), std::vector<int>{moved.id});
    push(quote(3445));
    EXPECT_EQ(fired(), (std::vector<int>{moved.id, lowered.id}));
    // Deleted, an order meets nothing; paused, neither.
    emit engine->signalDeleteLocalPriceCondOrderModel(gone.id);
    drain();
    push(quote(3400));
    EXPECT_EQ(fired(), (std::vector<int>{moved.id, lowered.id}));
    // Resumed, the paused order meets the next quote at its base.
    paused.condOrderState = LocalCondOrderState_Normal;
    engine->updateLocalPriceCondOrderModel(paused);
    push(quote(3420));
    EXPECT_EQ(fired(), (std::vector<int>{moved.id, paused.id, lowered.id}));
}
