#include "localCondOrder/manager/PriceCondTriggerRule.h"

#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "model/PriceTickRule.h"
#include "model/TickPrice.h"

namespace {

bool isSet(double price)
{
    return LocalPriceCondOrderModel::isSet(price);
}

// At or beyond the bound in the direction of the comparison (0: at or
// above, 1: at or below), on the tick.
bool reaches(int compareCond, double price, double bound, double tick)
{
    const int side = PriceTickRule::compare(price, bound, tick);
    return compareCond == 0 ? side >= 0 : side <= 0;
}

} // namespace

double PriceCondTriggerRule::comparedPrice(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote)
{
    switch (order.condOrderPriceType) {
    case 0:
        return TickPrice::decimalOf(quote.lastPrice);
    case 1:
        return TickPrice::decimalOf(quote.bidPrice1);
    case 2:
        return TickPrice::decimalOf(quote.askPrice1);
    default:
        return 0.0;
    }
}

bool PriceCondTriggerRule::meets(const LocalPriceCondOrderModel &order, double price, double tick)
{
    if (order.compareCond != 0 && order.compareCond != 1)
        return false;
    // An unset base is no condition (it would hold for every price at
    // "greater or equal"); an absent or non-positive price meets nothing.
    return CondOrderPriceRule::isUsable(price)
        && ((isSet(order.basePriceCond) && reaches(order.compareCond, price, order.basePriceCond, tick))
            || (isSet(order.moveStopLossPrice) && reaches(order.compareCond, price, order.moveStopLossPrice, tick)));
}

bool PriceCondTriggerRule::moveStop(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick)
{
    if (!CondOrderPriceRule::isUsable(quote.lastPrice))
        return false;
    const double last = TickPrice::decimalOf(quote.lastPrice);
    const double watermark = order.maxPrice;
    // A sell stop protects a long position and follows rises; a buy stop
    // follows falls.
    const int way = order.direction == LOCTradeDirectionType_Sell ? 1
                    : order.direction == LOCTradeDirectionType_Buy ? -1
                                                                    : 0;
    if (!isSet(watermark)) {
        // A watermark starts at the first price.
        order.maxPrice = last;
        return true;
    }
    const std::optional<long long> ticks = PriceTickRule::ticksBetween(watermark, last, tick);
    if (!ticks) {
        // Without a tick the stop cannot move in whole ticks: only the
        // watermark follows each new extreme.
        const bool further = way != 0 && PriceTickRule::compare(last, watermark, tick) == way;
        if (further)
            order.maxPrice = last;
        return further;
    }
    const long long moved = *ticks * way;
    if (moved <= 0)
        return false;
    order.moveStopLossPrice = PriceTickRule::movedByTicks(order.moveStopLossPrice, *ticks, tick);
    order.maxPrice = PriceTickRule::movedByTicks(watermark, *ticks, tick);
    return true;
}

bool PriceCondTriggerRule::evaluate(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick,
                                    bool *moved)
{
    *moved = order.isStopLossProfit != 0 && isSet(order.moveStopLossPrice) && moveStop(order, quote, tick);
    if (order.compareCond != 0 && order.compareCond != 1)
        return false;
    if (!meets(order, comparedPrice(order, quote), tick)) {
        order.hitCount = 0;
        return false;
    }
    ++order.hitCount;
    return order.hitCount >= order.sumCond;
}
