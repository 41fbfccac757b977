#pragma once

#include <QMetaType>
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"

#include <QString>

// The position of one instrument in one direction. Money amounts are in the
// instrument's currency; m is the instrument's volume multiple.
class LOCInvestorPositionModel
{
public:
    QString instrumentId;
    LOCTradeDirectionType direction = LOCTradeDirectionType_Buy;
    LOCTradeHedgeType hedge = LOCTradeHedgeType_Speculation;
    // openCost / (position * m)
    double openAveragePrice = 0.0;
    double todayAveragePrice = 0.0;
    double yesterdayAveragePrice = 0.0;
    qint32 yesterdayVolume = 0;
    qint32 todayVolume = 0;
    // yesterdayVolume + todayVolume
    qint32 position = 0;
    double closeProfit = 0.0;
    // Against the settlement price.
    double positionProfit = 0.0;
    // Against the open prices.
    double positionProfitByTrade = 0.0;
    double commission = 0.0;
    double margin = 0.0;
    double positionCost = 0.0;
    double openCost = 0.0;
    // Price at which the floating profits were last computed.
    double lastPrice = 0.0;
    // position * price * m for an option, 0 for a future.
    double optionMarketValue = 0.0;
    // Rate into the account's base currency, for display.
    double exchangeRate = 1.0;
    QString currencyId;
    // The owning account's numeric id as decimal text, and its login name;
    // stamped by the trader data.
    QString tradeId;
    QString accountName;
};

Q_DECLARE_METATYPE(LOCInvestorPositionModel)
