#pragma once

#include <QtGlobal>

// Status of an order; the broker API's character code.
enum LOCTradeOrderStatusType : qint32 {
    LOCTradeOrderStatusType_NoTrade = '0',
    LOCTradeOrderStatusType_PartTraded = '1',
    LOCTradeOrderStatusType_AllTraded = '2',
    LOCTradeOrderStatusType_Canceled = '3',
    LOCTradeOrderStatusType_Error = '4',
    LOCTradeOrderStatusType_Touched = '5',
};

// The order still rests at the exchange: it may fill further or be cancelled.
// A touched stop order is not working yet; it has not reached the book.
inline bool isWorking(LOCTradeOrderStatusType status)
{
    return status == LOCTradeOrderStatusType_NoTrade || status == LOCTradeOrderStatusType_PartTraded;
}

// No fill and no cancellation can follow for the order.
inline bool isFinal(LOCTradeOrderStatusType status)
{
    return status == LOCTradeOrderStatusType_AllTraded || status == LOCTradeOrderStatusType_Canceled
        || status == LOCTradeOrderStatusType_Error;
}

// How far an order has come by one order return: its status, the contracts
// traded and whether the exchange took it (it carries an exchange order id).
struct OrderProgress
{
    LOCTradeOrderStatusType status = LOCTradeOrderStatusType_NoTrade;
    qint32 volumeTraded = 0;
    bool accepted = false;
};

// Whether an order return tells of the held order's present or a later
// state, and so may change it. Returns can come late, from a broker still
// replaying the day after the login's lists were answered: one older than
// what is held - fewer contracts traded, a working or touched status after a
// final one, not yet accepted after accepted - changes nothing. A final order
// takes no further return; a working one takes one of the same state, which
// may bring a newer status text.
inline bool isNewerOrderReturn(const OrderProgress &held, const OrderProgress &returned)
{
    if (returned.volumeTraded < held.volumeTraded || isFinal(held.status))
        return false;
    return isFinal(returned.status) || returned.accepted || !held.accepted;
}
