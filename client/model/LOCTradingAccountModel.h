#pragma once

#include <QMetaType>
#include <QString>

// The funds of one account.
class LOCTradingAccountModel
{
public:
    QString accountId;
    // yyyyMMdd
    QString tradingDay;
    QString currencyId;
    double deposit = 0.0;
    double withdraw = 0.0;
    // previous balance + deposit - withdraw
    double staticEquity = 0.0;
    double positionProfit = 0.0;
    double closeProfit = 0.0;
    double commission = 0.0;
    // staticEquity + closeProfit + positionProfit - commission + cashIn
    double dynamicEquity = 0.0;
    double currMargin = 0.0;
    double frozenMargin = 0.0;
    double frozenCash = 0.0;
    double frozenCommission = 0.0;
    double available = 0.0;
    // currMargin / dynamicEquity; absent (false, ratio 0) when the equity is 0.
    double riskRatio = 0.0;
    bool hasRiskRatio = false;
    double cashIn = 0.0;
    // Sum of the positions' optionMarketValue.
    double optionMarketValue = 0.0;
};

Q_DECLARE_METATYPE(LOCTradingAccountModel)
