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
