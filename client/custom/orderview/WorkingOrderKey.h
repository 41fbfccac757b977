#pragma once

#include "model/LOCTradeDirectionType.h"

#include <QString>

#include <cmath>
#include <tuple>

// The ladder's key of working orders: instrument, side and the price in
// units of 0.0001, so that orders of another instrument or side at the same
// price keep their own mark and a float row price meets the double limit
// price it was built from (3500.2f and 3500.2 give the same key).
struct WorkingOrderKey
{
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    qint64 priceUnits = 0;

    static qint64 unitsOf(double price) { return std::llround(price * 10000.0); }

    bool operator<(const WorkingOrderKey &other) const
    {
        return std::tie(instrumentId, direction, priceUnits)
            < std::tie(other.instrumentId, other.direction, other.priceUnits);
    }
};
