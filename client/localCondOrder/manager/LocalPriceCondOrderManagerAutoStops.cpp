// LocalPriceCondOrderManager: the automatic stop orders set against their
// positions: trimmed, rebuilt, settled after a login, rolled into a new
// trading day, and a stop on its way whose position was rebuilt meanwhile.
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"

#include "localCondOrder/manager/AutoStopOrderPlanner.h"
#include "localCondOrder/manager/AutoStopSettlement.h"
#include "localCondOrder/manager/CondOrderAddNotice.h"
#include "util/LogManager.h"

#include <easylogging++.h>

// Trims through applyAutoStops, so the plan reads the working list as it stands when the plan
// runs, not when the request was made. The empty announce means no announcement is made for a stop
// the trim rewrites.
void LocalPriceCondOrderManager::deleteLocalPriceCondOrderModelbyInsSlot(QString accountId, QString instrumentId,
                                                                         int volume, LOCTradeHedgeType hedge,
                                                                         LOCTradeDirectionType direction)
{
    // The trim picks its stops by account, instrument and closing direction alone.
    Q_UNUSED(hedge)
    applyAutoStops(
        [=] { return AutoStopOrderPlanner::trimmed(working.entries(), accountId, instrumentId, volume, direction); },
        {});
}

QList<LocalPriceCondOrderModel> LocalPriceCondOrderManager::replaceAutoStopOrders(
    QString accountId, QString instrumentId, LOCTradeDirectionType direction, QList<LocalPriceCondOrderModel> wanted,
    Announce announce)
{
    QList<LocalPriceCondOrderModel> stored;
    // Captures by value, because the plan can outlive this call: when the stored orders are
    // unread, applyAutoStops keeps it and runs it after the return.
    const AutoStopPlan plan = [=] {
        AutoStopOrderPlanner::Replacement change =
            AutoStopOrderPlanner::replace(working.entries(), accountId, instrumentId, direction, wanted, busyStops());
        // Set whatever the planner found, even for an empty wanted list, so a stop of this side
        // now on its way is dropped if its firing comes back.
        change.rebuiltSides << qMakePair(instrumentId, direction);
        return change;
    };
    // Capturing the local list by reference holds only because this call blocks until the task has
    // run. A deferred change leaves the list empty.
    inbox.postAndWait([&] { stored = applyAutoStops(plan, announce); });
    return stored;
}

void LocalPriceCondOrderManager::settleAutoStopOrders(AutoStopSettlement::Login login, Announce announce)
{
    // The day is asked for when the plan runs, so a settle that had to wait uses the account's
    // trading day of that moment, not that of the login.
    const AutoStopPlan plan = [=] {
        AutoStopSettlement::Login now = login;
        now.day = services.brokerDay(login.accountId);
        return AutoStopSettlement::settle(working.entries(), now, busyStops(), pausedForAbsence);
    };
    // startTried and settlesBeforeStart are touched only inside the posted task, so they need no
    // lock. A settle may wait twice: here until the start has tried the stored orders, then in
    // applyAutoStops if that try could not read them.
    inbox.post([this, plan, announce] {
        if (startTried)
            applyAutoStops(plan, announce);
        else
            settlesBeforeStart.append([this, plan, announce] { applyAutoStops(plan, announce); });
    });
}

void LocalPriceCondOrderManager::rollAutoStopOrders(QString accountId, int day)
{
    const AutoStopPlan plan = [=] { return AutoStopSettlement::roll(working.entries(), accountId, day, busyStops()); };
    inbox.post([this, plan] { applyAutoStops(plan, {}); });
}

// Tells the planner which stops it must not treat as free. The in-flight test comes first, so an
// order lands in one set at most: its own request is on its way, or it is held because its pair
// is.
AutoStopOrderPlanner::Busy LocalPriceCondOrderManager::busyStops() const
{
    AutoStopOrderPlanner::Busy busy;
    for (const LocalPriceCondOrderModel &order : working.entries()) {
        if (order.isStopLossProfit != 1)
            continue;
        if (inFlight(order.id))
            busy.onTheirWay.insert(order.id);
        else if (firingPairs.holds(order))
            busy.halves.insert(order.id);
    }
    return busy;
}

QList<LocalPriceCondOrderModel> LocalPriceCondOrderManager::applyAutoStops(const AutoStopPlan &plan,
                                                                           const Announce &announce)
{
    // Made beside stored stops not read, a later start would arm both; a
    // trim waits too, so that none is left too large.
    if (firing.deferUnread([=] { applyAutoStops(plan, announce); }))
        return {};
    // Planned only past the deferral, so a change that waited is worked out from the loaded
    // orders.
    const AutoStopOrderPlanner::Replacement change = plan();
    for (int id : change.deletions)
        remove(id, 0);
    QList<LocalPriceCondOrderModel> stored = rewriteAutoStops(change, announce);
    for (const LocalPriceCondOrderModel &order : change.additions) {
        if (add(order, announce ? announce(order) : QString()))
            stored.append(order);
    }
    // Marks the firings of a rebuilt side. If stop 7 is on its way while its side is rebuilt and
    // the broker then refuses it, dropSuperseded deletes it instead of letting it work beside the
    // new stops.
    for (const auto &side : change.rebuiltSides)
        autoStopFirings.rebuilt(change.accountId, side.first, side.second);
    for (const QString &line : change.told) {
        LOG(WARNING) << line;
        LogManager::instance()->addLog(LogLevelWarning, line);
    }
    return stored;
}

QList<LocalPriceCondOrderModel> LocalPriceCondOrderManager::rewriteAutoStops(
    const AutoStopOrderPlanner::Replacement &change, const Announce &announce)
{
    QList<LocalPriceCondOrderModel> stored;
    for (const LocalPriceCondOrderModel &order : change.rewrites) {
        // Read before update, which replaces the working entry and with it the old state. Without
        // this a stop going from paused to normal could not be told from one that was working all
        // along.
        const int before = working.indexOf(order.id);
        const bool wasPaused = before >= 0 && working.at(before).condOrderState == LocalCondOrderState_Paused;
        if (!update(order)) {
            // One on its way is the firing's (logged); any other the
            // database refused.
            if (before >= 0 && !inFlight(order.id))
                CondOrderAddNotice::rewriteUnstored(order);
            continue;
        }
        stored.append(order);
        // A stop paused for want of its position stays so until a list
        // holds the position again.
        if (change.pausedForAbsence.contains(order.id))
            pausedForAbsence.insert(order.id);
        else
            pausedForAbsence.remove(order.id);
        // A stop paused or armed again as it was is no new stop: its words
        // say what became of it.
        const auto memo = change.memos.constFind(order.id);
        // A memo replaces both the announcement and the resumed note, so the row keeps the
        // planner's words.
        if (memo != change.memos.cend()) {
            notes.show(order.id, order.condOrderState, *memo);
            continue;
        }
        CondOrderAddNotice::stored(announce ? announce(order) : QString());
        if (wasPaused && order.condOrderState == LocalCondOrderState_Normal)
            notes.resumedByPosition(order);
    }
    return stored;
}

// Returns false without touching anything when the stop's side was not rebuilt, leaving the caller
// to return the order to work as usual.
bool LocalPriceCondOrderManager::dropSuperseded(const LocalPriceCondOrderModel &order, const QString &why)
{
    if (!autoStopFirings.superseded(order.id))
        return false;
    const QString text = QStringLiteral("价格条件单ID:%1 合约：%2 %3；其持仓的自动止盈止损条件单已在其报单途中按持仓重新生成，该单已删除")
                             .arg(order.id)
                             .arg(order.instrumentId)
                             .arg(why);
    LOG(WARNING) << text;
    LogManager::instance()->addLog(LogLevelWarning, text);
    // An order still in the working list goes through remove. One already taken out has only its
    // stored row left, so that row is marked invalid and its note and list entry are cleared here.
    if (working.indexOf(order.id) >= 0) {
        remove(order.id, 0);
    } else {
        LocalPriceCondOrderModel row = order;
        row.isValid = 0;
        if (!firing.write(row))
            LOG(ERROR) << QStringLiteral("删除价格条件单时，更新数据库数据时失败...ID:%1").arg(order.id);
        notes.forget(order.id);
        emit signalDeletePriceCondOrder(order.id);
    }
    // Looked up from the order itself, so the pair is found even though the order has already left
    // the working list. A negative index means there is no other half to delete.
    const int half = working.otherHalfOf(order);
    if (half >= 0)
        remove(working.at(half).id, 0);
    return true;
}
