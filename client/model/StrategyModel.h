#pragma once

#include "model/InstrumentModel.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"
#include "model/ProductModel.h"
#include "model/StrategyStatus.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTime>

// One algorithmic order. Lives in memory only.
class StrategyModel
{
public:
    qint64 id = 0;
    InstrumentModel instrument;
    ProductModel product;
    // Id by which the strategy manager looks the instrument up.
    QString instrumentId;
    // Trade id of the account.
    QString tradeId;
    QString accountName;
    qint32 totalVolume = 0;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
    LOCTradeOffsetType offset = LOCTradeOffsetType_Open;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    // Price type of the orders placed.
    LOCTradeOrderPriceType priceType = LOCTradeOrderPriceType_LimitPrice;
    // "定时拆单", "随机冰山", "VWAP" or "TWAP"; selects the strategy class.
    QString strategyType;
    // The strategy's parameters joined by ";" as saved by its dialog.
    QString parameters;
    QTime creationTime = QTime(0, 0);
    QTime startTime = QTime(0, 0);
    QTime endTime = QTime(0, 0);
    // Run log shown by the list.
    QStringList log;
    StrategyStatus status = StrategyStatus_NotStarted;
    qint32 doneVolume = 0;
};

Q_DECLARE_METATYPE(StrategyModel)
