/*
 * Carries separate open, close and close-today rates, each zero until filled in.
 */
#pragma once

#include <QString>

// Commission rates of one instrument.
class LOCInstrumentCommissionRateModel
{
public:
    qint32 investorRange = 0;
    QString brokerId;
    QString investorId;
    // ByMoney rates apply to turnover, ByVolume rates to the number of lots.
    double openRatioByMoney = 0.0;
    double openRatioByVolume = 0.0;
    double closeRatioByMoney = 0.0;
    double closeRatioByVolume = 0.0;
    double closeTodayRatioByMoney = 0.0;
    double closeTodayRatioByVolume = 0.0;
    QString exchangeId;
    QString investUnitId;
    QString instrumentId;
};
