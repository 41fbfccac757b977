#pragma once

#include "model/LOCInstrumentMarginRateModel.h"
#include "model/LOCTradeHedgeType.h"

#include <QString>

// The margin rates of one account for one product, as the order-entry
// widget asked its broker for them.
class MarginRateCacheItem
{
public:
    enum State : int { Queried = 0, Loaded = 1, Failed = 2 };

    QString accountKey;
    QString instrumentId;
    QString productId;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
    // Of the account for the instrument.
    double exchangeRate = 1.0;
    QString currencyId;
    // Only the four ratios are filled.
    LOCInstrumentMarginRateModel rate;
    int state = Queried;
};
