#pragma once

#include "model/LOCTradeHedgeType.h"

#include <QString>

// A margin-rate query of the compact order widget for one account and
// product, and its answer once it came.
struct MarginQueryEntry
{
    enum State : int {
        Asked = 0,
        Answered = 1,
        Failed = 2,
    };

    QString accountId;
    QString instrumentId;
    QString productId;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
    double exchangeRate = 1.0;
    QString currencyId;
    double longMarginRatioByMoney = -1.0;
    double longMarginRatioByVolume = -1.0;
    double shortMarginRatioByMoney = -1.0;
    double shortMarginRatioByVolume = -1.0;
    int state = Asked;
};
