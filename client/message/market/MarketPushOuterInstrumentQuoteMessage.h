#pragma once

#include "message/market/MarketPushQuoteMessageBase.h"

// Quote update pushed on the overseas connection; instrumentID is
// "instrumentID", ".", "exchangeID", e.g. CL2501.NYMEX.
class MarketPushOuterInstrumentQuoteMessage : public MarketPushQuoteMessageBase
{
    Q_OBJECT
public:
    explicit MarketPushOuterInstrumentQuoteMessage(qint32 session);
};
