#pragma once

#include "message/market/MarketExchangeListMessageBase.h"

// The overseas exchanges (code, name and simplified name); codes are kept
// as sent.
class MarketGetOuterExchangeMessage : public MarketExchangeListMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetOuterExchangeMessage(qint32 session);
};
