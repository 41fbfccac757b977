#include "localCondOrder/manager/RollOverBasis.h"

#include "MarketThreadQuote.h"

#include <gtest/gtest.h>

namespace {

InstrumentQuoteModel quote(float bid, float ask)
{
    return simpleQuote("leg", bid, bid, ask);
}

} // namespace

// A basis the market meets exactly counts as met, whatever noise the legs'
// single-precision prices carry: 4100.2f is 4100.2001953125, and the basis
// of the two floats lies 0.0002 beyond the entrusted 10.2.
TEST(RollOverBasisTest, AnEntrustedBasisMetExactlyTriggersFromEitherSide)
{
    const struct
    {
        LOCTradeDirectionType direction;
        bool nearToFar;
        float closeBid, closeAsk, openBid, openAsk;
        double entrusted;
    } cases[] = {
        // Long, far to near: open ask minus close bid, met at or below.
        {LOCTradeDirectionType_Buy, false, 4090.0f, 4091.0f, 4099.2f, 4100.2f, 10.2},
        // Short, near to far: close ask minus open bid, met at or below.
        {LOCTradeDirectionType_Sell, true, 4099.2f, 4100.2f, 4090.0f, 4091.0f, 10.2},
        // Short, far to near: open bid minus close ask, met at or above
        // (4100.8f is 4100.7998046875).
        {LOCTradeDirectionType_Sell, false, 4089.0f, 4090.6f, 4100.8f, 4101.0f, 10.2},
    };
    for (const auto &c : cases) {
        PositionStrategyModel model;
        model.direction = c.direction;
        model.nearToFar = c.nearToFar;
        model.basisOrInterval = c.entrusted;
        const std::optional<bool> reached =
            RollOverBasis::reached(model, quote(c.closeBid, c.closeAsk), quote(c.openBid, c.openAsk));
        ASSERT_TRUE(reached);
        EXPECT_TRUE(*reached) << int(c.direction) << " " << c.nearToFar;
        // A tick short of it is not met.
        const bool metAtOrBelow = c.direction == LOCTradeDirectionType_Buy ? !c.nearToFar : c.nearToFar;
        model.basisOrInterval = metAtOrBelow ? c.entrusted - 0.2 : c.entrusted + 0.2;
        EXPECT_FALSE(*RollOverBasis::reached(model, quote(c.closeBid, c.closeAsk), quote(c.openBid, c.openAsk)));
    }
}
