#include "CondOrderBrokerFixture.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"

// Automatic stops per fill on rb2405, one tick either side: the user's
// opening buy is filled at the front, the fill makes its stop-loss and
// take-profit, and the next move of the walk closes the new lot there.
using AutoStopLossEndToEndTest = CondOrderBrokerFixture;

TEST_F(AutoStopLossEndToEndTest, FillMakesItsStopsAndAMoveClosesThemAtTheBroker)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();
    QList<LocalPriceCondOrderModel> added;
    QList<int> triggered;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, &http,
                     [&](LocalPriceCondOrderModel order) { added << order; });
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, &http,
                     [&](int id, LocalCondOrderState state, QString) {
                         if (state == LocalCondOrderState_Triggered)
                             triggered << id;
                     });

    LocalAutoStopLossManager::Services services;
    services.traderData = traders.get();
    services.priceEngine = engine.get();
    MarketManager *quotes = market.get();
    services.heldQuote = [quotes](const QString &id) { return quotes->getInstrumentQuoteSnapshot(id); };
    services.tradingDay = [quotes] { return quotes->getTradingDay(); };
    auto stops = std::make_unique<LocalAutoStopLossManager>(services);
    stops->init();
    emit stops->signalStartAutoStopLossThread();
    ASSERT_TRUE(waitFor([&] { return stops->isRunning(); }));
    AutoStopDetail perFill;
    perFill.stopLoss = 1;
    perFill.stopProfit = 1;
    perFill.stopPriceType = 2;
    perFill.orderPriceType = 1;
    AutoStopLossModel settings;
    settings.details.insert("rb", perFill);
    ASSERT_TRUE(stops->saveAutoStopLoss(settings));

    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    manager->reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, now.upperLimitPrice, 1,
                            7, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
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
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 3; }, kLimitMs));
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 1));
    stops.reset();
    stopAccount();
}
