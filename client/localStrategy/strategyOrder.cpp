/*
 * Renders an order as one line of Chinese text; the price is formatted for its instrument, and any
 * direction but buy reads as a sell.
 */
#include "model/strategyOrder.h"

#include "model/PriceText.h"
#include "util/CodeText.h"

QString strategyOrder::description() const
{
    return QStringLiteral("委托编号:%1,合约:%2,账号:%3,价格:%4,数量:%5,开平:%6,方向:%7")
        .arg(orderNo)
        .arg(instrumentId, accountName, PriceText::of(instrumentId, price))
        .arg(volume)
        .arg(offsetFlagText(offset),
             direction == LOCTradeDirectionType_Buy ? QStringLiteral("买入") : QStringLiteral("卖出"));
}
