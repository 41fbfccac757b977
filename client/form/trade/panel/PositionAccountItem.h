#pragma once

#include "model/LOCTradeHedgeType.h"

#include <QString>

// One account position's share of a row of the position panel. The hedge
// flag is the account position's own, so that a close of a merged row
// carries the flag the broker booked the contracts under.
struct PositionAccountItem {
    QString tradeId;
    QString accountName;
    int position = 0;
    int yesterdayVolume = 0;
    int todayVolume = 0;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
};
