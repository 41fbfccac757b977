#pragma once

#include "model/InstrumentModel.h"

#include <QString>

// A combination (spread) instrument with its two legs. A leg the instrument
// tables do not hold stays a default InstrumentModel.
class CombinationInstrumentModel
{
public:
    QString exchange;
    QString instrumentID;
    qint32 volumeMultiple = 0;
    // The combination's own price tick, as listed (0.5 stays 0.5).
    double priceTick = 0.0;
    InstrumentModel leg1;
    InstrumentModel leg2;
};
