#pragma once

#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

#include <QString>
#include <QStringList>

class LOCTraderCallbackBase;

// What a trading unit asks of its broker adapter; one adapter class per broker
// API kind implements it. Every request returns true when the vendor API
// accepted it. Answers come back through the LOCTraderCallbackBase the
// adapter was given.
class LOCCTPObjectBase
{
public:
    // A front of the CTP kind takes about one query a second, and one at a
    // time; the API refuses a query beyond that from the request call itself
    // (-3 too soon, -2 while one is unanswered). The login's queries and the
    // unit's share the allowance.
    static constexpr int kFrontQueryGapMs = 1000;

    virtual bool reqConnect(QString broker, QString userId, QString password, QString appId,
                            QString authCode, QString userProductInfo, QStringList fronts) = 0;
    virtual void disconnect() = 0;
    virtual bool reqUserLogin() = 0;
    virtual bool reqAuthenticate() = 0;
    virtual bool reqQryInvestor() = 0;
    virtual bool reqSettlementInfoConfirm() = 0;
    virtual bool reqQrySettlementInfo() = 0;
    virtual bool reqQryBrokerTradingParams() = 0;
    virtual bool reqQryDayOrMonthSettlementInfo(const QString &tradingDay) = 0;
    virtual bool reqQryInstrument(const QString &instrumentId) = 0;
    virtual bool reqQryTradingAccount(const QString &investorId) = 0;
    virtual bool reqQryInvestorPosition(const QString &instrumentId) = 0;
    virtual bool reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge) = 0;
    virtual bool reqQrySettlementInfoConfirm(const QString &investorId) = 0;
    virtual bool reqQryInstrumentCommissionRate(const QString &instrumentId) = 0;
    virtual bool reqQryOrder(const QString &investorId) = 0;
    virtual bool reqQryTrade(const QString &investorId) = 0;
    virtual bool reqOrderAction(const QString &orderKey, const QString &instrumentId) = 0;
    virtual bool reqOrderInsert(QString instrumentId, QString orderRef,
                                LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                double price, int volume, LOCTradeOrderPriceType priceType,
                                LOCTradeHedgeType hedge) = 0;
    virtual int getOrderInsertInterval() = 0;
    virtual int getQueryInterval() = 0;
    virtual void setTraderCallback(LOCTraderCallbackBase *callback) = 0;
    virtual ~LOCCTPObjectBase() = default;

    // Waits up to timeoutMs for the outcome of the current login attempt
    // (the adapter's login semaphore); true when it came. The outcome itself
    // has reached the callback's onRspUserLogin before.
    virtual bool waitLoginResult(int timeoutMs) = 0;
};
