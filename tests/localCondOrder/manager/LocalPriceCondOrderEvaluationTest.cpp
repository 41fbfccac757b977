#include "PriceCondEngineFixture.h"

#include "support/LogCapture.h"

#include <functional>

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

// A sell stop with a moving stop: the watermark follows each new high, the
// stop moves in whole ticks; a paused order and an absent price move nothing.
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

    push(quote(101.2f, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 1u);
    EXPECT_NEAR(last().first, 101.2, 1e-4);
    EXPECT_DOUBLE_EQ(last().second, 96);
    push(quote(101.2f, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 1u);
    push(quote(101.4f, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 2u);
    EXPECT_NEAR(last().first, 101.4, 1e-4);
    EXPECT_DOUBLE_EQ(last().second, 96);
    push(quote(absent, 101, 101.5f, "sc2503"));
    EXPECT_EQ(updateCount(), 2u);
    EXPECT_EQ(sqlite(QStringLiteral("select moveStopLossPrice from LocalPriceCond where id = %1").arg(id)), "96.0");

    LocalPriceCondOrderModel paused = updates.back();
    paused.condOrderState = LocalCondOrderState_Paused;
    engine->updateLocalPriceCondOrderModel(paused);
    push(quote(105, 104, 106, "sc2503"));
    EXPECT_EQ(updateCount(), 3u); // the pause itself
    EXPECT_DOUBLE_EQ(last().second, 96);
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
