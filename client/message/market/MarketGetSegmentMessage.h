#pragma once

#include "message/market/MarketSegmentMessageBase.h"

// The trading segments of domestic instruments (rb2405).
class MarketGetSegmentMessage : public MarketSegmentMessageBase
{
    Q_OBJECT
public:
    MarketGetSegmentMessage(qint32 session, const QStringList &instrumentKeys, qint32 tradingDay);
};
