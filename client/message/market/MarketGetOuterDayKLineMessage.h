#pragma once

#include "message/market/MarketKLineMessageBase.h"

// Day bars of one overseas instrument, keyed id.exchange (AB2412.XYZ).
class MarketGetOuterDayKLineMessage : public MarketKLineMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterDayKLineMessage(qint32 session, const QString &instrumentKey, qint64 timestamp,
                                  qint32 count);
};
