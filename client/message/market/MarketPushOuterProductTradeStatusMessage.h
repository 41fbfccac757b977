#pragma once

#include "message/market/MarketPushProductTradeStatusMessageBase.h"

// Products' trading states pushed on the overseas connection; product keys are
// "productCd", ".", "exchangeID".
class MarketPushOuterProductTradeStatusMessage : public MarketPushProductTradeStatusMessageBase
{
    Q_OBJECT
public:
    explicit MarketPushOuterProductTradeStatusMessage(qint32 session);
};
