#pragma once

#include "message/market/MarketPushKlineMessageBase.h"

// K-line bars pushed on the domestic connection; instrumentID is the plain id.
class MarketPushKlineMessage : public MarketPushKlineMessageBase
{
    Q_OBJECT
public:
    explicit MarketPushKlineMessage(qint32 session);
};
