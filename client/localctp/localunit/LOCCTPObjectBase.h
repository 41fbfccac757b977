#pragma once

#include "localctp/localunit/LOCRequestOutcome.h"
#include "model/LOCTradeDirectionType.h"
#include "model/LOCTradeHedgeType.h"
#include "model/LOCTradeOffsetType.h"
#include "model/LOCTradeOrderPriceType.h"

#include <QString>
#include <QStringList>

#include <memory>

class LOCAccountBook;
class LOCQuerySchedule;
class LOCTraderCallbackBase;

// What a trading unit asks of its broker adapter; one adapter class per broker
// API kind implements it. Every request returns what became of it: sent when
// the vendor API accepted it, with the request id its answer will carry.
// Answers come back through the LOCTraderCallbackBase the adapter was given.
class LOCCTPObjectBase
{
public:
    virtual bool reqConnect(QString broker, QString userId, QString password, QString appId,
                            QString authCode, QString userProductInfo, QStringList fronts) = 0;
    virtual void disconnect() = 0;
    virtual LOCRequestOutcome reqUserLogin() = 0;
    virtual LOCRequestOutcome reqAuthenticate() = 0;
    virtual LOCRequestOutcome reqQryInvestor() = 0;
    virtual LOCRequestOutcome reqSettlementInfoConfirm() = 0;
    virtual LOCRequestOutcome reqQrySettlementInfo() = 0;
    virtual LOCRequestOutcome reqQryBrokerTradingParams() = 0;
    virtual LOCRequestOutcome reqQryDayOrMonthSettlementInfo(const QString &tradingDay) = 0;
    virtual LOCRequestOutcome reqQryInstrument(const QString &instrumentId) = 0;
    virtual LOCRequestOutcome reqQryTradingAccount(const QString &investorId) = 0;
    virtual LOCRequestOutcome reqQryInvestorPosition(const QString &instrumentId) = 0;
    virtual LOCRequestOutcome reqQryInstrumentMarginRate(const QString &instrumentId, LOCTradeHedgeType hedge) = 0;
    virtual LOCRequestOutcome reqQrySettlementInfoConfirm(const QString &investorId) = 0;
    virtual LOCRequestOutcome reqQryInstrumentCommissionRate(const QString &instrumentId) = 0;
    virtual LOCRequestOutcome reqQryOrder(const QString &investorId) = 0;
    virtual LOCRequestOutcome reqQryTrade(const QString &investorId) = 0;
    virtual LOCRequestOutcome reqOrderAction(const QString &orderKey, const QString &instrumentId) = 0;
    virtual LOCRequestOutcome reqOrderInsert(QString instrumentId, QString orderRef,
                                             LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                             double price, int volume, LOCTradeOrderPriceType priceType,
                                             LOCTradeHedgeType hedge) = 0;
    virtual int getOrderInsertInterval() = 0;
    virtual int getQueryInterval() = 0;
    virtual void setTraderCallback(LOCTraderCallbackBase *callback) = 0;
    // The unit's query schedule, which the login's queries keep too: a front
    // takes one query at a time, the login's and the unit's alike. An
    // adapter that asks nothing of its own keeps none.
    virtual void setQuerySchedule(std::shared_ptr<LOCQuerySchedule> schedule) { Q_UNUSED(schedule) }
    // The account's book the adapter applies the broker's lists, returns
    // and answers to: the unit's, handed over before reqConnect, which the
    // adapter gives its own ways (LOCAccountBook::setOptions). An adapter
    // that books nothing keeps none.
    virtual void setAccountBook(std::shared_ptr<LOCAccountBook> book) { Q_UNUSED(book) }
    virtual ~LOCCTPObjectBase() = default;

    // Waits up to timeoutMs for the outcome of the current login attempt
    // (the adapter's login semaphore); true when it came. The outcome itself
    // has reached the callback's onRspUserLogin before.
    virtual bool waitLoginResult(int timeoutMs) = 0;
};
