#pragma once

#include "message/market/MarketMinuteKLineMessageBase.h"

// Minute bars of one domestic instrument (rb2405).
class MarketGetMinuteKLineDateMessage : public MarketMinuteKLineMessageBase
{
    Q_OBJECT
public:
    MarketGetMinuteKLineDateMessage(qint32 session, const QString &instrumentKey, qint64 datetime,
                                    qint32 minuteUnit, qint32 count);
};
