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
    const LocalPriceCondOrderModel stop = stopOfTheLongLots(now);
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
