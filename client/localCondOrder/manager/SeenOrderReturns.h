#pragma once

#include "localCondOrder/manager/OrderReturnNews.h"

#include <QHash>
#include <QString>

// What an engine that keeps no record of its own orders saw of each of them,
// by a key of its choice (the account and the order key), so that every
// report of an order passes the one rule of OrderReturnNews.
//
// An order key is the broker's session, front and order reference, which a
// later trading day may give another order (a front started afresh hands out
// its session ids again; another terminal numbers its orders from 1 every
// day). An engine that follows orders it did not send dates what it saw by
// the account's trading day and forgets the orders of another day once a
// login's whole list of a new day arrives (settleDay).
//
// Threads: the owner's.
class SeenOrderReturns
{
public:
    // The news of the report, which is remembered unless stale. day: the
    // account's trading day (yyyyMMdd) as its broker gave it, 0 while not
    // known.
    OrderReturnNews note(const QString &key, const LOCOrderModel &report, int day = 0);
    // Whether a final status of the order was seen.
    bool finished(const QString &key) const;
    // A whole list of orders of trading day day (known) has come for the
    // keys beginning with prefix (an account's): what was seen of them on
    // another day is forgotten, as no report of those orders can follow.
    // What was seen while no day was known belongs to the session whose
    // list this is, and is kept as of that day.
    void settleDay(const QString &prefix, int day);

private:
    struct Entry
    {
        OrderReturnNews::Seen seen;
        int day = 0;
    };

    QHash<QString, Entry> seen;
};
