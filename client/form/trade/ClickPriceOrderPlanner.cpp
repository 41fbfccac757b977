/*
 * Turns the quote and the accounts' held orders and positions into what the click-price window
 * shows and decides. The ladder is built from the quote alone. Cancelling starts in workingOrders,
 * which ordersAtRow narrows to one price through sameTick; the resulting list can be summed by
 * remainingVolume and the sum written on a button by cancelCaption. accountOffset stands apart and
 * looks only at positions.
 */
#include "form/trade/ClickPriceOrderPlanner.h"

#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "model/PriceTickRule.h"
#include "model/TickPrice.h"
#include "util/CodeText.h"

#include <cmath>

QList<CilckPriceOrderModel> ClickPriceOrderPlanner::ladderRows(const InstrumentQuoteModel &quote, float tick,
                                                               int decimals)
{
    QList<CilckPriceOrderModel> rows;
    rows.reserve(kLadderRows);
    const auto same = &ClickPriceOrderListMainView::samePrice;
    // Each row's price formed anew from the last price on the tick: a float
    // stepped down 200 times drifts off the tick by then.
    const double step = PriceTickRule::exactTick(tick, decimals);
    const double last = PriceTickRule::roundToTick(TickPrice::decimalOf(quote.lastPrice), step);
    // Row i lies 100 - i ticks above the last price: with a tick of 0.2 and a last price of 4000,
    // row 0 is 4020, row 100 is 4000 and row 199 is 3980.2.
    for (int i = 0; i < kLadderRows; ++i) {
        const double p = PriceTickRule::roundToTick(last + (kLadderRows / 2 - i) * step, step);
        CilckPriceOrderModel row;
        row.instrumentId = quote.instrumentID;
        row.price = float(p);
        // These tests are independent, not exclusive: when bid and ask share a price, the row ends
        // as type 4 yet keeps both volumes.
        if (same(p, quote.lastPrice))
            row.rowType = 0;
        if (same(p, quote.highestPrice))
            row.rowType = 1;
        if (same(p, quote.lowestPrice))
            row.rowType = 2;
        if (same(p, quote.bidPrice1)) {
            row.rowType = 3;
            // The row record holds single precision, as the quote does.
            row.bidPrice = float(roundToDecimals(quote.bidPrice1, decimals));
            row.bidVolume = quote.bidVolume1;
        }
        if (same(p, quote.askPrice1)) {
            row.rowType = 4;
            row.askPrice = float(roundToDecimals(quote.askPrice1, decimals));
            row.askVolume = quote.askVolume1;
        }
        rows.append(row);
    }
    return rows;
}

bool ClickPriceOrderPlanner::sameTick(double a, double b, double tick)
{
    // With a tick of 5 the limit is 2.5, so 3998 matches 4000 and 3997 does not. The comparison is
    // strict, so a price exactly halfway belongs to neither neighbour.
    const double within = tick > 0 ? tick / 2 : 0.00005;
    return std::fabs(a - b) < within;
}

QList<LOCOrderModel> ClickPriceOrderPlanner::workingOrders(const QList<AccountOrderHolder *> &holders,
                                                           const QString &instrumentId,
                                                           std::optional<LOCTradeDirectionType> side)
{
    QList<LOCOrderModel> found;
    for (const AccountOrderHolder *holder : holders) {
        for (const LOCOrderModel &order : holder->orders) {
            if (order.status != LOCTradeOrderStatusType('0') && order.status != LOCTradeOrderStatusType('1'))
                continue;
            // The missing side is tested first, so *side is read only when it holds a value.
            if (order.instrumentId == instrumentId && (!side || order.direction == *side))
                found.append(order);
        }
    }
    return found;
}

QList<LOCOrderModel> ClickPriceOrderPlanner::ordersAtRow(const QList<AccountOrderHolder *> &holders,
                                                         const QString &instrumentId, LOCTradeDirectionType side,
                                                         double price, double tick)
{
    QList<LOCOrderModel> found;
    for (const LOCOrderModel &order : workingOrders(holders, instrumentId, side)) {
        if (sameTick(order.limitPrice, price, tick))
            found.append(order);
    }
    return found;
}

int ClickPriceOrderPlanner::remainingVolume(const QList<LOCOrderModel> &orders)
{
    int sum = 0;
    for (const LOCOrderModel &order : orders)
        sum += order.volumeRemaining;
    return sum;
}

QString ClickPriceOrderPlanner::cancelCaption(const QString &base, int remaining)
{
    return remaining > 0 ? base + QString::number(remaining) : base;
}

LOCTradeOffsetType ClickPriceOrderPlanner::accountOffset(const QList<LOCInvestorPositionModel> &positions,
                                                         const QString &instrumentId, bool combination,
                                                         LOCTradeDirectionType rowDirection)
{
    // The side a position must have for this order to reduce it: a Buy row looks for Sell
    // positions, any other direction for Buy positions.
    const LOCTradeDirectionType closing =
        rowDirection == LOCTradeDirectionType_Buy ? LOCTradeDirectionType_Sell : LOCTradeDirectionType_Buy;
    const auto holds = [&](const QString &id, LOCTradeDirectionType side) {
        for (const LOCInvestorPositionModel &position : positions) {
            // Entries with zero volume do not count, so a position that is listed but empty leads
            // to an open.
            if (position.instrumentId == id && position.direction == side && position.position > 0)
                return true;
        }
        return false;
    };
    bool closes = false;
    if (combination) {
        const auto legs = splitCombinationLegs(instrumentId);
        // Both legs must be held, one alone opens: a Buy row needs a Sell position in the first
        // leg and a Buy position in the second. An id that yields no first leg also opens.
        closes = !legs.first.isEmpty() && holds(legs.first, closing) && holds(legs.second, rowDirection);
    } else {
        closes = holds(instrumentId, closing);
    }
    return closes ? LOCTradeOffsetType_Close : LOCTradeOffsetType_Open;
}
