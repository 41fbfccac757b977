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
// traded, whether the exchange took it (it carries an exchange order id) and
// whether its end is only the client's inference (LOCOrderModel::endInferred);
// AccountLedger::isNewerReport compares two of them.
struct OrderProgress
{
    LOCTradeOrderStatusType status = LOCTradeOrderStatusType_NoTrade;
    qint32 volumeTraded = 0;
    bool accepted = false;
    bool endInferred = false;
};
