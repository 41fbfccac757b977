#pragma once

#include "message/market/MarketTimeshareMessageBase.h"

// The time-share of one domestic instrument (rb2405).
class MarketGetTimeshareMessage : public MarketTimeshareMessageBase
{
    Q_OBJECT
public:
    MarketGetTimeshareMessage(qint32 session, const QString &instrumentKey);
};
