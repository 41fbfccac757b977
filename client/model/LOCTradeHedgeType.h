#pragma once

#include <QtGlobal>

// Hedge flag; the broker API's character code.
enum LOCTradeHedgeType : qint32 {
    LOCTradeHedgeType_Speculation = '1',
    LOCTradeHedgeType_Arbitrage = '2',
    LOCTradeHedgeType_Hedge = '3',
    LOCTradeHedgeType_MarketMaker = '5',
};
