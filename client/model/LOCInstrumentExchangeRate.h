#pragma once

#include <QMetaType>
#include <QString>

// Currency rate of an overseas instrument. A caller that finds no entry uses 1.0.
class LOCInstrumentExchangeRate
{
public:
    QString exchangeId;
    // Instrument code and exchange joined by "."; the lookup key.
    QString instrumentKey;
    // Currency of the instrument.
    QString currencyId;
    // Rate into the base currency.
    double exchangeRate = 0.0;
};

Q_DECLARE_METATYPE(LOCInstrumentExchangeRate)
