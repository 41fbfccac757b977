#pragma once

#include "message/market/MarketSegmentMessageBase.h"

// The trading segments of overseas instruments (AB2412.XYZ).
class MarketGetOuterSegmentMessage : public MarketSegmentMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterSegmentMessage(qint32 session, const QStringList &instrumentKeys,
                                 qint32 tradingDay);
};
