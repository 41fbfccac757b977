#include "localCondOrder/manager/PriceCondFiringPlanner.h"

#include "localCondOrder/manager/CondOrderPriceRule.h"
#include "model/TickPrice.h"

std::optional<double> PriceCondFiringPlanner::limitPrice(const LocalPriceCondOrderModel &order,
                                                         const InstrumentQuoteModel &quote, double instrumentTick,
                                                         double productTick)
{
    CondOrderPriceRule::Order rule;
    rule.rule = order.orderPriceType;
    rule.direction = order.direction;
    rule.offset = order.offset;
    rule.storedPrice = order.orderPrice;
    rule.counterExtra = order.priceTick * instrumentTick;
    rule.overTick = productTick;
    // The rule's sums are of single-precision quote prices and ticks: only
    // the price put back on the tick is one the exchange takes.
    const std::optional<double> price = CondOrderPriceRule::price(rule, quote);
    return price ? TickPrice::onTick(*price, instrumentTick) : std::nullopt;
}

QSet<QString> PriceCondFiringPlanner::ordersToCancel(const LocalPriceCondOrderModel &order, const QString &tradeId,
                                                     const QList<LOCOrderModel> &accountOrders,
                                                     const OwnedElsewhere &ownedElsewhere)
{
    QSet<QString> keys;
    for (const LOCOrderModel &other : accountOrders) {
        if (!isWorking(other.status) || other.direction != order.direction || other.instrumentId != order.instrumentId
            || other.offset != order.offset || other.hedge != order.hedgeType)
            continue;
        if (ownedElsewhere && ownedElsewhere(tradeId, other.orderRef))
            continue;
        keys.insert(other.orderKey);
    }
    return keys;
}
