#pragma once

#include <QString>

// Margin rates of one instrument.
class LOCInstrumentMarginRateModel
{
public:
    QString instrumentId;
    // The broker's investor-range code.
    qint32 investorRange = 0;
    QString brokerId;
    QString investorId;
    // Hedge-flag code.
    qint32 hedge = 0;
    double longMarginRatioByMoney = 0.0;
    double longMarginRatioByVolume = 0.0;
    double shortMarginRatioByMoney = 0.0;
    double shortMarginRatioByVolume = 0.0;
    bool isRelative = false;
};
