/*
 * Remembers, per trade id, which orders have filled and which positions are held, so that a whole
 * list can be compared with what was already known. The note methods record pushes as they arrive.
 * newlyFilledOrders and positionChanges take a whole list, bring the record up to date and return
 * the differences only when relogin holds for the account.
 */
#include "localCondOrder/manager/AccountListLedger.h"

void AccountListLedger::noteStatus(const QString &tradeId, TraderStatus status)
{
    Account &account = accounts[tradeId];
    const bool normal = status == TraderStatus_Normal;
    // Counts only the step into normal: normal, normal, another status, normal makes two sessions.
    if (normal && !account.normal)
        ++account.sessions;
    account.normal = normal;
}

void AccountListLedger::newDay(const QString &tradeId)
{
    accounts[tradeId].filledOrders.forget(QString());
}

void AccountListLedger::noteOrders(const QString &tradeId, const QList<LOCOrderModel> &orders)
{
    Account &account = accounts[tradeId];
    for (const LOCOrderModel &order : orders) {
        if (order.status == LOCTradeOrderStatusType_AllTraded)
            account.filledOrders.note(order.orderKey, order);
    }
}

void AccountListLedger::notePositions(const QString &tradeId, const QList<LOCInvestorPositionModel> &positions,
                                      PositionChangeType type)
{
    Account &account = accounts[tradeId];
    for (const LOCInvestorPositionModel &position : positions) {
        // A volume of zero or less removes the entry whatever the change type says.
        if (type == PositionChangeType::PositionChangeType_Delete || position.position <= 0)
            account.positions.remove(positionKey(position));
        else if (type == PositionChangeType::PositionChangeType_Add
                 || type == PositionChangeType::PositionChangeType_Update)
            account.positions.insert(positionKey(position), position);
    }
}

QList<LOCOrderModel> AccountListLedger::newlyFilledOrders(const QString &tradeId, const QList<LOCOrderModel> &whole)
{
    Account &account = accounts[tradeId];
    QList<LOCOrderModel> fresh;
    for (const LOCOrderModel &order : whole) {
        if (order.status != LOCTradeOrderStatusType_AllTraded || account.filledOrders.finished(order.orderKey))
            continue;
        // Noted before the relogin test, so a fill that is not returned now still counts as known
        // in the next call.
        account.filledOrders.note(order.orderKey, order);
        if (relogin(account))
            fresh.append(order);
    }
    return fresh;
}

// With A at 3 and B at 2 on record, a list of A at 5 and C at 1 gives an update of A, an add of C
// and a delete of B.
QList<AccountListLedger::PositionChange> AccountListLedger::positionChanges(
    const QString &tradeId, const QList<LOCInvestorPositionModel> &whole)
{
    Account &account = accounts[tradeId];
    QMap<QString, LOCInvestorPositionModel> now;
    QList<PositionChange> changes;
    for (const LOCInvestorPositionModel &position : whole) {
        if (position.position <= 0)
            continue;
        const QString key = positionKey(position);
        now.insert(key, position);
        const auto before = account.positions.constFind(key);
        if (before == account.positions.cend()) {
            changes.append({position, PositionChangeType::PositionChangeType_Add});
        } else if (before->position != position.position || before->todayVolume != position.todayVolume
                   || before->yesterdayVolume != position.yesterdayVolume) {
            changes.append({position, PositionChangeType::PositionChangeType_Update});
        }
    }
    for (auto it = account.positions.cbegin(); it != account.positions.cend(); ++it) {
        // The list has no row for a vanished position, so the deletion carries the last recorded
        // one.
        if (!now.contains(it.key()))
            changes.append({it.value(), PositionChangeType::PositionChangeType_Delete});
    }
    // Replaced only after both comparisons, and even when the changes are then discarded, so the
    // next call starts from this list.
    account.positions = now;
    if (!relogin(account))
        changes.clear();
    return changes;
}

QString AccountListLedger::positionKey(const LOCInvestorPositionModel &position)
{
    return position.instrumentId + QLatin1Char('|') + QChar(char(position.direction));
}
