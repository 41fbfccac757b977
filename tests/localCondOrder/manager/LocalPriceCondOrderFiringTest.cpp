#include "PriceCondEngineFixture.h"

#include "manager/trade/EngineOrderRegistry.h"
#include "model/LOCRtnErrOrderType.h"
#include "support/LogCapture.h"
#include "support/QtMessageCapture.h"

#include <QUuid>

#include <algorithm>
#include <functional>

using FiringTest = PriceCondEngineTest;

namespace {

// A working sell close of rb2405 of the account, on the stop's side.
LOCOrderModel working(const char *key, int orderRef)
{
    LOCOrderModel order;
    order.orderKey = key;
    order.orderRef = orderRef;
    order.instrumentId = "rb2405";
    order.direction = LOCTradeDirectionType_Sell;
    order.offset = LOCTradeOffsetType_Close;
    order.hedge = LOCTradeHedgeType_Speculation;
    order.status = LOCTradeOrderStatusType_NoTrade;
    return order;
}

constexpr float absent = InstrumentQuoteModel::absentPrice;
constexpr double noOrder = -1;

} // namespace

// The limit price each rule takes from the quote that fired the order; an
// order the quote cannot price is not sent and keeps working.
TEST_F(FiringTest, PriceRules)
{
    struct Case {
        const char *name;
        int rule;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        int extraTicks;
        InstrumentQuoteModel quote;
        double expected;
    };
    const auto sell = LOCTradeDirectionType_Sell;
    const auto buy = LOCTradeDirectionType_Buy;
    const auto close = LOCTradeOffsetType_Close;
    InstrumentQuoteModel noUpperLimit = quote(3400, 3399, 3401, "IF2501");
    noUpperLimit.upperLimitPrice = absent;
    InstrumentQuoteModel noLimits = quote(3400, 3799.8f, 3800, "IF2501");
    noLimits.upperLimitPrice = absent;
    noLimits.lowerLimitPrice = absent;
    const std::vector<Case> cases{
        {"counter price two ticks below the bid", '1', sell, close, 2, quote(3400, 3500, 3501, "IF2501"), 3499.6},
        {"counter price two ticks above the ask", '1', buy, LOCTradeOffsetType_Open, 2,
         quote(3400, 3500, 3501, "IF2501"), 3501.4},
        {"counter price of a close-yesterday", '1', sell, LOCTradeOffsetType_CloseYesterday, 0,
         quote(3400, 3500, 3501, "IF2501"), 3500},
        {"market buy at the upper limit", '2', buy, close, 0, quote(3400, 3399, 3401, "IF2501"), 3800},
        {"market sell at the lower limit", '2', sell, close, 0, quote(3400, 3399, 3401, "IF2501"), 3200},
        {"queue buy at the bid", '0', buy, close, 0, quote(3400, 3399, 3401, "IF2501"), 3399},
        {"queue sell at the ask", '0', sell, close, 0, quote(3400, 3399, 3401, "IF2501"), 3401},
        {"last price", '3', sell, LOCTradeOffsetType_ForceClose, 0, quote(3400, 3399, 3401, "IF2501"), 3400},
        {"over price one product tick below the bid", '4', sell, close, 0, quote(3400, 3500, 3501, "IF2501"),
         3499.8},
        {"stored price", '5', sell, close, 0, quote(3400, 3399, 3401, "IF2501"), 3500},
        {"side rule on a force close keeps the stored price", '0', sell, LOCTradeOffsetType_ForceClose, 0,
         quote(3400, 3399, 3401, "IF2501"), 3500},
        {"market buy without an upper limit", '2', buy, close, 0, noUpperLimit, noOrder},
        {"counter sell without a bid", '1', sell, close, 0, quote(3400, absent, 3401, "IF2501"), noOrder},
        {"counter sell with a zero bid", '1', sell, close, 0, quote(3400, 0, 3401, "IF2501"), noOrder},
        // Beyond the day's limits the broker refuses the order: the price
        // stops at the limit, unless the quote has none.
        {"counter buy held at the upper limit", '1', buy, close, 3, quote(3400, 3799.8f, 3800, "IF2501"), 3800},
        {"counter sell held at the lower limit", '1', sell, close, 3, quote(3400, 3200, 3200.2f, "IF2501"), 3200},
        {"over price buy held at the upper limit", '4', buy, close, 0, quote(3400, 3799.8f, 3800, "IF2501"), 3800},
        {"over price sell held at the lower limit", '4', sell, close, 0, quote(3400, 3200, 3200.2f, "IF2501"),
         3200},
        {"counter buy without limits", '1', buy, close, 3, noLimits, 3800.6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockMs += 3600 * 1000;
        startEngine();
        LocalPriceCondOrderModel order = baseOrder();
        order.instrumentId = "IF2501";
        order.orderPriceType = c.rule;
        order.direction = c.direction;
        order.offset = c.offset;
        order.priceTick = c.extraTicks;
        const int id = add(order);
        push(c.quote);
        const auto inserts = port.inserts();
        const QString state = sqlite(QStringLiteral("select CONDORDERSTATE, ORDERPRICE from LocalPriceCond where id = %1").arg(id));
        if (c.expected == noOrder) {
            EXPECT_TRUE(inserts.empty());
            EXPECT_EQ(state, "0|3500.0");
        } else {
            ASSERT_EQ(inserts.size(), 1u);
            EXPECT_NEAR(inserts[0].price, c.expected, 1e-6);
            EXPECT_EQ(inserts[0].priceType, LOCTradeOrderPriceType_LimitPrice);
            EXPECT_EQ(inserts[0].direction, c.direction);
            EXPECT_EQ(inserts[0].offset, c.offset);
            EXPECT_EQ(inserts[0].tradeId, "1");
            EXPECT_EQ(snapshot(triggered), std::vector<int>{id});
            EXPECT_TRUE(state.startsWith("1|"));
            EXPECT_NEAR(state.section('|', 1).toDouble(), c.expected, 1e-6);
        }
        engine.reset();
        port.clear();
        std::lock_guard<std::mutex> lock(signalMutex);
        triggered.clear();
    }
}

// A request the trade engine refuses leaves the order working; the next
// qualifying quote sends it again.
TEST_F(FiringTest, RefusedRequestKeepsTheOrderWorking)
{
    LogCapture log;
    startEngine();
    const int id = add(baseOrder());
    port.insertAnswer = -5;
    push(quote(3300));
    ASSERT_EQ(port.inserts().size(), 1u);
    EXPECT_TRUE(snapshot(triggered).empty());
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(id)), "0");
    EXPECT_EQ(log.count("价格条件单被触发时，下单时返回了服务器端错误，核算单尚未确认"), 1);

    port.insertAnswer = 0;
    clockMs += 3600 * 1000;
    push(quote(3300));
    ASSERT_EQ(port.inserts().size(), 2u);
    EXPECT_EQ(snapshot(triggered), std::vector<int>{id});
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(id)), "1");
    // Fired and gone: no further quote sends it.
    clockMs += 3600 * 1000;
    push(quote(3300));
    EXPECT_EQ(port.inserts().size(), 2u);
    const auto calls = registrar.snapshot();
    EXPECT_EQ(calls.back().type, QuoteRegistType_DeregistSimple);
}

TEST_F(FiringTest, TwoOrdersOnOneQuoteGetDistinctReferences)
{
    startEngine();
    LocalPriceCondOrderModel order = baseOrder();
    add(order);
    order.orderCount = 2;
    add(order);
    push(quote(3300));
    const auto inserts = port.inserts();
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_NE(inserts[0].orderRef, inserts[1].orderRef);
    EXPECT_EQ(snapshot(triggered).size(), 2u);
}

// A quote that crosses the triggers of several orders stores them all in
// flight before the first request leaves, sends them one after another, and
// once the broker took them stores them triggered for good.
TEST_F(FiringTest, AQuoteMarksEveryOrderItFiresBeforeTheFirstLeaves)
{
    startEngine();
    for (int n = 1; n <= 5; ++n) {
        LocalPriceCondOrderModel order = baseOrder();
        order.orderCount = n;
        add(order);
    }
    LocalPriceCondOrderModel below = baseOrder();
    below.basePriceCond = 3000;
    add(below);
    std::mutex markedMutex;
    QStringList markedAtEachSend;
    port.beforeInsert = [&](const FakeOrderPort::Request &) {
        const QString marked =
            sqlite("select count(*) from LocalPriceCond where CONDORDERSTATE = 1 and firingRef <> 0");
        std::lock_guard<std::mutex> lock(markedMutex);
        markedAtEachSend << marked;
    };
    push(quote(3300));
    const std::vector<FakeOrderPort::Request> sent = port.inserts();
    ASSERT_EQ(sent.size(), 5u);
    {
        std::lock_guard<std::mutex> lock(markedMutex);
        EXPECT_EQ(markedAtEachSend, (QStringList{"5", "5", "5", "5", "5"}));
    }
    for (const FakeOrderPort::Request &request : sent)
        brokerTakes(request);
    EXPECT_EQ(sqlite("select CONDORDERSTATE, firingRef, count(*) from LocalPriceCond group by CONDORDERSTATE, "
                     "firingRef"),
              "0|0|1\n1|0|5");
}

// The fired half of a stop pair deletes the other half; while its request is
// in flight the other half does not fire.
TEST_F(FiringTest, FiredHalfOfAPairDeletesTheOther)
{
    startEngine();
    const QUuid pair = QUuid::createUuid();
    LocalPriceCondOrderModel takeProfit = baseOrder();
    takeProfit.isStopLossProfit = 2;
    takeProfit.stopLossProfitOrderId = pair;
    takeProfit.compareCond = 0;
    takeProfit.basePriceCond = 3600;
    LocalPriceCondOrderModel stopLoss = takeProfit;
    stopLoss.compareCond = 1;
    stopLoss.basePriceCond = 3400;
    stopLoss.orderCount = 2;
    const int tp = add(takeProfit);
    const int sl = add(stopLoss);

    port.insertAnswer = FakeOrderPort::holdAnswer;
    push(quote(3650));
    ASSERT_EQ(port.inserts().size(), 1u);
    push(quote(3300));
    EXPECT_EQ(port.inserts().size(), 1u);

    port.answer(engine.get(), 0, 0);
    drain();
    brokerTakes(port.inserts().front());
    EXPECT_EQ(snapshot(triggered), std::vector<int>{tp});
    EXPECT_EQ(snapshot(deleted), std::vector<int>{sl});
    EXPECT_EQ(sqlite(QStringLiteral("select id, CONDORDERSTATE, ISVALID from LocalPriceCond order by id")),
              QStringLiteral("%1|1|1\n%2|0|0").arg(tp).arg(sl));
}

// An automatic stop that cancels the account's same-side working orders
// first is sent once every cancel is confirmed or failed, or the wait ends.
TEST_F(FiringTest, CancelsComeFirst)
{
    struct Case {
        const char *name;
        int isStopLossProfit;
        std::function<void(FiringTest &)> settle;
        size_t cancels;
    };
    const auto cancelled = [](const char *key) {
        LOCOrderModel order;
        order.orderKey = key;
        order.status = LOCTradeOrderStatusType_Canceled;
        return order;
    };
    const std::vector<Case> cases{
        {"both confirmed", 1,
         [&](FiringTest &t) {
             emit t.tradeEngine.signalLOCTraderOrderAction("1", cancelled("1|1|11"));
             t.drain();
             EXPECT_TRUE(t.port.inserts().empty());
             emit t.tradeEngine.signalLOCTraderOrderUpdate("1", cancelled("1|1|12"), ORDER_MODEL_CHANGE_TYPE_UPDATE);
         },
         2},
        {"both refused", 1,
         [](FiringTest &t) {
             t.port.answer(t.engine.get(), 0, -3);
             t.drain();
             EXPECT_TRUE(t.port.inserts().empty());
             t.port.answer(t.engine.get(), 1, -1);
         },
         2},
        {"one refused at the broker, the wait ends", 1,
         [](FiringTest &t) {
             LOCOrderModel order;
             order.orderKey = "1|1|11";
             emit t.tradeEngine.signalLOCTraderOrderError("1", LOCRtnErrOrderType_ErrRtnOrderAction, 26, "", order);
         },
         2},
        {"plain order cancels nothing", 0, [](FiringTest &) {}, 0},
    };
    LOCOrderModel working;
    working.instrumentId = "rb2405";
    working.direction = LOCTradeDirectionType_Sell;
    working.offset = LOCTradeOffsetType_Close;
    working.hedge = LOCTradeHedgeType_Speculation;
    working.status = LOCTradeOrderStatusType_NoTrade;
    LOCOrderModel first = working;
    first.orderKey = "1|1|11";
    LOCOrderModel second = working;
    second.orderKey = "1|1|12";
    second.status = LOCTradeOrderStatusType_PartTraded;
    LOCOrderModel otherSide = working;
    otherSide.orderKey = "1|1|13";
    otherSide.direction = LOCTradeDirectionType_Buy;
    LOCOrderModel done = working;
    done.orderKey = "1|1|14";
    done.status = LOCTradeOrderStatusType_AllTraded;
    traders.slotLOCTraderOrderInit("1", {first, second, otherSide, done});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockMs += 3600 * 1000;
        startEngine(500);
        LocalPriceCondOrderModel order = baseOrder();
        order.isStopLossProfit = c.isStopLossProfit;
        order.needCancelOrder = true;
        add(order);
        push(quote(3300));
        auto requests = port.snapshot();
        ASSERT_EQ(requests.size(), c.cancels + (c.cancels ? 0 : 1));
        for (size_t i = 0; i < c.cancels; ++i) {
            EXPECT_TRUE(requests[i].cancel);
            EXPECT_EQ(requests[i].tradeId, "1");
        }
        c.settle(*this);
        ASSERT_TRUE(waitFor([&] { return port.inserts().size() == 1; }));
        requests = port.snapshot();
        ASSERT_EQ(requests.size(), c.cancels + 1);
        EXPECT_FALSE(requests.back().cancel);
        engine.reset();
        port.clear();
    }
}

// The cancel-first rule cancels the user's own working orders of the side,
// never one a strategy or a roll-over sent: that would stop the strategy.
TEST_F(FiringTest, CancelFirstLeavesOrdersOfStrategiesAndRollOversAlone)
{
    EngineOrderRegistry::instance().record("1", 9001, EngineOrderRegistry::Owner_Strategy);
    EngineOrderRegistry::instance().record("1", 9002, EngineOrderRegistry::Owner_RollOver);
    // The same reference of another account is that account's own order.
    EngineOrderRegistry::instance().record("2", 9003, EngineOrderRegistry::Owner_Strategy);
    traders.slotLOCTraderOrderInit(
        "1", {working("1|1|21", 9001), working("1|1|22", 9002), working("1|1|23", 9003), working("1|1|24", 0)});
    startEngine(500);
    LocalPriceCondOrderModel order = baseOrder();
    order.isStopLossProfit = 1;
    order.needCancelOrder = true;
    add(order);
    push(quote(3300));
    std::vector<QString> cancelled;
    for (const FakeOrderPort::Request &request : port.snapshot()) {
        if (request.cancel)
            cancelled.push_back(request.target);
    }
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ(cancelled, (std::vector<QString>{"1|1|23", "1|1|24"}));
}

// The engine goes (the program's exit) while a stop waits for the cancels of
// the account's same-side orders: the wait ends on the engine's own thread,
// so Qt is never asked to stop its timer from the thread that deletes the
// engine.
TEST_F(FiringTest, AnExitWhileCancelsAreAwaitedLeavesNoTimerBehind)
{
    QtMessageCapture qt;
    traders.slotLOCTraderOrderInit("1", {working("1|1|31", 0)});
    startEngine(60000);
    LocalPriceCondOrderModel order = baseOrder();
    order.isStopLossProfit = 1;
    order.needCancelOrder = true;
    add(order);
    push(quote(3300));
    ASSERT_EQ(port.snapshot().size(), 1u);
    ASSERT_TRUE(port.snapshot().front().cancel);
    ASSERT_TRUE(port.inserts().empty());

    engine.reset();
    EXPECT_TRUE(qt.warnings().isEmpty()) << qPrintable(qt.warnings().join(QLatin1Char('\n')));
}

// A cancel the broker answers "order not found" proves nothing by itself:
// the stop waits for the order list the trade engine asks then. An order the
// list holds ended lets the stop go; one it lacks, which only the client
// ended (an order action marked so), or one the list has not told of when
// the wait ends, may still work: the stop is held, paused with its reason on
// its row and stored so, and nothing is sent. A cancel refused otherwise
// lets it go, as before.
TEST_F(FiringTest, ACancelAnsweredOrderNotFoundHoldsTheStopUntilTheListTellsOfTheOrder)
{
    const auto refused = [](int errorId) {
        return [errorId](FiringTest &t) {
            LOCOrderModel order;
            order.orderKey = "1|1|41";
            emit t.tradeEngine.signalLOCTraderOrderError("1", LOCRtnErrOrderType_ErrRtnOrderAction, errorId,
                                                         QStringLiteral("撤单找不到相应报单"), order);
        };
    };
    const auto ended = [](bool inferred) {
        return [inferred](FiringTest &t) {
            LOCOrderModel order = working("1|1|41", 0);
            order.status = LOCTradeOrderStatusType_Canceled;
            order.endInferred = inferred;
            if (inferred)
                emit t.tradeEngine.signalLOCTraderOrderAction("1", order);
            else
                emit t.tradeEngine.signalLOCTraderOrderUpdate("1", order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        };
    };
    struct Case {
        const char *name;
        std::vector<std::function<void(FiringTest &)>> reports;
        bool sent;
    };
    const std::vector<Case> cases{
        {"not found, the list holds it cancelled", {refused(LOCCancelOrderNotFound), ended(false)}, true},
        {"not found, the list lacks it", {refused(LOCCancelOrderNotFound), ended(true)}, false},
        {"not found, the list tells nothing before the wait ends", {refused(LOCCancelOrderNotFound)}, false},
        {"ended by the client", {ended(true)}, false},
        {"refused as done, the wait ends", {refused(26)}, true},
    };
    traders.slotLOCTraderOrderInit("1", {working("1|1|41", 0)});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockMs += 3600 * 1000;
        startEngine(500);
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            states.clear();
        }
        LocalPriceCondOrderModel order = baseOrder();
        order.isStopLossProfit = 1;
        order.needCancelOrder = true;
        const int id = add(order);
        push(quote(3300));
        ASSERT_EQ(port.snapshot().size(), 1u);
        ASSERT_TRUE(port.snapshot().front().cancel);
        for (const auto &report : c.reports) {
            report(*this);
            drain();
        }
        const auto paused = [&] {
            std::lock_guard<std::mutex> lock(signalMutex);
            for (const StateReport &report : states) {
                if (report.id == id && report.state == LocalCondOrderState_Paused)
                    return report.memo;
            }
            return QString();
        };
        if (c.sent) {
            ASSERT_TRUE(waitFor([&] { return port.inserts().size() == 1; }));
            EXPECT_TRUE(paused().isEmpty());
        } else {
            ASSERT_TRUE(waitFor([&] { return !paused().isEmpty(); }));
            EXPECT_EQ(paused(), QStringLiteral("撤销同方向委托未获柜台确认，原委托可能仍在市场中，未报出，已暂停：请核对账户委托"));
            EXPECT_TRUE(port.inserts().empty());
            // Stored by a task of the engine's own, after the pause is
            // reported.
            const QString stored = QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(id);
            EXPECT_TRUE(waitFor([&] { return sqlite(stored) == QStringLiteral("3"); })) << qPrintable(sqlite(stored));
            // Paused, no later quote sends it.
            push(quote(3290));
            EXPECT_TRUE(port.inserts().empty());
        }
        engine.reset();
        port.clear();
    }
}
