#pragma once

#include <QtGlobal>

// Order price type; the broker API's character code. Orders read back from a
// broker may carry further codes ('5'-'9', 'A'-'G'), which are kept unchanged.
enum LOCTradeOrderPriceType : qint32 {
    // Market order ("市价").
    LOCTradeOrderPriceType_AnyPrice = '1',
    LOCTradeOrderPriceType_LimitPrice = '2',
    LOCTradeOrderPriceType_BestPrice = '3',
    LOCTradeOrderPriceType_LastPrice = '4',
};
