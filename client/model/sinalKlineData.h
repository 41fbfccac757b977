#pragma once

#include <QMetaType>
#include <QString>

// One pushed K-line bar; each field takes the push's bar key of the same name.
class sinalKlineData
{
public:
    QString instrumentID;
    // Number of bars in the same push.
    qint16 barCount = 0;
    qint16 kLineType = 0;
    qint16 year = 0;
    qint8 month = 0;
    qint8 day = 0;
    qint8 hour = 0;
    qint8 minute = 0;
    qint8 second = 0;
    float high = 0.0f;
    float open = 0.0f;
    float low = 0.0f;
    float close = 0.0f;
    float settlement = 0.0f;
    qint32 volume = 0;
    double turnover = 0.0;
    // The push's open interest truncated toward zero.
    qint32 oi = 0;
    qint32 endDate = 0;
    qint32 endTime = 0;
};

Q_DECLARE_METATYPE(sinalKlineData)
