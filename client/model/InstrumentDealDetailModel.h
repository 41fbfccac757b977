#pragma once

#include <QMetaType>
#include <QString>

// One pushed deal (time and sales).
class InstrumentDealDetailModel
{
public:
    // "hh:mm:ss" of an HHMMSS number; empty when it is not a valid time of day
    // (negative, more than six digits, hour above 23, minute or second above 59).
    static QString tradingTimeTextOf(qint32 tradingTime);
    // Name of a deal's nature: 0 "双开", 1 "开仓", 2 "平仓", 3 "换手", 4 "双平",
    // anything else "未知".
    static QString propertyTextOf(qint32 property);

    QString instrumentID;
    qint32 natureDate = 0;
    // HHMMSS
    qint32 tradingTime = 0;
    QString tradingTimeText;
    qint32 oi = 0;
    qint32 property = 0;
    QString propertyText;
    double tradingPrice = 0.0;
    qint32 volume = 0;
};

Q_DECLARE_METATYPE(InstrumentDealDetailModel)
