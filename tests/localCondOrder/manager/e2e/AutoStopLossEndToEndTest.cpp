#include "CondOrderBrokerFixture.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localctp/localunit/BrokerLinkDrop.h"

// Automatic stops on rb2405 at the simulated broker front, made by the stop
// engine on its own thread and watched by the price engine on the market
// simulator's walk.
class AutoStopLossEndToEndTest : public CondOrderBrokerFixture
{
protected:
    void TearDown() override
    {
        stops.reset();
        CondOrderBrokerFixture::TearDown();
    }

    // The price engine's new orders are collected in added.
    void startEngines(const AutoStopDetail &rebar)
    {
        startEngine();
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, &http,
                         [this](LocalPriceCondOrderModel order) { added << order; });
        LocalAutoStopLossManager::Services services;
        services.traderData = traders.get();
        services.priceEngine = engine.get();
        MarketManager *quotes = market.get();
        services.heldQuote = [quotes](const QString &id) { return quotes->getInstrumentQuoteSnapshot(id); };
        services.tradingDay = [quotes] { return quotes->getTradingDay(); };
        stops = std::make_unique<LocalAutoStopLossManager>(services);
        stops->init();
        emit stops->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([&] { return stops->isRunning(); }));
        AutoStopLossModel settings;
        settings.details.insert("rb", rebar);
        ASSERT_TRUE(stops->saveAutoStopLoss(settings));
    }

    void order(LOCTradeDirectionType direction, double price, int orderRef)
    {
        manager->reqOrderInsert("1", "rb2405", direction, LOCTradeOffsetType_Open, price, 1, orderRef,
                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    }

    std::unique_ptr<LocalAutoStopLossManager> stops;
    QList<LocalPriceCondOrderModel> added;
};

// Per fill, one tick either side: the user's opening buy is filled at the
// front, the fill makes its stop-loss and take-profit, and the next move of
// the walk closes the new lot there.
TEST_F(AutoStopLossEndToEndTest, FillMakesItsStopsAndAMoveClosesThemAtTheBroker)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    AutoStopDetail perFill;
    perFill.stopLoss = 1;
    perFill.stopProfit = 1;
    perFill.stopPriceType = 2;
    perFill.orderPriceType = 1;
    ASSERT_NO_FATAL_FAILURE(startEngines(perFill));
    QList<int> triggered;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, &http,
                     [&](int id, LocalCondOrderState state, QString) {
                         if (state == LocalCondOrderState_Triggered)
                             triggered << id;
                     });

    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    order(LOCTradeDirectionType_Buy, now.upperLimitPrice, 7);
    ASSERT_TRUE(waitFor([&] { return added.size() == 2; }, kLimitMs));
    const LOCTradeModel opening = view().trades.constLast();
    EXPECT_EQ(opening.offset, LOCTradeOffsetType_Open);
    for (const LocalPriceCondOrderModel &order : added) {
        EXPECT_EQ(order.isStopLossProfit, 1);
        EXPECT_EQ(order.direction, LOCTradeDirectionType_Sell);
        EXPECT_EQ(order.offset, LOCTradeOffsetType_CloseToday);
        EXPECT_EQ(order.orderCount, 1);
        EXPECT_DOUBLE_EQ(order.basePriceCond, opening.price + (order.compareCond == 0 ? 1 : -1));
    }
    EXPECT_EQ(added[0].stopLossProfitOrderId, added[1].stopLossProfitOrderId);

    ASSERT_TRUE(waitFor([&] { return triggered.size() == 1; }, kLimitMs));
    // Three lots are held before the opening fill's position change arrives
    // (positions come queued, behind the fill) as well as after the close:
    // the close's fill comes first.
    ASSERT_TRUE(waitFor([&] { return filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 1); },
                        kLimitMs));
    EXPECT_TRUE(waitFor([&] { return heldLots("rb2405") == 3; }, kLimitMs));
    stops.reset();
    stopAccount();
}

// On the position's average price: a short lot opened while the account's
// link is down gets its stop once the account has logged in again; the long
// lots held all along get none.
TEST_F(AutoStopLossEndToEndTest, PositionOpenedWhileTheLinkIsDownGetsItsStopAfterTheNextLogin)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    AutoStopDetail onAverage;
    onAverage.stopLoss = 5;
    onAverage.orderPriceType = 1;
    ASSERT_NO_FATAL_FAILURE(startEngines(onAverage));

    // A sale at the upper limit rests until the front trades there.
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    order(LOCTradeDirectionType_Sell, now.upperLimitPrice, 8);
    ASSERT_TRUE(waitFor([&] { return view().orders.size() == 1 && !view().orders.first().orderSysId.isEmpty(); },
                        kLimitMs));
    const auto broker = [this](const QString &command) {
        return sim.controlCommand(QStringLiteral("broker_control"), command);
    };
    ASSERT_TRUE(reconnectAccount(
        broker, *manager, *traders, account,
        [&] { ASSERT_TRUE(broker(QStringLiteral("set-price rb2405 %1").arg(now.upperLimitPrice)).startsWith("OK")); },
        [this] { return loggedIn(account); }));

    ASSERT_TRUE(waitFor([&] { return added.size() == 1; }, kLimitMs));
    const LocalPriceCondOrderModel stop = added.first();
    EXPECT_EQ(stop.isStopLossProfit, 1);
    EXPECT_EQ(stop.accountId, "1");
    EXPECT_EQ(stop.direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(stop.offset, LOCTradeOffsetType_CloseToday);
    EXPECT_EQ(stop.orderCount, 1);
    EXPECT_DOUBLE_EQ(stop.basePriceCond, now.upperLimitPrice + 5);
    stops.reset();
    stopAccount();
}
