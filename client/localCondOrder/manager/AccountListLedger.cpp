#include "localCondOrder/manager/AccountListLedger.h"

#include "model/FillIdentity.h"

void AccountListLedger::noteStatus(const QString &tradeId, TraderStatus status)
{
    Account &account = accounts[tradeId];
    const bool normal = status == TraderStatus_Normal;
    if (normal && !account.normal)
        ++account.sessions;
    account.normal = normal;
}

QList<LOCTradeModel> AccountListLedger::noteFills(const QString &tradeId, const QList<LOCTradeModel> &fills)
{
    Account &account = accounts[tradeId];
    QList<LOCTradeModel> fresh;
    for (const LOCTradeModel &fill : fills) {
        if (fill.tradeIdOfFill.trimmed().isEmpty()) {
            fresh.append(fill);
            continue;
        }
        const QString key = FillIdentity::onItsDay(fill);
        if (account.fills.contains(key))
            continue;
        account.fills.insert(key);
        fresh.append(fill);
    }
    return fresh;
}

void AccountListLedger::noteOrders(const QString &tradeId, const QList<LOCOrderModel> &orders, int day)
{
    Account &account = accounts[tradeId];
    for (const LOCOrderModel &order : orders) {
        if (order.status == LOCTradeOrderStatusType_AllTraded)
            account.filledOrders.note(order.orderKey, order, day);
    }
}

void AccountListLedger::notePositions(const QString &tradeId, const QList<LOCInvestorPositionModel> &positions,
                                      PositionChangeType type)
{
    Account &account = accounts[tradeId];
    for (const LOCInvestorPositionModel &position : positions) {
        if (type == PositionChangeType::PositionChangeType_Delete || position.position <= 0)
            account.positions.remove(positionKey(position));
        else if (type == PositionChangeType::PositionChangeType_Add
                 || type == PositionChangeType::PositionChangeType_Update)
            account.positions.insert(positionKey(position), position);
    }
}

QList<LOCTradeModel> AccountListLedger::newFills(const QString &tradeId, const QList<LOCTradeModel> &whole)
{
    Account &account = accounts[tradeId];
    QList<LOCTradeModel> fresh;
    for (const LOCTradeModel &fill : whole) {
        const QString key = FillIdentity::onItsDay(fill);
        if (account.fills.contains(key))
            continue;
        account.fills.insert(key);
        if (relogin(account))
            fresh.append(fill);
    }
    return fresh;
}

QList<LOCOrderModel> AccountListLedger::newlyFilledOrders(const QString &tradeId, const QList<LOCOrderModel> &whole,
                                                         int day)
{
    Account &account = accounts[tradeId];
    account.filledOrders.settleDay(QString(), day);
    QList<LOCOrderModel> fresh;
    for (const LOCOrderModel &order : whole) {
        if (order.status != LOCTradeOrderStatusType_AllTraded || account.filledOrders.finished(order.orderKey))
            continue;
        account.filledOrders.note(order.orderKey, order, day);
        if (relogin(account))
            fresh.append(order);
    }
    return fresh;
}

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
        if (!now.contains(it.key()))
            changes.append({it.value(), PositionChangeType::PositionChangeType_Delete});
    }
    account.positions = now;
    if (!relogin(account))
        changes.clear();
    return changes;
}

QString AccountListLedger::positionKey(const LOCInvestorPositionModel &position)
{
    return position.instrumentId + QLatin1Char('|') + QChar(char(position.direction));
}
