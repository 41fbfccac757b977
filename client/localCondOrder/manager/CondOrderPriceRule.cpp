#include "localCondOrder/manager/CondOrderPriceRule.h"

namespace {

bool sideKnown(LOCTradeDirectionType direction, LOCTradeOffsetType offset)
{
    const bool directionKnown = direction == LOCTradeDirectionType_Buy || direction == LOCTradeDirectionType_Sell;
    const bool offsetKnown = offset == LOCTradeOffsetType_Open || offset == LOCTradeOffsetType_Close
        || offset == LOCTradeOffsetType_CloseToday;
    return directionKnown && offsetKnown;
}

CondOrderPriceRule::Result fromQuote(float price)
{
    if (CondOrderPriceRule::isAbsent(price))
        return {CondOrderPriceRule::Absent, 0.0};
    return {CondOrderPriceRule::Priced, static_cast<double>(price)};
}

} // namespace

bool CondOrderPriceRule::isAbsent(float price)
{
    return !(price > 0.0f) || price >= InstrumentQuoteModel::absentPriceBound;
}

bool CondOrderPriceRule::needsQuote(int rule)
{
    return rule >= '0' && rule <= '4';
}

CondOrderPriceRule::Result CondOrderPriceRule::price(int rule, LOCTradeDirectionType direction,
                                                     LOCTradeOffsetType offset, const InstrumentQuoteModel &quote,
                                                     float tick, double storedPrice)
{
    if (!needsQuote(rule))
        return {Priced, storedPrice};
    if (rule == '3')
        return fromQuote(quote.lastPrice);
    if (!sideKnown(direction, offset))
        return {WrongSide, storedPrice};
    const bool buy = direction == LOCTradeDirectionType_Buy;
    switch (rule) {
    case '0':
        return fromQuote(buy ? quote.bidPrice1 : quote.askPrice1);
    case '1':
        return fromQuote(buy ? quote.askPrice1 : quote.bidPrice1);
    case '2':
        return fromQuote(buy ? quote.upperLimitPrice : quote.lowerLimitPrice);
    default: {
        const float base = buy ? quote.askPrice1 : quote.bidPrice1;
        if (isAbsent(base))
            return {Absent, 0.0};
        const float moved = buy ? base + tick : base - tick;
        if (isAbsent(moved))
            return {Absent, 0.0};
        return {Priced, static_cast<double>(moved)};
    }
    }
}
