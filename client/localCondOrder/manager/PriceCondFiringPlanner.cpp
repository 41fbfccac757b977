/*
 * Turns the records of a triggered order into what its firing needs: a limit price, the keys of
 * the orders to cancel first, and a log line. The functions share no state and none calls another,
 * so their order is the caller's choice. A price that cannot be had comes back as nullopt, not as
 * zero.
 */
#include "localCondOrder/manager/PriceCondFiringPlanner.h"

#include "model/PriceText.h"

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
    // A number of ticks turned into a price: priceTick 2 on an instrument tick of 0.5 gives an
    // extra of 1.0.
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
        // Asked last, so only about orders that match in all else; with an empty ownedElsewhere no
        // order is left out.
        if (ownedElsewhere && ownedElsewhere(tradeId, other.orderRef))
            continue;
        keys.insert(other.orderKey);
    }
    return keys;
}

QString PriceCondFiringPlanner::triggeredText(const LocalPriceCondOrderModel &order, const InstrumentQuoteModel &quote)
{
    const double compared = order.condOrderPriceType == 1   ? quote.bidPrice1
                            : order.condOrderPriceType == 2 ? quote.askPrice1
                                                            : quote.lastPrice;
    // The marks are filled by number, not by place: %3 is the compared price, %4 the base, and %5,
    // the sign, stands twice. With compareCond 0, a price of 101 and a base of 100, the end reads
    // as 101>=100.
    return QStringLiteral("本地价格条件单已触发。合约：%1 价格条件单类型：%2 最新价%5基准价：%3%5%4")
        .arg(order.instrumentId, QStringLiteral("最新价"), PriceText::of(order.instrumentId, compared),
             PriceText::of(order.instrumentId, order.basePriceCond),
             order.compareCond == 0 ? QStringLiteral(">=") : QStringLiteral("<="));
}
