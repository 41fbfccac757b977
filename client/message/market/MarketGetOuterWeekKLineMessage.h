#pragma once

#include "message/market/MarketKLineMessageBase.h"

// Week bars of one overseas instrument, keyed id.exchange (AB2412.XYZ).
class MarketGetOuterWeekKLineMessage : public MarketKLineMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterWeekKLineMessage(qint32 session, const QString &instrumentKey, qint64 timestamp,
                                   qint32 count);
};
