#pragma once

#include <QMetaType>
#include <QString>

// The market server's state from a heartbeat answer: the seven "-"-separated
// parts of its "timestamp", its "period" and its "tradingDay".
class QuoteServerStatusModel
{
public:
    qint16 year = 0;
    qint8 month = 0;
    qint8 day = 0;
    qint8 hour = 0;
    qint8 minute = 0;
    qint8 second = 0;
    qint16 millisecond = 0;
    qint32 period = 0;
    QString tradingDay;
};

Q_DECLARE_METATYPE(QuoteServerStatusModel)
