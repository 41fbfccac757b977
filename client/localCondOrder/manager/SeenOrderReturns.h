#pragma once

#include "localCondOrder/manager/OrderReturnNews.h"

#include <QHash>
#include <QString>

// What an engine that keeps no record of its own orders saw of each of them,
// by a key of its choice (the account and the order key), so that every
// report of an order passes the one rule of OrderReturnNews.
//
// Threads: the owner's.
class SeenOrderReturns
{
public:
    // The news of the report, which is remembered unless stale.
    OrderReturnNews note(const QString &key, const LOCOrderModel &report);
    // Whether a final status of the order was seen.
    bool finished(const QString &key) const;

private:
    QHash<QString, OrderReturnNews::Seen> seen;
};
