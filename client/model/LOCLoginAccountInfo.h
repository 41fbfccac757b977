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
// but refusal keeps its default.
class LOCLoginAccountInfo
{
public:
    // 1 success, 3 authentication failed, 4 login failed, 5 the statement or
    // its confirmation failed, 6-9 a post-login query failed (funds,
    // positions, orders, trades), 10 stopped by the user, 11 the investor or
    // the broker's parameters of the login chain failed.
    qint32 result = 0;
    static constexpr qint32 SettlementFailed = 5;
    static constexpr qint32 AccountDataFailed = 11;
    LOCTradingAccountModel tradingAccount;
    QList<LOCInvestorPositionModel> positions;
    QList<LOCOrderModel> orders;
    // Of those orders, the ones the client knew that the broker's lists
    // tell otherwise than it knew: working orders the order list lacks,
    // which the client ended by inference, and orders whose end the client
    // had inferred that the lists tell of again (resumed).
    QList<LOCOrderModel> ordersEnded;
    QList<LOCOrderModel> ordersResumed;
    QList<LOCTradeModel> trades;
    // Overseas adapter only.
    QList<LOCInstrumentExchangeRate> exchangeRates;
    QString settlementContent;
    LOCSettlementInfoConfirm settlementInfoConfirm;
    QList<LOCInvestor> investors;
    LOCBrokerTradingParams brokerTradingParams;
    // The trading day (yyyyMMdd) the lists are of: the latest any answer of
    // the login carried, as the broker's day may change while they come.
    QString tradingDay;
    // The broker's words when it refused the authentication or the login
    // (its ErrorMsg, "CTP:客户端认证失败"); empty otherwise.
    QString refusal;
};
