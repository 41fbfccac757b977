#pragma once

// The login chain of LOCCTPSpi on the API's thread: from the front's
// connection through authentication and login to the start of the login
// thread, which asks the login's queries (LOCCTPSpiLoginThread); the answers
// of those queries as the chain receives them, and what they gather for the
// login's result.

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPSpiFields.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCRequestIds.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "model/AccountLedger.h"
#include "model/LOCBrokerTradingParams.h"
#include "model/LOCInstrumentExchangeRate.h"
#include "model/LOCInvestor.h"
#include "model/LOCLoginAccountInfo.h"
#include "model/LOCSettlementInfo.h"
#include "model/LOCSettlementInfoConfirm.h"

#include <QList>
#include <QString>

#include <easylogging++.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

template <class Traits>
class LOCCTPSpiLoginChain : private LOCCTPSpiFields
{
public:
    using Adapter = LOCCTPAdapter<Traits>;
    using RspInfo = typename Traits::RspInfoField;

    explicit LOCCTPSpiLoginChain(LOCCTPSpi<Traits> &owner)
        : spi(owner)
    {
        std::memset(&rspUserLogin, 0, sizeof rspUserLogin);
        std::memset(&settlementInfo, 0, sizeof settlementInfo);
        std::memset(&settlementInfoConfirm, 0, sizeof settlementInfoConfirm);
    }

    void OnFrontConnected();
    void OnFrontDisconnected(int reason);
    void OnRspAuthenticate(typename Traits::RspAuthenticateField *record, RspInfo *info);
    void OnRspUserLogin(typename Traits::RspUserLoginField *record, RspInfo *info);
    void OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int requestId, bool isLast);
    void OnRspQryBrokerTradingParams(typename Traits::BrokerTradingParamsField *record, RspInfo *info, int requestId,
                                     bool isLast);
    void OnRspQrySettlementInfo(typename Traits::SettlementInfoField *record, RspInfo *info, int requestId,
                                bool isLast);
    void OnRspQrySettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info,
                                       int requestId, bool isLast);
    void OnRspSettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record, RspInfo *info,
                                    int requestId);
    // What the chain gathered of a login, for the reset of a failure or
    // stop ending (LOCCTPSpi::clearSPI).
    void clear();

    static LOCSettlementInfoConfirm confirmOf(const typename Traits::SettlementInfoConfirmField &record)
    {
        LOCSettlementInfoConfirm confirm;
        confirm.brokerId = idText(record.BrokerID);
        confirm.investorId = idText(record.InvestorID);
        confirm.confirmDate = idText(record.ConfirmDate);
        confirm.confirmTime = idText(record.ConfirmTime);
        return confirm;
    }

    // What the login's result carries of the chain's answers.
    LOCBrokerTradingParams brokerTradingParams;
    QString settlementContent;
    typename Traits::SettlementInfoConfirmField settlementInfoConfirm;
    QList<LOCInvestor> investors;
    QList<LOCInstrumentExchangeRate> exchangeRates;
    // A confirmation answer during the login: failed (the login thread ends
    // the attempt with 5), or, for a vendor that runs the chain again from
    // the statement, the statement is to be asked again.
    std::atomic<bool> chainFailed{false};
    std::atomic<bool> statementAgain{false};

private:
    void startLoginThread();
    bool inLoginState(const char *answer) const;
    template <std::size_t N>
    static int leadingNumber(const char (&field)[N]);

    static int keptOr(char code, const char *kept, char otherwise)
    {
        return code != 0 && std::strchr(kept, code) ? code : otherwise;
    }

    LOCCTPSpi<Traits> &spi;
    typename Traits::RspUserLoginField rspUserLogin;
    typename Traits::SettlementInfoField settlementInfo;
    // The statement as the broker sends it (GB18030), gathered during login.
    std::string settlementBytes;
    bool firstSettlementRecord = true;
    // A statement queried in the ready state, gathered the same way.
    std::string querySettlementBytes;
    // The API's thread only: the login thread was started; the request ids
    // whose answers the investor list and the statement gather (an answer
    // asked again starts anew).
    bool loginThreadStarted = false;
    int investorsAnswerId = 0;
    int statementAnswerId = 0;
};

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnFrontConnected()
{
    LOG(DEBUG) << QString(Traits::frontConnected);
    // A new chain starts: what the last one gathered of the login does
    // not carry over.
    std::memset(&rspUserLogin, 0, sizeof rspUserLogin);
    std::memset(&settlementInfo, 0, sizeof settlementInfo);
    settlementContent.clear();
    firstSettlementRecord = true;
    investors.clear();
    if (!spi.ctpObject)
        return;
    // The front states its query spacing as it takes the connection.
    spi.ctpObject->Adapter::noteFrontSpacing();
    spi.ctpObject->Adapter::reqAuthenticate();
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnFrontDisconnected(int reason)
{
    LOG(DEBUG) << QString(Traits::frontDisconnected).arg(reason);
    if (!spi.ctpObject)
        return;
    spi.ctpObject->state = Adapter::StateDisconnected;
    if (LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load())
        callback->onFrontDisconnected(spi.ctpObject, reason);
    // A session does not survive a reconnection: nothing more for us.
    spi.ctpObject->api->RegisterSpi(nullptr);
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnRspAuthenticate(typename Traits::RspAuthenticateField *record, RspInfo *info)
{
    if (!spi.ctpObject)
        return;
    // The error is logged also when the record is missing; some vendors
    // answer a passed authentication without a record.
    const bool error = isErrorRspInfo(info);
    if (error || (Traits::authenticationNeedsRecord && record == nullptr)) {
        LOG(ERROR) << QString(Traits::authenticateFailed);
        spi.loginThread.chainFailure(3, -1, error ? brokerText(info->ErrorMsg) : QString());
        return;
    }
    const int state = spi.ctpObject->state.load();
    if (state == Adapter::StateFailed || state == Adapter::StateDisconnected) {
        const QString accountId = spi.account();
        LOG(DEBUG) << QString(Traits::authenticatedInWrongState).arg(state).arg(accountId);
        return;
    }
    LOG(DEBUG) << QString(Traits::authenticated);
    spi.ctpObject->Adapter::reqUserLogin();
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnRspUserLogin(typename Traits::RspUserLoginField *record, RspInfo *info)
{
    if (!spi.ctpObject)
        return;
    // The broker's reason is logged also when the record is missing.
    const bool error = isErrorRspInfo(info);
    if (record == nullptr || error) {
        LOG(ERROR) << QString(Traits::loginFailed);
        // An answer without error information has no ErrorID to pass on.
        spi.loginThread.chainFailure(4, Traits::loginRefusalCarriesErrorId && info ? info->ErrorID : -1,
                                     error ? brokerText(info->ErrorMsg) : QString());
        return;
    }
    const int state = spi.ctpObject->state.load();
    if (state == Adapter::StateFailed || state == Adapter::StateDisconnected) {
        const QString accountId = spi.account();
        LOG(DEBUG) << QString(Traits::loggedInWrongState).arg(state).arg(accountId);
        return;
    }
    LOG(DEBUG) << QString(Traits::loggedIn);
    rspUserLogin = *record;
    spi.loginSessionId = record->SessionID;
    spi.loginFrontId = record->FrontID;
    spi.maxOrderRef = leadingNumber(record->MaxOrderRef);
    spi.book.setDay(AccountLedger::dayNumber(idText(record->TradingDay)));
    {
        std::lock_guard<std::mutex> lock(spi.idMutex);
        std::memcpy(spi.loginUserId, record->UserID, sizeof spi.loginUserId);
        spi.loginUserId[sizeof spi.loginUserId - 1] = 0;
        std::memcpy(spi.loginBrokerId, record->BrokerID, sizeof spi.loginBrokerId);
        spi.loginBrokerId[sizeof spi.loginBrokerId - 1] = 0;
    }
    // A query asked at once is answered "not ready": the first waits a
    // spacing after the login, as after a query.
    spi.ctpObject->querySchedule()->loginAnswered(LOCQuerySchedule::nowUs());
    startLoginThread();
}

// The login's queries run on a thread of their own, which waits for their
// turns and answers; the API's thread only passes the answers on.
template <class Traits>
void LOCCTPSpiLoginChain<Traits>::startLoginThread()
{
    if (spi.ctpObject->stopRequested.load()) {
        spi.loginThread.notifyLoginResult(10, -1);
        return;
    }
    const QString accountId = spi.account();
    const int threadState = spi.ctpObject->loginThreadState.load();
    if (threadState != Adapter::LoginThreadNotStarted) {
        LOG(INFO) << QString("启动账户:%1登录后数据查询时，线程状态已经为:%2，不进行登录后数据查询处理")
                         .arg(accountId)
                         .arg(threadState);
        return;
    }
    loginThreadStarted = true;
    spi.ctpObject->startPostLoginThread(accountId, [this] { spi.loginThread.runLogin(); });
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int requestId,
                                                   bool isLast)
{
    if (!spi.ctpObject)
        return;
    if constexpr (Traits::logsLoginOnInvestor)
        LOG(DEBUG) << QString(Traits::investorAnswer);
    if (!inLoginState("OnRspQryInvestor"))
        return;
    // An answer asked again starts the list anew.
    if (requestId != investorsAnswerId) {
        investors.clear();
        investorsAnswerId = requestId;
    }
    if (isErrorRspInfo(info)) {
        investors.clear();
        spi.loginAnswer(requestId, true);
        return;
    }
    if (record) {
        LOCInvestor investor;
        investor.investorName = brokerText(record->InvestorName);
        investors.append(investor);
    }
    if (isLast)
        spi.loginAnswer(requestId, false);
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnRspQryBrokerTradingParams(typename Traits::BrokerTradingParamsField *record,
                                                              RspInfo *info, int requestId, bool isLast)
{
    if (!spi.ctpObject || !inLoginState("OnRspQryBrokerTradingParams"))
        return;
    if (isErrorRspInfo(info)) {
        spi.loginAnswer(requestId, true);
        return;
    }
    if (record) {
        brokerTradingParams.marginPriceType = keptOr(record->MarginPriceType, "123", '4');
        brokerTradingParams.algorithm = keptOr(record->Algorithm, "123", '4');
        brokerTradingParams.availIncludeCloseProfit = keptOr(record->AvailIncludeCloseProfit, "2", '0');
        brokerTradingParams.optionRoyaltyPriceType = keptOr(record->OptionRoyaltyPriceType, "15", '4');
    }
    if (isLast)
        spi.loginAnswer(requestId, false);
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnRspQrySettlementInfo(typename Traits::SettlementInfoField *record, RspInfo *info,
                                                         int requestId, bool isLast)
{
    if (!spi.ctpObject)
        return;
    const int state = spi.ctpObject->state.load();
    if (state == Adapter::StateLoggingIn) {
        // An answer asked again starts the statement anew.
        if (requestId != statementAnswerId) {
            firstSettlementRecord = true;
            statementAnswerId = requestId;
        }
        if (isErrorRspInfo(info)) {
            firstSettlementRecord = true;
            spi.loginAnswer(requestId, true);
            return;
        }
        if (firstSettlementRecord) {
            firstSettlementRecord = false;
            if (record) {
                settlementInfo = *record;
                settlementBytes = std::string(BrokerTextCodec::fieldBytes(record->Content, sizeof record->Content));
            }
        } else if (record) {
            settlementBytes += BrokerTextCodec::fieldBytes(record->Content, sizeof record->Content);
        }
        if (isLast) {
            // Converted once: a character cut between two records comes
            // out whole.
            if (!settlementBytes.empty())
                settlementContent = QString::fromStdString(BrokerTextCodec::toUtf8(settlementBytes));
            firstSettlementRecord = true;
            spi.loginAnswer(requestId, false);
        }
    } else if (state == Adapter::StateReady) {
        const LOCRequestIds::Answer answering(requestId);
        LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load();
        if (isErrorRspInfo(info)) {
            if (callback)
                callback->onRspQrySettlementInfo(spi.ctpObject, LOCSettlementInfo(), info->ErrorID,
                                                 brokerText(info->ErrorMsg));
            firstSettlementRecord = true;
            return;
        }
        if (record)
            querySettlementBytes += BrokerTextCodec::fieldBytes(record->Content, sizeof record->Content);
        if (isLast) {
            LOCSettlementInfo settlement;
            if (record) {
                settlement.tradingDay = idText(record->TradingDay);
                settlement.settlementId = record->SettlementID;
                settlement.brokerId = idText(record->BrokerID);
                settlement.investorId = idText(record->InvestorID);
                settlement.sequenceNo = record->SequenceNo;
            }
            settlement.content = QString::fromStdString(BrokerTextCodec::toUtf8(querySettlementBytes));
            querySettlementBytes.clear();
            if (callback)
                callback->onRspQrySettlementInfo(spi.ctpObject, settlement, 0, QString());
        }
    } else {
        spi.logState("OnRspQrySettlementInfo", state);
    }
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnRspQrySettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record,
                                                                RspInfo *info, int requestId, bool isLast)
{
    if (!spi.ctpObject || !inLoginState("OnRspQrySettlementInfoConfirm"))
        return;
    if (isErrorRspInfo(info)) {
        spi.loginAnswer(requestId, true);
        return;
    }
    if (record)
        settlementInfoConfirm = *record;
    if (isLast)
        spi.loginAnswer(requestId, false);
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::OnRspSettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record,
                                                             RspInfo *info, int requestId)
{
    if (!spi.ctpObject)
        return;
    const LOCRequestIds::Answer answering(requestId);
    const int state = spi.ctpObject->state.load();
    const bool error = isErrorRspInfo(info);
    const bool failed = error || (Traits::confirmNeedsRecord && record == nullptr);
    if (state == Adapter::StateLoggingIn) {
        const QString accountId = spi.account();
        LOG(ERROR) << QString("在登陆中状态时收到了OnRspSettlementInfoConfirm响应.程序出错？.账号:%1").arg(accountId);
        // The login thread, when it runs, ends the attempt itself, or asks
        // the statement again (its chain runs again from there).
        if (failed && loginThreadStarted)
            chainFailed = true;
        else if (failed)
            spi.loginThread.chainFailure(LOCLoginAccountInfo::SettlementFailed, -1);
        else if constexpr (Traits::confirmReRunsStatement)
            statementAgain = true;
    } else if (state == Adapter::StateReady) {
        LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load();
        if (!callback)
            return;
        if (!failed) {
            typename Traits::SettlementInfoConfirmField empty;
            std::memset(&empty, 0, sizeof empty);
            callback->onRspSettlementInfoConfirm(spi.ctpObject, confirmOf(record ? *record : empty), 0, QString());
        }
        else if (info)
            callback->onRspSettlementInfoConfirm(spi.ctpObject, LOCSettlementInfoConfirm(), info->ErrorID,
                                                 brokerText(info->ErrorMsg));
        else
            // Neither record nor error: the confirmation is not known to
            // have happened.
            callback->onRspSettlementInfoConfirm(spi.ctpObject, LOCSettlementInfoConfirm(), -1, QString());
    } else {
        spi.logState("OnRspSettlementInfoConfirm", state);
    }
}

// Read as C's atoi reads it: leading white space, an optional sign, then
// the digits up to the first other character ("  -12ab" is -12; no
// digits is 0). A number outside int, where atoi is undefined, is 0.
template <class Traits>
template <std::size_t N>
int LOCCTPSpiLoginChain<Traits>::leadingNumber(const char (&field)[N])
{
    std::size_t i = 0;
    while (i < N && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < N && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    long long value = 0;
    for (; i < N && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
        if (value > static_cast<long long>(INT32_MAX) + 1)
            return 0;
    }
    value = negative ? -value : value;
    return value > INT32_MAX ? 0 : static_cast<int>(value);
}

template <class Traits>
bool LOCCTPSpiLoginChain<Traits>::inLoginState(const char *answer) const
{
    const int state = spi.ctpObject->state.load();
    if (state == Adapter::StateLoggingIn)
        return true;
    spi.logState(answer, state);
    return false;
}

template <class Traits>
void LOCCTPSpiLoginChain<Traits>::clear()
{
    std::memset(&rspUserLogin, 0, sizeof rspUserLogin);
    std::memset(&settlementInfo, 0, sizeof settlementInfo);
    std::memset(&settlementInfoConfirm, 0, sizeof settlementInfoConfirm);
    brokerTradingParams = LOCBrokerTradingParams();
    settlementBytes.clear();
    settlementContent.clear();
    investors.clear();
    firstSettlementRecord = true;
}
