#pragma once

#include "message/market/MarketInstrumentListMessageBase.h"

// The overseas instrument list; ids carry the exchange (AB2406.EXA). The
// instrument type sent is always 0.
class MarketGetOuterInstrumentMessage : public MarketInstrumentListMessageBase
{
    Q_OBJECT
public:
    MarketGetOuterInstrumentMessage(qint32 session, qint32 instrumentType);
};
