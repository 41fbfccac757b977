/*
 * Declares the overseas variant of the minute-bar message, which adds just a constructor and
 * leaves request and answer to its base.
 */
#pragma once

#include "message/market/MarketMinuteKLineMessageBase.h"

// Minute bars of one overseas instrument (AB2412.XYZ).
class MarketGetOuterMinuteKLineDateMessage : public MarketMinuteKLineMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterMinuteKLineDateMessage(qint32 session, const QString &instrumentKey,
                                         qint64 datetime, qint32 minuteUnit, qint32 count);
};
