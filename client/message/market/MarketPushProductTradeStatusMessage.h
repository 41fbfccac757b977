#pragma once

#include "message/market/MarketPushProductTradeStatusMessageBase.h"

// Products' trading states pushed on the domestic connection; product keys are
// the plain "productCd".
class MarketPushProductTradeStatusMessage : public MarketPushProductTradeStatusMessageBase
{
    Q_OBJECT
public:
    explicit MarketPushProductTradeStatusMessage(qint32 session);
};
