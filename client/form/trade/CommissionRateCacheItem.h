#pragma once

#include "model/LOCInstrumentCommissionRateModel.h"

#include <QString>

// The commission rates of one account for one instrument, as the
// order-entry widget asked its broker for them.
class CommissionRateCacheItem
{
public:
    enum State : int { Queried = 0, Loaded = 1, Failed = 2 };

    QString accountKey;
    QString instrumentId;
    double exchangeRate = 1.0;
    // Only the six ratios are filled.
    LOCInstrumentCommissionRateModel rate;
    int state = Queried;
};
