#pragma once

#include "message/market/MarketExchangeListMessageBase.h"

// The domestic exchanges (code and name).
class MarketGetExchangeMessage : public MarketExchangeListMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetExchangeMessage(qint32 session);
};
