#include "CondOrderBrokerFixture.h"

// A stop-loss on the demo account's long rb2405 position, watched on the
// simulator's price walk and sent through a real trading unit: the position
// is closed at the simulated broker front.
using PriceCondStopLossEndToEndTest = CondOrderBrokerFixture;

TEST_F(PriceCondStopLossEndToEndTest, StopLossClosesTheLivePositionAtTheBroker)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();

    // Sell the three lots at the lower limit once the walk's last price is
    // at or below the upper limit, i.e. on the next walk step.
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    LocalPriceCondOrderModel stop;
    stop.accountId = "1";
    stop.accountName = account.accountName;
    stop.instrumentId = "rb2405";
    stop.validType = 1;
    stop.tradingDay = market->getTradingDay().toInt();
    stop.direction = LOCTradeDirectionType_Sell;
    stop.offset = LOCTradeOffsetType_Close;
    stop.hedgeType = LOCTradeHedgeType_Speculation;
    stop.orderCount = 3;
    stop.orderPriceType = '2';
    stop.sumCond = 2;
    stop.compareCond = 1;
    stop.basePriceCond = now.upperLimitPrice;
    stop.isStopLossProfit = 2;
    QList<int> triggered;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, &http,
                     [&](int id, LocalCondOrderState state, QString) {
                         if (state == LocalCondOrderState_Triggered)
                             triggered << id;
                     });
    emit engine->signalAddLocalPriceCondOrderModel(stop);

    ASSERT_TRUE(waitFor([&] { return triggered.size() == 1; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
    stopAccount();
}
