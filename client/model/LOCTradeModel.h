#pragma once

#include <QMetaType>
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"

#include <QString>

// One fill.
class LOCTradeModel
{
public:
    // 1-based position in the adapter's list of fills.
    qint32 sequence = -1;
    // The broker's trade id.
    QString tradeIdOfFill;
    QString instrumentId;
    // One character whose value (not a digit) codes the exchange: 0 SHFE,
    // 1 DCE (and any exchange not listed), 2 CZCE, 3 CFFEX, 4 INE.
    QString exchangeCode;
    // The broker's own exchange id (GFEX, DCE, COMEX ...): what tells a
    // fill's exchange, as the code above folds several into one.
    QString exchangeId;
    LOCTradeDirectionType direction = LOCTradeDirectionType(0);
    LOCTradeOffsetType offset = LOCTradeOffsetType(0);
    LOCTradeHedgeType hedge = LOCTradeHedgeType(0);
    double price = 0.0;
    qint32 volume = 0;
    // hh:mm:ss
    QString tradeTime;
    // yyyyMMdd
    QString tradingDay;
    // Key of the order filled.
    QString orderKey;
    QString orderSysId;
    // The owning account, as in LOCOrderModel.
    QString tradeId;
    QString accountName;
};

Q_DECLARE_METATYPE(LOCTradeModel)
