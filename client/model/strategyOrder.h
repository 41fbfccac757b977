#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

#include <QString>

// One order that an algorithmic strategy asks for.
class strategyOrder
{
public:
    // Order reference made by CustomNoUtil.
    qint32 orderRef = 0;
    QString instrumentId;
    // The account.
    QString tradeId;
    QString accountName;
    double price = 0.0;
    qint32 volume = 0;
    LOCTradeOffsetType offset = LOCTradeOffsetType(0);
    LOCTradeDirectionType direction = LOCTradeDirectionType(0);
    LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType(0);
};
