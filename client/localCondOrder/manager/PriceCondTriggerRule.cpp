#include "localCondOrder/manager/PriceCondTriggerRule.h"

#include "localCondOrder/manager/CondOrderPriceRule.h"

#include <cmath>

namespace {

// A tick ratio a float price widened to double may fall short by.
constexpr double tickRatioSlack = 1e-6;

bool reachesUp(double price, double bound)
{
    return std::fabs(price - bound) < PriceCondTriggerRule::tolerance || price >= bound;
}

bool reachesDown(double price, double bound)
{
    return std::fabs(price - bound) < PriceCondTriggerRule::tolerance || price <= bound;
}

bool isSet(double price)
{
    return LocalPriceCondOrderModel::isSet(price);
}

} // namespace

double PriceCondTriggerRule::comparedPrice(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote)
{
    switch (order.condOrderPriceType) {
    case 0:
        return quote.lastPrice;
    case 1:
        return quote.bidPrice1;
    case 2:
        return quote.askPrice1;
    default:
        return 0.0;
    }
}

bool PriceCondTriggerRule::meets(const LocalPriceCondOrderModel &order, double price)
{
    if (order.compareCond != 0 && order.compareCond != 1)
        return false;
    // An unset base is no condition (it would hold for every price at
    // "greater or equal"); an absent or non-positive price meets nothing.
    const auto reaches = order.compareCond == 0 ? reachesUp : reachesDown;
    return CondOrderPriceRule::isUsable(price)
        && ((isSet(order.basePriceCond) && reaches(price, order.basePriceCond))
            || (isSet(order.moveStopLossPrice) && reaches(price, order.moveStopLossPrice)));
}

bool PriceCondTriggerRule::moveStop(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick)
{
    const double last = quote.lastPrice;
    if (!CondOrderPriceRule::isUsable(last))
        return false;
    const double watermark = order.maxPrice;
    const bool sell = order.direction == LOCTradeDirectionType_Sell;
    if (!isSet(watermark) || tick <= 0.0) {
        // A watermark starts at the first price; without a tick the stop
        // cannot move in whole ticks, only the watermark follows.
        const bool further =
            !isSet(watermark) || (sell ? last - watermark >= tolerance : watermark - last >= tolerance);
        if (further)
            order.maxPrice = last;
        return further;
    }
    if (sell && last - watermark >= tolerance) {
        order.moveStopLossPrice += std::trunc((last - watermark) / tick + tickRatioSlack) * tick;
    } else if (order.direction == LOCTradeDirectionType_Buy && watermark - last >= tolerance) {
        order.moveStopLossPrice -= std::trunc((watermark - last) / tick + tickRatioSlack) * tick;
    } else {
        return false;
    }
    order.maxPrice = last;
    return true;
}

bool PriceCondTriggerRule::evaluate(LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote, double tick,
                                    bool *moved)
{
    *moved = order.isStopLossProfit != 0 && isSet(order.moveStopLossPrice) && moveStop(order, quote, tick);
    if (order.compareCond != 0 && order.compareCond != 1)
        return false;
    if (!meets(order, comparedPrice(order, quote))) {
        order.hitCount = 0;
        return false;
    }
    ++order.hitCount;
    return order.hitCount >= order.sumCond;
}
