#pragma once

#include "message/market/MarketProductListMessageBase.h"

// The overseas products; product ids carry the exchange (AB.EXA).
class MarketGetOuterProductMessage : public MarketProductListMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetOuterProductMessage(qint32 session);
};
