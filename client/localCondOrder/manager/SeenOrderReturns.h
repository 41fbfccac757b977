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
// day). An engine that follows orders it did not send forgets what it saw of
// an account's orders when the account's trading day changes, as no report
// of those orders can follow (forget).
//
// Threads: the owner's.
class SeenOrderReturns
{
public:
    // The news of the report, which is remembered unless stale.
    OrderReturnNews note(const QString &key, const LOCOrderModel &report);
    // Whether a final status of the order was seen.
    bool finished(const QString &key) const;
    // Whether the last status seen of the order is an end the client
    // inferred (LOCOrderModel::endInferred).
    bool endInferred(const QString &key) const;
    // Forgets what was seen of the orders whose keys begin with prefix (an
    // account's).
    void forget(const QString &prefix);

private:
    QHash<QString, OrderReturnNews::Seen> seen;
};
