#pragma once

#include "message/market/MarketKLineMessageBase.h"

// Day bars of one domestic instrument (rb2405).
class MarketGetDayKLineMessage : public MarketKLineMessageBase
{
    Q_OBJECT
public:
    MarketGetDayKLineMessage(qint32 session, const QString &instrumentKey, qint64 timestamp,
                             qint32 count);
};
