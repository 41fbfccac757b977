#pragma once

#include "message/market/MarketMainInstrumentMessageBase.h"

// The domestic main and sub-main instruments.
class MarketGetMainInstrumentMessage : public MarketMainInstrumentMessageBase
{
    Q_OBJECT
public:
    explicit MarketGetMainInstrumentMessage(qint32 session);
};
