#pragma once

#include "model/LOCBrokerTradingParams.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCSettlementInfoConfirm.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>

// What an adapter gathered while logging an account in, handed to the trade
// engine once with the login result. When result is not 1 every other field
// keeps its default.
class LOCLoginAccountInfo
{
public:
    // 1 success, 3 authentication failed, 4 login failed, 5 error in the login
    // chain, 6-9 a post-login query failed, 10 stopped by the user.
    qint32 result = 0;
    LOCTradingAccountModel tradingAccount;
    QList<LOCInvestorPositionModel> positions;
    QList<LOCOrderModel> orders;
    QList<LOCTradeModel> trades;
    // Overseas adapter only.
    QList<LOCInstrumentExchangeRate> exchangeRates;
    QString settlementContent;
    LOCSettlementInfoConfirm settlementInfoConfirm;
    QList<LOCInvestor> investors;
    LOCBrokerTradingParams brokerTradingParams;
    // The funds were answered before the order and trade lists, and may not
    // count an order or a fill those lists hold, nor one a return came
    // with after them: the unit asks for the funds again once it runs.
    bool fundsMayLag = false;
};
