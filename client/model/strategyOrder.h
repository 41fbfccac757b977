#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

#include <QMetaType>
#include <QString>

// One order that an algorithmic strategy asks for; as a strategy's template
// its volume is the strategy's total volume.
class strategyOrder
{
public:
    // The order reference, a custom number.
    qint32 orderNo = 0;
    // The key the broker's returns give the order once it was placed
    // (LOCTradeProcessManager::reqOrderInsert); empty before.
    QString orderKey;
    QString instrumentId;
    // The account's trade id.
    QString accountKey;
    QString accountName;
    double price = 0.0;
    qint32 volume = 0;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
    LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType_LimitPrice;

    // The line a strategy writes into its log for this order. Defined with
    // the strategies (it needs the code texts), in vk_strategy.
    QString description() const;
};

Q_DECLARE_METATYPE(strategyOrder)
