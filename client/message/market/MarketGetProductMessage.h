#pragma once

#include "message/market/MarketProductListMessageBase.h"

// The domestic futures products with their trading times.
class MarketGetProductMessage : public MarketProductListMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetProductMessage(qint32 session);
};
