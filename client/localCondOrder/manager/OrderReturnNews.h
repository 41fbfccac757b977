#pragma once

#include "model/LOCOrderModel.h"

// What a report of an order tells an engine beyond what it saw of that order
// before. A broker replays the day's returns after a login, a login's list
// crosses the live returns, and a return may simply come twice, so the
// reports of one order arrive repeated and out of order (cancelled, then not
// traded, then cancelled again). An engine acts on a final status once, the
// first time it sees one, and on traded volume only as far as it grew;
// anything older than what it saw is stale and changes nothing, not even the
// record it keeps. Older is what the books call older: the one rule of
// AccountLedger::isNewerReport. An end the client inferred
// (LOCOrderModel::endInferred) is not the broker's: the broker's later word
// of that order is news, a working one and a final one alike.
//
// Plain values, any thread.
class OrderReturnNews
{
public:
    // What an engine saw of an order: its latest status, traded volume,
    // whether the exchange had taken it and whether its end was only the
    // client's inference (which the broker's later word replaces).
    struct Seen
    {
        LOCTradeOrderStatusType status = LOCTradeOrderStatusType(0);
        int traded = 0;
        bool accepted = false;
        bool endInferred = false;

        static Seen of(const LOCOrderModel &order)
        {
            return {order.status, order.volumeTraded, !order.orderSysId.isEmpty(), order.endInferred};
        }
        // What was seen once a report that is not stale came.
        Seen after(const LOCOrderModel &report) const;
    };

    // Older than what was seen, or a repeat of a final status seen already.
    bool stale = false;
    // The report brings the order's first final status (all traded,
    // cancelled or refused).
    bool final = false;
    // Lots traded beyond those seen.
    int tradedGrowth = 0;

    // Nothing seen yet is a default record (status 0, nothing traded).
    static OrderReturnNews between(const Seen &seen, const LOCOrderModel &report);
    static OrderReturnNews between(const LOCOrderModel &held, const LOCOrderModel &report)
    {
        return between(Seen::of(held), report);
    }
};
