/*
 * Turns a price rule and a quote into a limit price, or into none when the price the rule needs is
 * absent. The side rules first check direction and offset; an order they do not cover falls back
 * to its stored price. Amounts added to a quote price are then held within the day's limits, and
 * the result passes the same usability test as a plain price.
 */
#include "localCondOrder/manager/CondOrderPriceRule.h"

#include <easylogging++.h>

#include <algorithm>

namespace {

std::optional<double> usable(double price)
{
    if (!CondOrderPriceRule::isUsable(price))
        return std::nullopt;
    return price;
}

// The quote price plus a positive or negative amount, kept within the day's
// limits (a price beyond them is one the broker refuses); none when the
// quote price is absent, whatever the amount. An absent limit bounds nothing.
std::optional<double> shifted(float quotePrice, double amount, const InstrumentQuoteModel &quote)
{
    // Tested before the amount is applied: the absent marker less some amount could fall below the
    // bound and pass for a real price.
    if (!CondOrderPriceRule::isUsable(quotePrice))
        return std::nullopt;
    double price = double(quotePrice) + amount;
    // With an ask of 100, an amount of 5 and an upper limit of 103, the buy goes out at 103.
    if (CondOrderPriceRule::isUsable(quote.upperLimitPrice))
        price = std::min(price, double(quote.upperLimitPrice));
    if (CondOrderPriceRule::isUsable(quote.lowerLimitPrice))
        price = std::max(price, double(quote.lowerLimitPrice));
    // Tested again after the shift: a bid of 3 less 5, with no lower limit, gives -2 and so no
    // price.
    return usable(price);
}

} // namespace

bool CondOrderPriceRule::isUsable(double price)
{
    // Both ends are excluded, and NaN fails the comparisons too.
    return price > 0.0 && price < InstrumentQuoteModel::absentPriceBound;
}

bool CondOrderPriceRule::sideIsPriced(const Order &order)
{
    const bool side = order.direction == LOCTradeDirectionType_Buy || order.direction == LOCTradeDirectionType_Sell;
    const bool offset = order.offset == LOCTradeOffsetType_Open || order.offset == LOCTradeOffsetType_Close
                        || order.offset == LOCTradeOffsetType_CloseToday
                        || (order.closeYesterdayPriced && order.offset == LOCTradeOffsetType_CloseYesterday);
    return side && offset;
}

std::optional<double> CondOrderPriceRule::price(const Order &order, const InstrumentQuoteModel &quote)
{
    const bool buy = order.direction == LOCTradeDirectionType_Buy;
    const char *wrongSide = nullptr;
    // The codes are characters held in an int: '0' is 48, so a plain 0 takes the default branch.
    switch (order.rule) {
    case '0':
        if (sideIsPriced(order))
            return usable(buy ? quote.bidPrice1 : quote.askPrice1);
        wrongSide = "在条件单触发使用排队价报单时，获取了错误的买卖类型...";
        break;
    case '1':
        if (sideIsPriced(order))
            return buy ? shifted(quote.askPrice1, order.counterExtra, quote)
                       : shifted(quote.bidPrice1, -order.counterExtra, quote);
        wrongSide = "在条件单触发使用对手价报单时，获取了错误的买卖类型...";
        break;
    case '2':
        if (sideIsPriced(order))
            return usable(buy ? quote.upperLimitPrice : quote.lowerLimitPrice);
        wrongSide = "在条件单触发使用市价报单时，获取了错误的买卖类型...";
        break;
    case '3':
        return usable(quote.lastPrice);
    case '4':
        if (sideIsPriced(order))
            return buy ? shifted(quote.askPrice1, order.overTick, quote) : shifted(quote.bidPrice1, -order.overTick, quote);
        wrongSide = "在条件单触发使用超价报单时，获取了错误的买卖类型...";
        break;
    default:
        break;
    }
    // Reached by an uncovered side, which is logged, or by an unknown code, which is not. An
    // absent quote price has already returned none above and never falls back to the stored price.
    if (wrongSide)
        LOG(ERROR) << wrongSide;
    return usable(order.storedPrice);
}
