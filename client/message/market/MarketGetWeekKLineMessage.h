#pragma once

#include "message/market/MarketKLineMessageBase.h"

// Week bars of one domestic instrument (rb2405).
class MarketGetWeekKLineMessage : public MarketKLineMessageBase
{
    Q_OBJECT
public:
    MarketGetWeekKLineMessage(qint32 session, const QString &instrumentKey, qint64 timestamp,
                              qint32 count);
};
