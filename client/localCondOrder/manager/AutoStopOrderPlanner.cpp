/*
 * Works out, from the working orders handed in and without changing them, which automatic stops of
 * one account, instrument and closing direction must be deleted, rewritten or added after a
 * position change. Trimming splits the stops into stop-losses and take-profits, sorts each kind
 * and cuts the surplus, stop-losses first because cutting them also lowers the take-profits paired
 * with them. Replacing instead matches stored stops to wanted ones by offset and kind. Both end in
 * a plan, and two plans can be joined if the one made later is passed second. No state is kept
 * between calls.
 */
#include "localCondOrder/manager/AutoStopOrderPlanner.h"

#include <algorithm>

namespace {

using Orders = QList<LocalPriceCondOrderModel>;

bool isSet(double price)
{
    return LocalPriceCondOrderModel::isSet(price);
}

// The price at which an automatic stop order triggers first: the nearer of
// its base and its moving stop.
double effectiveStop(const LocalPriceCondOrderModel &order)
{
    // With one of the two prices unset the other decides alone; with neither set, the unset moving
    // stop is returned as it is.
    if (!isSet(order.basePriceCond))
        return order.moveStopLossPrice;
    if (!isSet(order.moveStopLossPrice))
        return order.basePriceCond;
    // compareCond 0 is met as the price rises, so the lower level is reached first; otherwise the
    // price has to fall and the higher one is. A sell stop with base 95 and moving stop 97
    // triggers at 97.
    return order.compareCond == 0 ? std::min(order.basePriceCond, order.moveStopLossPrice)
                                  : std::max(order.basePriceCond, order.moveStopLossPrice);
}

// Close-today orders first, then by the price each triggers at, the one
// that triggers first first.
void sortForCutting(Orders &orders, double (*priceOf)(const LocalPriceCondOrderModel &))
{
    // Stable, so orders with equal offset class and price stay in working-list order. Each list
    // handed in holds one kind of stop for one direction, which is why reading the condition from
    // a alone is enough.
    std::stable_sort(orders.begin(), orders.end(), [priceOf](const auto &a, const auto &b) {
        const bool aToday = a.offset == LOCTradeOffsetType_CloseToday;
        const bool bToday = b.offset == LOCTradeOffsetType_CloseToday;
        if (aToday != bToday)
            return aToday;
        return a.compareCond == 0 ? priceOf(a) < priceOf(b) : priceOf(a) > priceOf(b);
    });
}

double basePrice(const LocalPriceCondOrderModel &order)
{
    return order.basePriceCond;
}

// The other halves of the order's stop pair, anywhere in the working list.
Orders linkedOf(const QVector<LocalPriceCondOrderModel> &working, const LocalPriceCondOrderModel &order)
{
    Orders linked;
    // Unpaired orders all have the same null id, so without this test those with opposite
    // conditions would count as halves of one another.
    if (order.stopLossProfitOrderId.isNull())
        return linked;
    for (const LocalPriceCondOrderModel &other : working) {
        if (other.stopLossProfitOrderId == order.stopLossProfitOrderId && other.id != order.id
            && other.compareCond != order.compareCond)
            linked.append(other);
    }
    return linked;
}

// Cuts excess lots off the sorted list, the first orders first, and brings
// each cut order's other half down with it; linkedTotal, when given, loses
// what the other halves lose.
void cut(const QVector<LocalPriceCondOrderModel> &working, const Orders &sorted, int excess, int *linkedTotal,
         QMap<int, int> &newVolumes)
{
    // With an excess of 3 over orders of 2 and 5 lots, the first goes to 0 and leaves 1 to cut;
    // the second ends the cut and keeps 4.
    for (const LocalPriceCondOrderModel &order : sorted) {
        if (excess < 1)
            break;
        const bool last = order.orderCount >= excess;
        const int kept = last ? order.orderCount - excess : 0;
        newVolumes[order.id] = kept;
        const int removed = order.orderCount - kept;
        for (const LocalPriceCondOrderModel &linked : linkedOf(working, order)) {
            // Beside the order that ends the cut, the other half is capped at the lots kept;
            // beside one removed whole, it loses the same number of lots. A half of 6 comes down
            // to 3 when its partner is cut from 5 to 3, and to 4 when a partner of 2 is removed.
            const int linkedKept = last ? std::min(linked.orderCount, kept) : std::max(linked.orderCount - removed, 0);
            // A half that still fits the position keeps its lots.
            if (linkedKept == linked.orderCount)
                continue;
            newVolumes[linked.id] = linkedKept;
            // Tells trim that the other kind has already shrunk, so that its second pass does not
            // cut for the same lots again.
            if (linkedTotal)
                *linkedTotal -= linked.orderCount - linkedKept;
        }
        if (last)
            break;
        excess -= order.orderCount;
    }
}

} // namespace

// The direction is that of the closing order: a Sell closes lots that gain as the price rises, a
// Buy lots that gain as it falls.
bool AutoStopOrderPlanner::isTakeProfit(const LocalPriceCondOrderModel &order, LOCTradeDirectionType direction)
{
    return (direction == LOCTradeDirectionType_Sell && order.compareCond == 0)
        || (direction == LOCTradeDirectionType_Buy && order.compareCond == 1);
}

bool AutoStopOrderPlanner::isStopOf(const LocalPriceCondOrderModel &order, const QString &accountId,
                                    const QString &instrumentId, LOCTradeDirectionType direction)
{
    return order.isStopLossProfit == 1 && order.accountId == accountId && order.instrumentId == instrumentId
        && order.direction == direction && order.offset != LOCTradeOffsetType_Open;
}

QMap<int, int> AutoStopOrderPlanner::trim(const QVector<LocalPriceCondOrderModel> &working, const QString &accountId,
                                          const QString &instrumentId, int volume, LOCTradeDirectionType direction)
{
    Orders takeProfits;
    Orders stopLosses;
    int tpTotal = 0;
    int slTotal = 0;
    for (const LocalPriceCondOrderModel &order : working) {
        if (!isStopOf(order, accountId, instrumentId, direction))
            continue;
        if (isTakeProfit(order, direction)) {
            takeProfits.append(order);
            tpTotal += order.orderCount;
        } else {
            stopLosses.append(order);
            slTotal += order.orderCount;
        }
    }
    QMap<int, int> newVolumes;
    // A total equal to the volume gets past this test but meets neither cut below, so the map
    // stays empty then too.
    if (volume > slTotal && volume > tpTotal)
        return newVolumes;
    if (slTotal > volume) {
        sortForCutting(stopLosses, &effectiveStop);
        // With 3 lots held and a pair of 5 and 5, this pass brings both halves to 3 and tpTotal to
        // 3, so the take-profit pass has nothing left to do.
        cut(working, stopLosses, slTotal - volume, &tpTotal, newVolumes);
    }
    // Take-profits that already have a new volume stay out of the second pass: cut works from an
    // order's original lots and would overwrite the entry.
    takeProfits.erase(std::remove_if(takeProfits.begin(), takeProfits.end(),
                                     [&](const auto &order) { return newVolumes.contains(order.id); }),
                      takeProfits.end());
    if (tpTotal > volume) {
        // The moving stop plays no part on the profit side.
        sortForCutting(takeProfits, &basePrice);
        cut(working, takeProfits, tpTotal - volume, nullptr, newVolumes);
    }
    return newVolumes;
}

AutoStopOrderPlanner::Replacement AutoStopOrderPlanner::replace(const QVector<LocalPriceCondOrderModel> &working,
                                                                const QString &accountId,
                                                                const QString &instrumentId,
                                                                LOCTradeDirectionType direction,
                                                                const QList<LocalPriceCondOrderModel> &wanted,
                                                                const Busy &busy, bool keepWatermarks)
{
    Orders existing;
    Replacement plan;
    plan.accountId = accountId;
    for (const LocalPriceCondOrderModel &order : working) {
        if (!isStopOf(order, accountId, instrumentId, direction) || busy.onTheirWay.contains(order.id))
            continue;
        if (busy.halves.contains(order.id))
            plan.deletions.append(order.id);
        else
            existing.append(order);
    }
    // Taken by copy, as the wanted order receives the id, and perhaps the watermark and moving
    // stop, of the order it replaces.
    for (LocalPriceCondOrderModel order : wanted) {
        const auto match = std::find_if(existing.begin(), existing.end(), [&](const LocalPriceCondOrderModel &old) {
            return old.offset == order.offset && isTakeProfit(old, direction) == isTakeProfit(order, direction);
        });
        if (match == existing.end()) {
            plan.additions.append(order);
            continue;
        }
        order.id = match->id;
        // The moving stop has followed the market since it was made: it keeps
        // its watermark and never moves back (a sell stop down, a buy stop up).
        if (keepWatermarks && isSet(order.moveStopLossPrice) && isSet(match->moveStopLossPrice)) {
            if (isSet(match->maxPrice))
                order.maxPrice = match->maxPrice;
            // A sell stop stored at 98 and now wanted at 97 stays at 98; a buy stop stored at 102
            // and wanted at 103 stays at 102.
            order.moveStopLossPrice = direction == LOCTradeDirectionType_Sell
                                          ? std::max(order.moveStopLossPrice, match->moveStopLossPrice)
                                          : std::min(order.moveStopLossPrice, match->moveStopLossPrice);
        }
        plan.rewrites.append(order);
        // A matched order is used up, so a second wanted order of the same offset and kind takes
        // another stored one or is added, and no two wanted orders share an id.
        existing.erase(match);
    }
    for (const LocalPriceCondOrderModel &order : qAsConst(existing))
        plan.deletions.append(order.id);
    return plan;
}

AutoStopOrderPlanner::Replacement AutoStopOrderPlanner::trimmed(const QVector<LocalPriceCondOrderModel> &working,
                                                                const QString &accountId,
                                                                const QString &instrumentId, int volume,
                                                                LOCTradeDirectionType direction)
{
    Replacement plan;
    plan.accountId = accountId;
    const QMap<int, int> newVolumes = trim(working, accountId, instrumentId, volume, direction);
    for (auto it = newVolumes.cbegin(); it != newVolumes.cend(); ++it) {
        if (it.value() < 1) {
            plan.deletions.append(it.key());
            continue;
        }
        // The ids in newVolumes come from this same working list, so the search finds an order and
        // the iterator can be dereferenced without a test.
        const auto order = std::find_if(working.cbegin(), working.cend(),
                                        [&](const LocalPriceCondOrderModel &o) { return o.id == it.key(); });
        LocalPriceCondOrderModel cut = *order;
        cut.orderCount = it.value();
        plan.rewrites.append(cut);
    }
    return plan;
}

int AutoStopOrderPlanner::coveredLots(const QList<LocalPriceCondOrderModel> &orders, LOCTradeDirectionType direction)
{
    int stopLoss = 0;
    int takeProfit = 0;
    for (const LocalPriceCondOrderModel &order : orders)
        (isTakeProfit(order, direction) ? takeProfit : stopLoss) += order.orderCount;
    // Both kinds stand for the same lots and are not added up: stop-losses of 5 and take-profits
    // of 3 cover 5.
    return std::max(stopLoss, takeProfit);
}

AutoStopOrderPlanner::Replacement AutoStopOrderPlanner::merged(const Replacement &first, const Replacement &second)
{
    Replacement plan = second;
    if (plan.accountId.isEmpty())
        plan.accountId = first.accountId;
    plan.deletions = first.deletions + second.deletions;
    // An order the second plan rewrites or deletes takes its last form.
    QList<LocalPriceCondOrderModel> rewrites;
    // A rewrite is a whole order, so the second plan's copy displaces the first's entirely. The
    // second plan must therefore be built on orders that already include the first one's changes,
    // or those changes are lost.
    for (const LocalPriceCondOrderModel &order : first.rewrites) {
        const bool later = std::any_of(second.rewrites.cbegin(), second.rewrites.cend(),
                                       [&](const LocalPriceCondOrderModel &o) { return o.id == order.id; });
        if (!later && !second.deletions.contains(order.id))
            rewrites.append(order);
    }
    plan.rewrites = rewrites + second.rewrites;
    plan.additions = first.additions + second.additions;
    plan.told = first.told + second.told;
    // Where both plans have a memo for an order, the second's stays, in step with the rewrite that
    // survives.
    for (auto it = first.memos.cbegin(); it != first.memos.cend(); ++it) {
        if (!plan.memos.contains(it.key()))
            plan.memos.insert(it.key(), it.value());
    }
    plan.pausedForAbsence = first.pausedForAbsence + second.pausedForAbsence;
    plan.rebuiltSides = first.rebuiltSides + second.rebuiltSides;
    return plan;
}
