#pragma once

#include "model/AccountLedger.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeModel.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

// The volumes the login's order list and position list state: each listed
// order's traded volume, by exchange and order id (and its key), and each
// position's opened and closed volume of the day; and so which fills of the
// login's trade list they counted already (LOCFillsCountedByLists).
//
// No lock of its own: LOCAccountBook keeps one and calls it under the book's
// lock.
class LOCLoginListVolumes
{
public:
    // The average a listed order traded at by its listed fills, and the
    // volume the order list says it traded.
    struct ListedPrice
    {
        QString key;
        double price = 0.0;
        int traded = 0;
    };

    // What the order and position lists count of a trade list.
    struct Counted
    {
        // Which of the lists count each fill (LOCAccountBook::LoginLists
        // bits), by the fill's identity (AccountLedger::fillIdentity).
        QHash<QString, int> books;
        QList<ListedPrice> prices;
    };

    // Forgets what the order list, resp. the position list, counts.
    void clearOrders();
    void clearPositions();
    // An order of the login's order list (LOCAccountBook::ListedOrder): of
    // an id, the first one listed counts.
    void noteOrder(const QString &exchangeOrderId, const QString &key, int traded);
    // A record of the login's position list (LOCAccountBook::ListedPosition).
    void notePosition(const QString &instrumentId, LOCTradeDirectionType side, int opened, int closed);
    // The key of the first listed order with that exchange and exchange
    // order id (an id alone may name orders of two exchanges); empty when
    // there is none.
    QString orderKeyOf(const QString &exchangeOrderId) const;
    // Which fills of the trade list (fills, in the order they were made,
    // their identities by fillDates and day) the order and position lists
    // counted, and the averages the listed orders traded at.
    Counted count(const QList<LOCTradeModel> &fills, AccountLedger::FillDates fillDates, int day) const;

private:
    QHash<QString, int> listedTraded;
    QHash<QString, QString> listedOrderKeys;
    QHash<QString, QPair<int, int>> listedPositionVolumes;
};
