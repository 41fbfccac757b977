#pragma once

#include "message/market/MarketMainInstrumentMessageBase.h"

// The overseas main and sub-main instruments; ids carry the exchange. The
// answer has no option or combination keys, so strikePrice and
// underlyingMultiple keep -1.
class MarketGetOuterMainInstrumentMessage : public MarketMainInstrumentMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetOuterMainInstrumentMessage(qint32 session);
};
