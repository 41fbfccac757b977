#include "FractionalTickBrokerFixture.h"
#include "GridBrokerFixture.h"

// A grid answers a fill of an instrument of fractional ticks five ticks
// away: the fill's price plus the ticks is a sum in double, and the front
// takes the counter-order at the decimal price on the tick.
class GridPricesBrokerTest : public WithFractionalTicks<GridBrokerFixture>,
                             public ::testing::WithParamInterface<FractionalTick>
{
};

TEST_P(GridPricesBrokerTest, CounterOrderIsOnTheTick)
{
    const FractionalTick &t = GetParam();
    loginDemo();
    ASSERT_NO_FATAL_FAILURE(startGrid(QString::fromLatin1(t.instrument)));
    ASSERT_NO_FATAL_FAILURE(buyAtFront(t, 1));
    expectTakenAtFront(t.instrument, {t.decimal(t.ask, 5)}, 1);
}

INSTANTIATE_TEST_SUITE_P(FractionalTicks, GridPricesBrokerTest, ::testing::ValuesIn(kFractionalTicks),
                         [](const ::testing::TestParamInfo<FractionalTick> &info) {
                             return std::string(info.param.instrument);
                         });
