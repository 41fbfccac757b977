#pragma once

#include "model/LOCOrderModel.h"

#include <QList>
#include <QPair>
#include <QString>

// What became of a roll-over's orders at one account, from the whole order
// list a login of that account hands over. An order the broker has reported
// before is found by its key; one it never reported, by its reference and
// instrument. An order whose fate is open (never reported, or last reported
// working) and that the list does not hold is judged by
// SentOrderOutcome::ofAbsence: sent on the list's own trading day (or while
// the account's day was not known), before the account last went offline,
// and never reported, it never reached the broker and is lost; sent on
// another trading day, it may have traded and nothing tells, so it must not
// be sent again. An order sent since the account went offline may still be
// on its way and is left alone.
class RollOverReconciler
{
public:
    struct SentOrder
    {
        int customNo = 0;
        // Empty until the broker reported the order.
        QString orderKey;
        QString instrumentId;
        qint64 sentMs = 0;
        // The trading day (yyyyMMdd) of the account's login it was sent
        // under, as the broker gave it; 0 when not known.
        int sentDay = 0;
        // The last report said it was still working (or there was none).
        bool fateOpen = true;
    };

    struct Outcome
    {
        // (custom number, place in the list) of each order found.
        QList<QPair<int, int>> found;
        QList<int> lost;
        QList<int> unknowable;
    };

    // listDay: the trading day the list holds the orders of (the broker's).
    static Outcome match(const QList<SentOrder> &sent, const QList<LOCOrderModel> &listed, qint64 offlineSinceMs,
                         int listDay);
};
