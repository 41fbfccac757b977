#pragma once

#include <QtGlobal>

// Offset flag of an order or fill; the broker API's character code.
enum LOCTradeOffsetType : qint32 {
    LOCTradeOffsetType_Open = '0',
    LOCTradeOffsetType_Close = '1',
    // Only read back from the broker.
    LOCTradeOffsetType_ForceClose = '2',
    LOCTradeOffsetType_CloseToday = '3',
    // Only read back from the broker.
    LOCTradeOffsetType_CloseYesterday = '4',
    // Only read back from the broker.
    LOCTradeOffsetType_ForceOff = '5',
    // Any other code a broker answer carries.
    LOCTradeOffsetType_Unknown = '6',
};
