#pragma once

#include "localCondOrder/manager/SeenOrderReturns.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/TraderDataManagerTypes.h"
#include "model/TraderStatus.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

// What an engine has seen of each account's completely filled orders and
// positions, so that the whole lists an account hands over after it logs in
// again yield what happened while its link was down, and nothing the engine
// has answered already. The lists of an account's first session (and those
// replayed when the engine registers) are taken as they stand: they tell what
// happened before the engine watched, which it never answers. Fills are not
// kept here: the trade engine tells each new fill once, those of a login's
// list included (AccountLedger).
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

    // The account's trading day changed: its orders seen filled are of no
    // later report, and the new day's orders may repeat their keys.
    void newDay(const QString &tradeId);
    // Live changes, as they were answered.
    void noteOrders(const QString &tradeId, const QList<LOCOrderModel> &orders);
    void notePositions(const QString &tradeId, const QList<LOCInvestorPositionModel> &positions,
                       PositionChangeType type);

    // From the whole lists of a login: the orders completely filled since,
    // and the positions added, changed or gone (in list order, those gone
    // last). Nothing from a first session's lists.
    QList<LOCOrderModel> newlyFilledOrders(const QString &tradeId, const QList<LOCOrderModel> &whole);
    QList<PositionChange> positionChanges(const QString &tradeId, const QList<LOCInvestorPositionModel> &whole);
    // Whether the lists the account hands over now are those of a later
    // session than its first (or those replayed at registration).
    bool relogin(const QString &tradeId) const
    {
        const auto it = accounts.constFind(tradeId);
        return it != accounts.cend() && relogin(*it);
    }

private:
    struct Account
    {
        int sessions = 0;
        bool normal = false;
        // The completely filled orders, by order key, dated.
        SeenOrderReturns filledOrders;
        // By instrument and direction, only positions holding lots.
        QMap<QString, LOCInvestorPositionModel> positions;
    };

    static QString positionKey(const LOCInvestorPositionModel &position);
    static bool relogin(const Account &account) { return account.sessions > 1; }

    QHash<QString, Account> accounts;
};
