#pragma once

#include "message/market/MarketInstrumentListMessageBase.h"

// The domestic instrument list of one instrument type (asked for 0, 1 and 2;
// the caller merges the answers).
class MarketGetInstrumentMessage : public MarketInstrumentListMessageBase
{
    Q_OBJECT
public:
    MarketGetInstrumentMessage(qint32 session, qint32 instrumentType);
};
