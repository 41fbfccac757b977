/*
 * Compares the basis the market offers with the entrusted one, and works out the basis the fills
 * achieved. An empty result from reached means the quotes cannot tell, which differs from false, a
 * basis not reached. updateTraded sums all fills afresh on each call, so repeating it counts
 * nothing twice.
 */
#include "localCondOrder/manager/RollOverBasis.h"

#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "model/TickPrice.h"

#include <cmath>

std::optional<bool> RollOverBasis::reached(const PositionStrategyModel &model, const InstrumentQuoteModel &closeQuote,
                                           const InstrumentQuoteModel &openQuote)
{
    const bool longPosition = model.direction == LOCTradeDirectionType_Buy;
    const float closePrice = longPosition ? closeQuote.bidPrice1 : closeQuote.askPrice1;
    const float openPrice = longPosition ? openQuote.askPrice1 : openQuote.bidPrice1;
    if (!CondOrderPriceRule::isUsable(closeQuote.lastPrice) || !CondOrderPriceRule::isUsable(openQuote.lastPrice)
        || !CondOrderPriceRule::isUsable(closePrice) || !CondOrderPriceRule::isUsable(openPrice))
        return std::nullopt;
    // Each leg as the decimal its float stands for: two floats' noise adds up
    // beyond the tolerance (4100.2f - 4090 is 10.2001953125), and an
    // entrusted basis the market meets exactly must count as met.
    const double close = TickPrice::decimalOf(closePrice);
    const double open = TickPrice::decimalOf(openPrice);
    const bool farToNear = !model.nearToFar;
    // Without nearToFar the open contract is the near one, so near minus far is open minus close.
    const double basis = farToNear ? open - close : close - open;
    const double entrusted = model.basisOrInterval;
    const bool equal = std::fabs(basis - entrusted) < tolerance;
    // A long position closing the far contract buys the near one, so a smaller basis is better:
    // 4100.2 - 4090 = 10.2 meets an entrusted 10.3 but not 10.1. With nearToFar it sells the near
    // one and the comparison turns round.
    if (model.direction == LOCTradeDirectionType_Buy)
        return equal || (farToNear ? basis <= entrusted : basis >= entrusted);
    if (model.direction == LOCTradeDirectionType_Sell)
        return equal || (farToNear ? basis >= entrusted : basis <= entrusted);
    return false;
}

void RollOverBasis::updateTraded(PositionStrategyModel &model)
{
    double openVolume = 0.0;
    double openAmount = 0.0;
    double closeVolume = 0.0;
    double closeAmount = 0.0;
    for (const LOCTradeModel &trade : qAsConst(model.fills)) {
        if (trade.offset == LOCTradeOffsetType_Open) {
            openVolume += trade.volume;
            openAmount += trade.volume * trade.price;
        } else {
            closeVolume += trade.volume;
            closeAmount += trade.volume * trade.price;
        }
    }
    // Until each leg has at least one lot the earlier figures stay, which also keeps the divisions
    // below from a zero volume.
    if (openVolume < 1 || closeVolume < 1)
        return;
    const double openAverage = openAmount / openVolume;
    const double closeAverage = closeAmount / closeVolume;
    const bool farToNear = !model.nearToFar;
    model.averagePrice = farToNear ? openAverage - closeAverage : closeAverage - openAverage;
    if (model.rollType == 1)
        model.slippage = farToNear ? model.basisOrInterval - model.averagePrice : model.averagePrice - model.basisOrInterval;
}
