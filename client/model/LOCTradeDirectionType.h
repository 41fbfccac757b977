#pragma once

#include <QtGlobal>

// Direction of an order or fill; the broker API's character code.
enum LOCTradeDirectionType : qint32 {
    // buy; for positions: long
    LOCTradeDirectionType_Buy = '0',
    // sell; for positions: short
    LOCTradeDirectionType_Sell = '1',
};
