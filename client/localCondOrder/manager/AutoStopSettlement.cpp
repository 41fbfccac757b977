/*
 * Brings an account's stored automatic stops in line with its trading day and the positions
 * reported for it. Close-today stops of an earlier day first become close-yesterday ones, merged
 * where a matching pair exists, and the rest is decided on a copy of the orders with that applied.
 * A held side can have stops generated, rebuilt, trimmed or resumed; a side not held can have them
 * paused or deleted. Later logins and closing fills skip the rolling and rebuilding. The partial
 * plans are merged in the order they are made, so an order's later form wins.
 */
#include "localCondOrder/manager/AutoStopSettlement.h"

#include "model/PriceText.h"
#include "model/PriceTickRule.h"

#include <QMap>

#include <algorithm>

namespace {

using Order = LocalPriceCondOrderModel;
using Orders = QList<Order>;
using Side = AutoStopSettlement::Side;

bool isSet(double price)
{
    return LocalPriceCondOrderModel::isSet(price);
}

// The order's own instrument and direction are passed in, so what is really tested is the account,
// the automatic-stop flag and a closing offset.
bool isStopOfAccount(const Order &order, const QString &accountId)
{
    return AutoStopOrderPlanner::isStopOf(order, accountId, order.instrumentId, order.direction);
}

bool isTakeProfit(const Order &order)
{
    return AutoStopOrderPlanner::isTakeProfit(order, order.direction);
}

// The working list with the plan applied: rewrites in place, deletions as
// holes (no order of any account).
QVector<Order> applied(QVector<Order> working, const AutoStopOrderPlanner::Replacement &plan)
{
    for (Order &order : working) {
        // Deletion is looked at first, so an order that a plan both deletes and rewrites counts as
        // deleted.
        if (plan.deletions.contains(order.id)) {
            order = Order();
            continue;
        }
        for (const Order &rewrite : plan.rewrites) {
            if (rewrite.id == order.id)
                order = rewrite;
        }
    }
    return working;
}

// The positions of the order's pair (the order alone without one) among
// the account's stops.
QList<int> pairOf(const QVector<Order> &working, int position)
{
    const Order &order = working.at(position);
    // Null ids would match one another, so an unpaired order is returned alone before the search.
    if (order.stopLossProfitOrderId.isNull())
        return {position};
    // Both callers check beforehand that the order at position is a stop of its account, so the
    // loop finds it again and the result is not empty. Positions come out ascending, which
    // mergeTarget relies on.
    QList<int> halves;
    for (int i = 0; i < working.size(); ++i) {
        const Order &other = working.at(i);
        if (other.stopLossProfitOrderId == order.stopLossProfitOrderId && isStopOfAccount(other, order.accountId))
            halves.append(i);
    }
    return halves;
}

// Whether two halves of the same kind can be one order: the same trigger,
// price rule and state; a moving stop only with a moving stop.
bool mergeable(const Order &a, const Order &b)
{
    // The levels of two moving stops may differ, as mergeInto settles them. The other fields
    // compared here must agree, because the merged order keeps just one set of them for all its
    // lots.
    return a.compareCond == b.compareCond && a.condOrderPriceType == b.condOrderPriceType
        && a.orderPriceType == b.orderPriceType && a.priceTick == b.priceTick && a.sumCond == b.sumCond
        && a.needCancelOrder == b.needCancelOrder && a.condOrderState == b.condOrderState
        && a.hedgeType == b.hedgeType && PriceTickRule::compare(a.basePriceCond, b.basePriceCond, 0.0) == 0
        && isSet(a.moveStopLossPrice) == isSet(b.moveStopLossPrice);
}

// The half merged into into: its lots added, the moving stop at the nearer
// of the two (it never moves back), the watermark the farther.
void mergeInto(Order &into, const Order &half)
{
    into.orderCount += half.orderCount;
    // mergeable admits two halves only if both or neither have a moving stop, so testing one of
    // them is enough.
    if (!isSet(into.moveStopLossPrice))
        return;
    const bool sells = into.direction == LOCTradeDirectionType_Sell;
    // A sell stop at 97 with watermark 102 and one at 98 with watermark 101 become one at 98 with
    // watermark 102.
    into.moveStopLossPrice = sells ? std::max(into.moveStopLossPrice, half.moveStopLossPrice)
                                   : std::min(into.moveStopLossPrice, half.moveStopLossPrice);
    // An unset watermark is not a price and is kept out of the comparison: the one that is set is
    // taken.
    if (!isSet(into.maxPrice))
        into.maxPrice = half.maxPrice;
    else if (isSet(half.maxPrice))
        into.maxPrice = sells ? std::max(into.maxPrice, half.maxPrice) : std::min(into.maxPrice, half.maxPrice);
}

// The close-yesterday pair of the same side whose halves match the today
// pair's kind for kind; empty when none does.
QList<int> mergeTarget(const QVector<Order> &working, const QList<int> &today,
                       const AutoStopOrderPlanner::Busy &busy)
{
    const Order &first = working.at(today.first());
    for (int i = 0; i < working.size(); ++i) {
        const Order &candidate = working.at(i);
        if (!isStopOfAccount(candidate, first.accountId) || candidate.instrumentId != first.instrumentId
            || candidate.direction != first.direction || candidate.offset != LOCTradeOffsetType_CloseYesterday)
            continue;
        const QList<int> halves = pairOf(working, i);
        // A pair is examined once, at its first position. One with a different number of halves
        // cannot take the today pair half for half.
        if (halves.first() != i || halves.size() != today.size())
            continue;
        // One today half without a counterpart rules the pair out: merging just the stop-loss,
        // say, would put the target's two halves out of step.
        const bool matches = std::all_of(today.cbegin(), today.cend(), [&](int t) {
            return std::any_of(halves.cbegin(), halves.cend(), [&](int h) {
                const Order &half = working.at(h);
                return half.offset == LOCTradeOffsetType_CloseYesterday && !busy.holds(half.id)
                    && mergeable(half, working.at(t));
            });
        });
        if (matches)
            return halves;
    }
    return {};
}

// "多头" for the stops that sell, "空头" for those that buy.
QString sideWord(LOCTradeDirectionType closing)
{
    return closing == LOCTradeDirectionType_Sell ? QStringLiteral("多头") : QStringLiteral("空头");
}

// The lots of a side's stops by offset and kind (stop-loss or take-profit).
QMap<QPair<int, bool>, int> lotsByLeg(const Orders &orders)
{
    // Totals matter here, not single orders: close-today stop-losses of 2 and 3 equal one of 5,
    // while 5 close-yesterday lots differ from 5 close-today lots.
    QMap<QPair<int, bool>, int> lots;
    for (const Order &order : orders)
        lots[qMakePair(int(order.offset), isTakeProfit(order))] += order.orderCount;
    return lots;
}

} // namespace

QString AutoStopSettlement::head(const Order &order)
{
    // The values go in with a single arg call, so a percent sign in an account name is not taken
    // for a later place marker.
    return QStringLiteral("自动止盈止损：账号%1 合约%2 的%3持仓")
        .arg(order.accountName, order.instrumentId, sideWord(order.direction));
}

AutoStopSettlement::Replacement AutoStopSettlement::roll(const QVector<Order> &working, const QString &accountId,
                                                         int day, const Busy &busy)
{
    Replacement plan;
    plan.accountId = accountId;
    // Without a trading day no stop can be told to be from an earlier one, so nothing is rolled.
    if (day <= 0)
        return plan;
    // Updated as the loop goes, so that a pair turned to close-yesterday earlier can itself be the
    // merge target of a later one.
    QVector<Order> now = working;
    QMap<int, Order> rewrites;
    // The lots rolled by side, and an order of it for the words.
    QMap<Side, QPair<Orders, Order>> rolled;
    for (int i = 0; i < now.size(); ++i) {
        const Order &order = now.at(i);
        // Once rolled, a half is either close-yesterday or blank and fails this test when the loop
        // reaches it, so a pair is not rolled twice.
        if (!isStopOfAccount(order, accountId) || order.offset != LOCTradeOffsetType_CloseToday
            || order.tradingDay >= day)
            continue;
        const QList<int> today = pairOf(now, i);
        // A pair is rolled whole or not at all: if one half is held by a firing or has another
        // offset, both stay as they are.
        const bool whole = std::all_of(today.cbegin(), today.cend(), [&](int t) {
            return now.at(t).offset == LOCTradeOffsetType_CloseToday && !busy.holds(now.at(t).id);
        });
        if (!whole)
            continue;
        auto &words = rolled[sideOf(order.instrumentId, order.direction)];
        // Kept as a copy, since the slot it is read from may be blanked below.
        words.second = order;
        const QList<int> target = mergeTarget(now, today, busy);
        for (int t : today) {
            Order half = now.at(t);
            words.first.append(half);
            if (target.isEmpty()) {
                // The tradingDay is left at the earlier day, and by it held can tell that the stop
                // was not made today.
                half.offset = LOCTradeOffsetType_CloseYesterday;
                now[t] = half;
                rewrites.insert(half.id, half);
                continue;
            }
            // Each half goes to the target half that triggers the same way. With a target of 3
            // lots and today pairs of 2 and 1, the target's halves go from 3 to 5 to 6, and as
            // rewrites is keyed by id only the last form remains.
            for (int h : target) {
                if (now.at(h).compareCond != half.compareCond)
                    continue;
                mergeInto(now[h], half);
                rewrites.insert(now.at(h).id, now.at(h));
            }
            plan.deletions.append(half.id);
            rewrites.remove(half.id);
            // Blanked rather than removed, because today, target and the loop index are all
            // positions in this list.
            now[t] = Order();
        }
    }
    plan.rewrites = rewrites.values();
    for (auto it = rolled.cbegin(); it != rolled.cend(); ++it) {
        const Order &order = it.value().second;
        // The lots told are those covered, not the sum of the halves: rolled pairs of 2 and 2 and
        // of 1 and 1 are reported as 3.
        plan.told << head(order)
                         + QStringLiteral("的今仓已成为昨仓（交易日%1）：%2手自动止盈止损条件单已改为平昨")
                               .arg(day)
                               .arg(AutoStopOrderPlanner::coveredLots(it.value().first, order.direction));
    }
    return plan;
}

AutoStopSettlement::Replacement AutoStopSettlement::settle(const QVector<Order> &working, const Login &login,
                                                           const Busy &busy, const QSet<int> &pausedForAbsence)
{
    // For these two kinds of list just absence and return are judged, so no stop changes its
    // offset, lots or levels.
    const bool listsOnly = login.lists == Lists::LaterLogin || login.lists == Lists::ClosingFills;
    const Replacement rolledPlan = listsOnly ? Replacement() : roll(working, login.accountId, login.day, busy);
    // lotsByLeg counts by offset, so comparing the orders before the roll would report a
    // difference that the roll itself settles.
    const QVector<Order> now = applied(working, rolledPlan);
    QMap<Side, Orders> groups;
    for (const Order &order : now) {
        if (isStopOfAccount(order, login.accountId))
            groups[sideOf(order.instrumentId, order.direction)].append(order);
    }
    // The positions of a side (one per hedge flag), which the stops do not
    // tell apart.
    QMap<Side, QList<const Holding *>> holdings;
    // The pointers refer into login.held, which outlives them. A position of 0 lots is left out
    // and so counts as absent.
    for (const Holding &holding : login.held) {
        if (holding.lots > 0)
            holdings[sideOf(holding.instrumentId, holding.closing)].append(&holding);
    }
    QList<Side> sides = groups.keys();
    // Held sides without any stored stop are added as well, or held would have no chance to
    // generate stops for them.
    for (const Side &side : holdings.keys()) {
        if (!groups.contains(side))
            sides.append(side);
    }
    Replacement plan;
    plan.accountId = login.accountId;
    for (const Side &side : qAsConst(sides)) {
        // An empty set of sides means no restriction.
        if (!login.sides.isEmpty() && !login.sides.contains(side))
            continue;
        const Orders stored = groups.value(side);
        // A firing is settling this position: the change it makes follows.
        if (std::any_of(stored.cbegin(), stored.cend(), [&](const Order &o) { return busy.holds(o.id); }))
            continue;
        const QList<const Holding *> holding = holdings.value(side);
        if (holding.isEmpty()) {
            plan = AutoStopOrderPlanner::merged(plan, absent(login, stored, pausedForAbsence));
            continue;
        }
        const Replacement change = listsOnly ? Replacement() : held(now, login, stored, holding, busy);
        // resumed builds on the orders in change and adds the running state, so it has to come
        // second: merged keeps the second form of an order.
        plan = AutoStopOrderPlanner::merged(plan, AutoStopOrderPlanner::merged(change,
                                                                                resumed(stored, pausedForAbsence, change)));
    }
    // The side plans were made from the rolled list, so where both rewrite an order, the later
    // form already has the close-yesterday offset and the merged lots.
    return AutoStopOrderPlanner::merged(rolledPlan, plan);
}

AutoStopSettlement::Replacement AutoStopSettlement::held(const QVector<Order> &working, const Login &login,
                                                         const Orders &stored, const QList<const Holding *> &holdings,
                                                         const Busy &busy)
{
    Replacement plan;
    // Positions of 3 and 2 lots under two hedge flags are treated as 5 lots to protect.
    int lots = 0;
    for (const Holding *holding : holdings)
        lots += holding->lots;
    const Holding &first = *holdings.first();
    const auto direction = first.closing;
    const QString instrumentId = first.instrumentId;
    // Rebuilding needs a single position whose wanted stops are known. Several positions, or one
    // without them, go on to the trim below, which adds nothing.
    if (holdings.size() == 1 && first.wanted) {
        const Orders &wanted = *first.wanted;
        if (stored.isEmpty()) {
            // Made by a change the client never saw, or dropped by an exit
            // before the stored stops could be read.
            if (wanted.isEmpty())
                return plan;
            plan.additions = wanted;
            plan.told << head(wanted.first())
                             + QStringLiteral("为%1手，没有已保存的自动止盈止损条件单：已按持仓生成").arg(lots);
            return plan;
        }
        // An empty wanted list beside stored stops also counts as a difference, and replace then
        // deletes all the stored ones.
        const bool lotsDiffer = lotsByLeg(stored) != lotsByLeg(wanted);
        // The older lots' average moves with every settlement: a base of it
        // is compared only on the day the stops were made of it.
        const bool comparable = !first.baseRemarked || std::all_of(stored.cbegin(), stored.cend(), [&](const Order &o) {
            return o.tradingDay == login.day;
        });
        // Catches stops that have the right lots but were made from another average price, which
        // the lots alone would not show.
        const bool moved = comparable && baseDiffers(stored, wanted, first.tick, direction);
        if (!lotsDiffer && !moved)
            return plan;
        // A moved base drops the old watermark and moving stop; where just the lots differ, both
        // are carried over.
        plan = AutoStopOrderPlanner::replace(working, login.accountId, instrumentId, direction, wanted, busy, !moved);
        plan.rebuiltSides << qMakePair(instrumentId, direction);
        const int covered = AutoStopOrderPlanner::coveredLots(stored, direction);
        plan.told << head(stored.first())
                         + (lotsDiffer ? QStringLiteral("为%1手，已保存的自动止盈止损条件单为%2手：已按持仓重新生成")
                                             .arg(lots)
                                             .arg(covered)
                                       : QStringLiteral("为%1手，持仓均价%2，已保存的自动止盈止损条件单不是按此均价生成：已按持仓重新生成")
                                             .arg(lots)
                                             .arg(PriceText::of(instrumentId, first.base)));
        return plan;
    }
    if (stored.isEmpty())
        return plan;
    // The trim only takes away: with 5 lots held, stops covering 8 come down to 5, while stops
    // covering 3 stay at 3.
    plan = AutoStopOrderPlanner::trimmed(working, login.accountId, instrumentId, lots, direction);
    const int covered = AutoStopOrderPlanner::coveredLots(stored, direction);
    if (!plan.deletions.isEmpty() || !plan.rewrites.isEmpty()) {
        // covered was counted on the stored stops, so the message gives the lots before the cut.
        plan.told << head(stored.first())
                         + QStringLiteral("为%1手，已保存的自动止盈止损条件单为%2手：已按持仓减少").arg(lots).arg(covered);
    } else if (holdings.size() == 1 && !first.unprotected.isEmpty() && covered < lots) {
        // Nothing is changed here, just told: 5 lots held and 3 covered leave 2 without a stop,
        // with the reason taken from unprotected.
        plan.told << head(stored.first())
                         + QStringLiteral("为%1手，已保存的自动止盈止损条件单只有%2手：%3手没有止损（%4）")
                               .arg(lots)
                               .arg(covered)
                               .arg(lots - covered)
                               .arg(first.unprotected);
    }
    return plan;
}

AutoStopSettlement::Replacement AutoStopSettlement::absent(const Login &login, const Orders &stored,
                                                           const QSet<int> &pausedForAbsence)
{
    Replacement plan;
    if (stored.isEmpty() || login.lists == Lists::SettingsRead)
        return plan;
    const Order &first = stored.first();
    const int covered = AutoStopOrderPlanner::coveredLots(stored, first.direction);
    // A side missing from closedToday reads as 0 lots closed.
    const int closed = login.closedToday.value(sideOf(first.instrumentId, first.direction));
    // All the side's stops must have been paused for absence before. If one of them was not, the
    // side is paused again rather than deleted.
    const bool pausedBefore = std::all_of(stored.cbegin(), stored.cend(),
                                          [&](const Order &o) { return pausedForAbsence.contains(o.id); });
    // Against stops covering 5 lots, 5 or more closed count as the position being gone, 3 do not.
    // Requiring more than 0 keeps stops of 0 lots from passing without any closing.
    const bool closedToday = closed > 0 && closed >= covered;
    // Closing fills do not pause anything: if they fall short of the covered lots, the stops stay
    // as they are.
    if (login.lists == Lists::ClosingFills && !closedToday)
        return plan;
    if (closedToday || pausedBefore) {
        for (const Order &order : stored)
            plan.deletions.append(order.id);
        plan.told << head(first)
                         + (closedToday ? QStringLiteral("已不在柜台，已保存的%1手自动止盈止损条件单已删除")
                                        : QStringLiteral("再次登录仍不在柜台的持仓中，已保存的%1手自动止盈止损条件单已删除"))
                               .arg(covered);
        return plan;
    }
    // One list is not enough to let the stops of lots that may still be
    // held go.
    for (Order order : stored) {
        // These ids are the memory of the pause: when they are passed in again, the stops are
        // deleted if the position is still absent, or resumed if it is held.
        plan.pausedForAbsence.append(order.id);
        plan.memos.insert(order.id, QStringLiteral("持仓不在本次登录的持仓中，已暂停"));
        order.condOrderState = LocalCondOrderState_Paused;
        plan.rewrites.append(order);
    }
    plan.told << head(first)
                     + QStringLiteral("不在本次登录的持仓中，已保存的%1手自动止盈止损条件单已暂停：此后登录的持仓中有此持仓时恢复运行，"
                                      "仍没有时删除；如已平仓也可手动删除")
                           .arg(covered);
    return plan;
}

AutoStopSettlement::Replacement AutoStopSettlement::resumed(const Orders &stored, const QSet<int> &pausedForAbsence,
                                                            const Replacement &change)
{
    Replacement plan;
    Orders armed;
    for (const Order &order : stored) {
        // A stop paused for another reason is not in the set and is not restarted here. One that
        // change deletes must not return as a rewrite.
        if (!pausedForAbsence.contains(order.id) || change.deletions.contains(order.id))
            continue;
        const auto rewritten = std::find_if(change.rewrites.cbegin(), change.rewrites.cend(),
                                            [&](const Order &o) { return o.id == order.id; });
        // Starting from the stored form would undo the change: an order just cut from 5 lots to 3
        // has to resume with 3.
        Order again = rewritten != change.rewrites.cend() ? *rewritten : order;
        again.condOrderState = LocalCondOrderState_Normal;
        plan.rewrites.append(again);
        plan.memos.insert(again.id, QStringLiteral("持仓已在柜台的持仓中，恢复运行"));
        armed.append(again);
    }
    if (!armed.isEmpty()) {
        // The lots are counted on the resumed forms, so a cut made in the same step is already
        // reflected.
        plan.told << head(armed.first())
                         + QStringLiteral("已在本次登录的持仓中：暂停的%1手自动止盈止损条件单已恢复运行")
                               .arg(AutoStopOrderPlanner::coveredLots(armed, armed.first().direction));
    }
    return plan;
}

bool AutoStopSettlement::baseDiffers(const Orders &stored, const Orders &wanted, double tick,
                                     LOCTradeDirectionType direction)
{
    // Wanted and stored stops without a counterpart of the same offset and kind are passed over;
    // held finds those by comparing the lots.
    for (const Order &want : wanted) {
        for (const Order &order : stored) {
            if (order.offset != want.offset
                || AutoStopOrderPlanner::isTakeProfit(order, direction) != AutoStopOrderPlanner::isTakeProfit(want, direction))
                continue;
            // For the moving stop it matters only whether there is one. Its level follows the
            // market, so a different value does not show that the stop was made from another base.
            if (isSet(order.basePriceCond) != isSet(want.basePriceCond)
                || isSet(order.moveStopLossPrice) != isSet(want.moveStopLossPrice))
                return true;
            if (isSet(want.basePriceCond) && PriceTickRule::compare(order.basePriceCond, want.basePriceCond, tick) != 0)
                return true;
        }
    }
    return false;
}
