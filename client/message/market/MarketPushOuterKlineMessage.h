#pragma once

#include "message/market/MarketPushKlineMessageBase.h"

// K-line bars pushed on the overseas connection; instrumentID is
// "instrumentID", ".", "exchangeID", e.g. CL2501.NYMEX.
class MarketPushOuterKlineMessage : public MarketPushKlineMessageBase
{
    Q_OBJECT
public:
    explicit MarketPushOuterKlineMessage(qint32 session);
};
