#pragma once

#include "localCondOrder/manager/SeenOrderReturns.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/TraderDataManagerTypes.h"
#include "model/TraderStatus.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// What an engine has seen of each account's fills, completely filled orders
// and positions, so that the whole lists an account hands over after it logs
// in again yield what happened while its link was down, and nothing the
// engine has answered already. The lists of an account's first session (and
// those replayed when the engine registers) are taken as they stand: they
// tell what happened before the engine watched, which it never answers.
//
// Threads: one thread, the owner's (the trader data's notifications).
class AccountListLedger
{
public:
    using PositionChangeType = TraderDataManagerTypes::PositionChangeType;

    struct PositionChange
    {
        LOCInvestorPositionModel position;
        PositionChangeType type = PositionChangeType::PositionChangeType_Update;
    };

    // A return to the normal status after any other begins a new session.
    void noteStatus(const QString &tradeId, TraderStatus status);

    // Live changes, as they were answered. Of the fills, those not seen
    // before: a fill reported again (a replay after a login, a repeat) is
    // answered once. Fills are told apart within their trading day (trade
    // ids start again each day); a fill without a trade id cannot be told
    // apart and counts as it comes.
    QList<LOCTradeModel> noteFills(const QString &tradeId, const QList<LOCTradeModel> &fills);
    // day: the account's trading day as its broker gave it, 0 while not
    // known. An order key may come again on a later day for another order.
    void noteOrders(const QString &tradeId, const QList<LOCOrderModel> &orders, int day = 0);
    void notePositions(const QString &tradeId, const QList<LOCInvestorPositionModel> &positions,
                       PositionChangeType type);

    // From the whole lists of a login: the fills not seen before, the orders
    // completely filled since, and the positions added, changed or gone (in
    // list order, those gone last). Nothing from a first session's lists.
    // A list of orders of a known trading day (day) first forgets the
    // completely filled orders seen on another day, whose keys the day's
    // orders may repeat (SeenOrderReturns::settleDay).
    QList<LOCTradeModel> newFills(const QString &tradeId, const QList<LOCTradeModel> &whole);
    QList<LOCOrderModel> newlyFilledOrders(const QString &tradeId, const QList<LOCOrderModel> &whole, int day = 0);
    QList<PositionChange> positionChanges(const QString &tradeId, const QList<LOCInvestorPositionModel> &whole);

private:
    struct Account
    {
        int sessions = 0;
        bool normal = false;
        QSet<QString> fills;
        // The completely filled orders, by order key, dated.
        SeenOrderReturns filledOrders;
        // By instrument and direction, only positions holding lots.
        QMap<QString, LOCInvestorPositionModel> positions;
    };

    static QString positionKey(const LOCInvestorPositionModel &position);
    // Whether the lists now handed over are those of a later session.
    bool relogin(const Account &account) const { return account.sessions > 1; }

    QHash<QString, Account> accounts;
};
