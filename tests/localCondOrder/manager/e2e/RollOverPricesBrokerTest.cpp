#include "FractionalTickBrokerFixture.h"
#include "RollOverBrokerFixture.h"
#include "localCondOrder/manager/RollOverAdding.h"

// A roll-over of one lot of an instrument of fractional ticks into its next
// contract, quoted in single precision: the front takes the close at the
// decimal bid and the open at the ask and its two chase ticks, on the tick.
class RollOverPricesBrokerTest : public WithFractionalTicks<RollOverBrokerFixture>
{
};

TEST_F(RollOverPricesBrokerTest, ClosesAndOpensOnTheTick)
{
    loginDemo();
    startEngine();
    for (const FractionalTick &t : kFractionalTicks) {
        SCOPED_TRACE(t.instrument);
        ASSERT_NO_FATAL_FAILURE(buyAtFront(t, 1));
        PositionStrategyModel model = demoRollOver(1, 1);
        model.closeInstrumentId = QString::fromLatin1(t.instrument);
        model.openInstrumentId = QString::fromLatin1(t.next);
        model = addedRollOver(*engine, model);
        ASSERT_EQ(model.state, PositionStrategyState_Running) << model.memo.toStdString();
        InstrumentQuoteModel next = t.quote();
        next.instrumentID = QString::fromLatin1(t.next);
        pushFromMarketThread(engine.get(), t.quote());
        pushFromMarketThread(engine.get(), next);
        expectTakenAtFront(t.instrument, {t.decimal(t.bid)}, 1);
        expectTakenAtFront(t.next, {t.decimal(t.ask, 2)});
    }
}
