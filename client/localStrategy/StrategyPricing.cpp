/*
 * Turns a price base and a quote into an order price. priceModeOf gives the mode, basePrice picks
 * the price for it, withTicks shifts a price and normalisePrice makes it fit the instrument.
 * Nothing is stored between calls, so each result depends on the arguments alone.
 */
#include "localStrategy/StrategyPricing.h"

#include "model/PriceText.h"
#include "model/PriceTickRule.h"
#include "model/TickPrice.h"

#include <algorithm>

int StrategyPricing::priceModeOf(const QString &text)
{
    if (text == QStringLiteral("指"))
        return 1;
    if (text == QStringLiteral("最"))
        return 2;
    if (text == QStringLiteral("排"))
        return 3;
    if (text == QStringLiteral("对"))
        return 4;
    return 0;
}

double StrategyPricing::counterPrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote)
{
    // With bid 3390 and ask 3391, a buy gets 3391 here and 3390 from queuePrice; a sell gets the
    // reverse.
    return TickPrice::decimalOf(direction == LOCTradeDirectionType_Buy ? quote.askPrice1 : quote.bidPrice1);
}

double StrategyPricing::queuePrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote)
{
    return TickPrice::decimalOf(direction == LOCTradeDirectionType_Buy ? quote.bidPrice1 : quote.askPrice1);
}

double StrategyPricing::limitPrice(LOCTradeDirectionType direction, const InstrumentQuoteModel &quote)
{
    return TickPrice::decimalOf(direction == LOCTradeDirectionType_Buy ? quote.upperLimitPrice
                                                                       : quote.lowerLimitPrice);
}

double StrategyPricing::basePrice(int mode, const strategyOrder &order, const InstrumentQuoteModel &quote)
{
    // Modes 0 and 1 both end in the default, so unrecognised text prices at the template's price
    // without needing a quote.
    switch (mode) {
    case 2:
        return TickPrice::decimalOf(quote.lastPrice);
    case 3:
        return queuePrice(order.direction, quote);
    case 4:
        return counterPrice(order.direction, quote);
    default:
        return order.price;
    }
}

QString StrategyPricing::baseText(int mode, const strategyOrder &order)
{
    switch (mode) {
    case 1:
        return PriceText::of(order.instrumentId, order.price);
    case 2:
        return QStringLiteral("最新价");
    case 3:
        return QStringLiteral("排队价");
    default:
        return QStringLiteral("对手价");
    }
}

double StrategyPricing::normalisePrice(double price, const InstrumentModel &instrument,
                                       const InstrumentQuoteModel &quote)
{
    // The cut comes before the limits: with a tick of 0.2, 3390.7 becomes 3390.6, and an upper
    // limit of 3390.4 then lowers it to 3390.4.
    price = PriceTickRule::cutToTick(price, instrument.priceTick, instrument.tickDecimals);
    if (!instrument.outer) {
        // An absent limit is skipped, as its marker value would otherwise be taken for a real
        // bound. The lower limit is applied last, so it wins if the two ever cross.
        if (quote.upperLimitPrice != InstrumentQuoteModel::absentPrice)
            price = std::min(TickPrice::decimalOf(quote.upperLimitPrice), price);
        if (quote.lowerLimitPrice != InstrumentQuoteModel::absentPrice)
            price = std::max(price, TickPrice::decimalOf(quote.lowerLimitPrice));
    }
    // The limits are on the tick as their decimals; a number no price can be
    // stays, and the manager refuses it.
    return TickPrice::onTick(price, instrument).value_or(price);
}

double StrategyPricing::withTicks(double price, int ticks, LOCTradeDirectionType direction, double tick)
{
    // Two ticks of 0.2 from 3390 give 3390.4 for a buy and 3389.6 for a sell. The result is
    // neither rounded nor held within limits.
    return direction == LOCTradeDirectionType_Sell ? price - ticks * tick : price + ticks * tick;
}
