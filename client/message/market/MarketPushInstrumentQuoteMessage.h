#pragma once

#include "message/market/MarketPushQuoteMessageBase.h"

// Quote update pushed on the domestic connection; instrumentID is the plain id.
class MarketPushInstrumentQuoteMessage : public MarketPushQuoteMessageBase
{
    Q_OBJECT
public:
    explicit MarketPushInstrumentQuoteMessage(qint32 session);
};
