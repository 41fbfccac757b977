#pragma once

#include "message/market/MarketTimeshareMessageBase.h"

// The time-share of one overseas instrument (AB2412.XYZ).
class MarketGetOuterTimeshareMessage : public MarketTimeshareMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterTimeshareMessage(qint32 session, const QString &instrumentKey);
};
