#pragma once

// The login chain of LOCCTPSpi on the API's thread: from the front's
// connection through authentication and login to the start of the login
// thread, which asks the login's queries (LOCCTPSpiLoginQueries.h); the
// answers of those queries as the chain receives them; the hand-over to the
// ready state, with every way an attempt ends.

#include "localctp/family/LOCCTPSpi.h"

template <class Traits>
void LOCCTPSpi<Traits>::OnFrontConnected()
{
    LOG(DEBUG) << QString(Traits::frontConnected);
    // A new chain starts: what the last one gathered of the login does
    // not carry over.
    std::memset(&rspUserLogin, 0, sizeof rspUserLogin);
    std::memset(&settlementInfo, 0, sizeof settlementInfo);
    settlementContent.clear();
    firstSettlementRecord = true;
    investors.clear();
    if (!ctpObject)
        return;
    // The front states its query spacing as it takes the connection.
    ctpObject->Adapter::noteFrontSpacing();
    ctpObject->Adapter::reqAuthenticate();
}

template <class Traits>
void LOCCTPSpi<Traits>::OnFrontDisconnected(int reason)
{
    LOG(DEBUG) << QString(Traits::frontDisconnected).arg(reason);
    if (!ctpObject)
        return;
    ctpObject->state = Adapter::StateDisconnected;
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onFrontDisconnected(ctpObject, reason);
    // A session does not survive a reconnection: nothing more for us.
    ctpObject->api->RegisterSpi(nullptr);
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspAuthenticate(typename Traits::RspAuthenticateField *record, RspInfo *info, int, bool)
{
    if (!ctpObject)
        return;
    // The error is logged also when the record is missing; some vendors
    // answer a passed authentication without a record.
    const bool error = isErrorRspInfo(info);
    if (error || (Traits::authenticationNeedsRecord && record == nullptr)) {
        LOG(ERROR) << QString(Traits::authenticateFailed);
        chainFailure(3, -1);
        return;
    }
    const int state = ctpObject->state.load();
    if (state == Adapter::StateFailed || state == Adapter::StateDisconnected) {
        const QString accountId = account();
        LOG(DEBUG) << QString(Traits::authenticatedInWrongState).arg(state).arg(accountId);
        return;
    }
    LOG(DEBUG) << QString(Traits::authenticated);
    ctpObject->Adapter::reqUserLogin();
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspUserLogin(typename Traits::RspUserLoginField *record, RspInfo *info, int, bool)
{
    if (!ctpObject)
        return;
    // The broker's reason is logged also when the record is missing.
    const bool error = isErrorRspInfo(info);
    if (record == nullptr || error) {
        LOG(ERROR) << QString(Traits::loginFailed);
        // An answer without error information has no ErrorID to pass on.
        chainFailure(4, Traits::loginRefusalCarriesErrorId && info ? info->ErrorID : -1);
        return;
    }
    const int state = ctpObject->state.load();
    if (state == Adapter::StateFailed || state == Adapter::StateDisconnected) {
        const QString accountId = account();
        LOG(DEBUG) << QString(Traits::loggedInWrongState).arg(state).arg(accountId);
        return;
    }
    LOG(DEBUG) << QString(Traits::loggedIn);
    rspUserLogin = *record;
    loginSessionId = record->SessionID;
    loginFrontId = record->FrontID;
    maxOrderRef = leadingNumber(record->MaxOrderRef);
    book.setDay(AccountLedger::dayNumber(idText(record->TradingDay)));
    {
        std::lock_guard<std::mutex> lock(idMutex);
        std::memcpy(loginUserId, record->UserID, sizeof loginUserId);
        loginUserId[sizeof loginUserId - 1] = 0;
        std::memcpy(loginBrokerId, record->BrokerID, sizeof loginBrokerId);
        loginBrokerId[sizeof loginBrokerId - 1] = 0;
    }
    // A query asked at once is answered "not ready": the first waits a
    // spacing after the login, as after a query.
    ctpObject->querySchedule()->loginAnswered(LOCQuerySchedule::nowUs());
    startLoginThread();
}

// The login's queries run on a thread of their own, which waits for their
// turns and answers; the API's thread only passes the answers on.
template <class Traits>
void LOCCTPSpi<Traits>::startLoginThread()
{
    if (ctpObject->stopRequested.load()) {
        notifyLoginResult(10, -1);
        return;
    }
    const QString accountId = account();
    const int threadState = ctpObject->loginThreadState.load();
    if (threadState != Adapter::LoginThreadNotStarted) {
        LOG(INFO) << QString("启动账户:%1登录后数据查询时，线程状态已经为:%2，不进行登录后数据查询处理")
                         .arg(accountId)
                         .arg(threadState);
        return;
    }
    loginThreadStarted = true;
    ctpObject->startPostLoginThread(accountId, [this] { runLogin(); });
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int requestId,
                                         bool isLast)
{
    if (!ctpObject)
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
        loginAnswer(requestId, true);
        return;
    }
    if (record) {
        LOCInvestor investor;
        investor.investorName = brokerText(record->InvestorName);
        investors.append(investor);
    }
    if (isLast)
        loginAnswer(requestId, false);
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspQryBrokerTradingParams(typename Traits::BrokerTradingParamsField *record,
                                                    RspInfo *info, int requestId, bool isLast)
{
    if (!ctpObject || !inLoginState("OnRspQryBrokerTradingParams"))
        return;
    if (isErrorRspInfo(info)) {
        loginAnswer(requestId, true);
        return;
    }
    if (record) {
        brokerTradingParams.marginPriceType = keptOr(record->MarginPriceType, "123", '4');
        brokerTradingParams.algorithm = keptOr(record->Algorithm, "123", '4');
        brokerTradingParams.availIncludeCloseProfit = keptOr(record->AvailIncludeCloseProfit, "2", '0');
        brokerTradingParams.optionRoyaltyPriceType = keptOr(record->OptionRoyaltyPriceType, "15", '4');
    }
    if (isLast)
        loginAnswer(requestId, false);
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspQrySettlementInfo(typename Traits::SettlementInfoField *record, RspInfo *info,
                                               int requestId, bool isLast)
{
    if (!ctpObject)
        return;
    const int state = ctpObject->state.load();
    if (state == Adapter::StateLoggingIn) {
        // An answer asked again starts the statement anew.
        if (requestId != statementAnswerId) {
            firstSettlementRecord = true;
            statementAnswerId = requestId;
        }
        if (isErrorRspInfo(info)) {
            firstSettlementRecord = true;
            loginAnswer(requestId, true);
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
            loginAnswer(requestId, false);
        }
    } else if (state == Adapter::StateReady) {
        const LOCRequestIds::Answer answering(requestId);
        LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
        if (isErrorRspInfo(info)) {
            if (callback)
                callback->onRspQrySettlementInfo(ctpObject, LOCSettlementInfo(), info->ErrorID,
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
                callback->onRspQrySettlementInfo(ctpObject, settlement, 0, QString());
        }
    } else {
        logState("OnRspQrySettlementInfo", state);
    }
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspQrySettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record,
                                                      RspInfo *info, int requestId, bool isLast)
{
    if (!ctpObject || !inLoginState("OnRspQrySettlementInfoConfirm"))
        return;
    if (isErrorRspInfo(info)) {
        loginAnswer(requestId, true);
        return;
    }
    if (record)
        settlementInfoConfirm = *record;
    if (isLast)
        loginAnswer(requestId, false);
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspSettlementInfoConfirm(typename Traits::SettlementInfoConfirmField *record,
                                                   RspInfo *info, int requestId, bool)
{
    if (!ctpObject)
        return;
    const LOCRequestIds::Answer answering(requestId);
    const int state = ctpObject->state.load();
    const bool error = isErrorRspInfo(info);
    const bool failed = error || (Traits::confirmNeedsRecord && record == nullptr);
    if (state == Adapter::StateLoggingIn) {
        const QString accountId = account();
        LOG(ERROR) << QString("在登陆中状态时收到了OnRspSettlementInfoConfirm响应.程序出错？.账号:%1").arg(accountId);
        // The login thread, when it runs, ends the attempt itself, or asks
        // the statement again (its chain runs again from there).
        if (failed && loginThreadStarted)
            chainFailed = true;
        else if (failed)
            chainFailure(LOCLoginAccountInfo::SettlementFailed, -1);
        else if constexpr (Traits::confirmReRunsStatement)
            statementAgain = true;
    } else if (state == Adapter::StateReady) {
        LOCTraderCallbackBase *callback = ctpObject->traderCallback.load();
        if (!callback)
            return;
        if (!failed) {
            typename Traits::SettlementInfoConfirmField empty;
            std::memset(&empty, 0, sizeof empty);
            callback->onRspSettlementInfoConfirm(ctpObject, confirmOf(record ? *record : empty), 0, QString());
        }
        else if (info)
            callback->onRspSettlementInfoConfirm(ctpObject, LOCSettlementInfoConfirm(), info->ErrorID,
                                                 brokerText(info->ErrorMsg));
        else
            // Neither record nor error: the confirmation is not known to
            // have happened.
            callback->onRspSettlementInfoConfirm(ctpObject, LOCSettlementInfoConfirm(), -1, QString());
    } else {
        logState("OnRspSettlementInfoConfirm", state);
    }
}

// The reset at the start of every failure or stop ending.
template <class Traits>
void LOCCTPSpi<Traits>::clearSPI()
{
    LOG(DEBUG) << QString("开始清理处理");
    ctpObject->state = Adapter::StateIdle;
    clearRecords();
    brokerTradingParams = LOCBrokerTradingParams();
    settlementBytes.clear();
    settlementContent.clear();
    investors.clear();
    firstSettlementRecord = true;
    loginSessionId = 0;
    loginFrontId = 0;
    maxOrderRef = 0;
    lastRtnTime = -1;
    book.clear();
    {
        std::lock_guard<std::mutex> lock(rawMutex);
        rawOrders.clear();
        rawTrades.clear();
        rawPositions.clear();
    }
    std::lock_guard<std::mutex> returns(returnsMutex);
    heldReturns.clear();
    listsAnswered = NoLists;
}

// The end of a login: the lists as answered, made those of the login's day,
// are taken for the unit, the state turns ready (from then on answers and
// returns change the kept lists), and the returns kept while the lists came
// are applied, in the order they came and before any later one, reaching
// the unit as returns of the ready state.
template <class Traits>
LOCLoginAccountInfo LOCCTPSpi<Traits>::enterReadyState()
{
    std::lock_guard<std::mutex> returns(returnsMutex);
    const int day = settleLoginDay();
    LOCLoginAccountInfo info = loginAccountInfo();
    if (day > 0)
        info.tradingDay = QString::number(day);
    ctpObject->state = Adapter::StateReady;
    replayHeldReturns();
    return info;
}

// Ends a login attempt with a failure or stop code: the unit hears the
// outcome, then its wait ends.
template <class Traits>
void LOCCTPSpi<Traits>::notifyLoginResult(int code, int errorId)
{
    LOCLoginAccountInfo info;
    info.result = code;
    deliverLoginResult(std::move(info), errorId);
}

// Everything a complete login hands to the trading unit, copied so that
// nothing of it is shared with what this Spi keeps and goes on changing on
// the API's thread.
template <class Traits>
LOCLoginAccountInfo LOCCTPSpi<Traits>::loginAccountInfo()
{
    LOCLoginAccountInfo info;
    info.result = 1;
    LOCReturnsBook::Lists lists = book.lists();
    info.tradingAccount = std::move(lists.funds);
    info.positions = std::move(lists.positions);
    info.orders = std::move(lists.orders);
    info.trades = std::move(lists.trades);
    info.exchangeRates = exchangeRates;
    info.settlementContent = settlementContent;
    info.settlementInfoConfirm = confirmOf(settlementInfoConfirm);
    info.investors = investors;
    info.brokerTradingParams = brokerTradingParams;
    return info;
}

// A return during the login moves the quiet wait on; once a login list
// has been answered it is kept for the hand-over to the ready state,
// with the lists that will then lack it. The caller holds returnsMutex.
template <class Traits>
void LOCCTPSpi<Traits>::holdDuringLogin(const typename Traits::OrderField *order,
                                        const typename Traits::TradeField *fill)
{
    lastRtnTime = LOCCTPLoginPacing::monotonicMs();
    const int lists = listsAnswered.load();
    if (lists == NoLists || (fill && fill->InstrumentID[0] == 0))
        return;
    HeldReturn held{};
    held.isFill = fill != nullptr;
    if (fill)
        held.fill = *fill;
    else
        held.order = *order;
    held.lists = lists;
    heldReturns.push_back(held);
}

// The returns kept during the login, applied in the order they came
// once the lists are in. The caller holds returnsMutex.
template <class Traits>
void LOCCTPSpi<Traits>::replayHeldReturns()
{
    std::vector<HeldReturn> held;
    held.swap(heldReturns);
    for (const HeldReturn &r : held) {
        if (r.isFill)
            fillReturn(r.fill, r.lists);
        else
            orderReturn(r.order, r.lists);
    }
}

// Hands the attempt's one result to the unit, then ends its wait; a
// later result of the same attempt is only logged.
//
// The result moves to the unit: this thread keeps nothing of it, so nothing
// of it is dropped here once the unit, its wait ended, may run.
template <class Traits>
void LOCCTPSpi<Traits>::deliverLoginResult(LOCLoginAccountInfo &&info, int errorId)
{
    const int result = info.result;
    if (loginResultDelivered.exchange(true)) {
        const QString accountId = account();
        LOG(ERROR) << QString("登录结果已经返回，忽略之后的结果:%1.账号:%2").arg(result).arg(accountId);
        return;
    }
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onRspUserLogin(ctpObject, loginSessionId.load(), loginFrontId.load(), maxOrderRef.load(),
                                 std::move(info), errorId);
    ctpObject->loginResult = result;
    ctpObject->releaseLoginPermit();
}

// Read as C's atoi reads it: leading white space, an optional sign, then
// the digits up to the first other character ("  -12ab" is -12; no
// digits is 0). A number outside int, where atoi is undefined, is 0.
template <class Traits>
template <std::size_t N>
int LOCCTPSpi<Traits>::leadingNumber(const char (&field)[N])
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
void LOCCTPSpi<Traits>::clearRecords()
{
    std::memset(&rspUserLogin, 0, sizeof rspUserLogin);
    std::memset(&settlementInfo, 0, sizeof settlementInfo);
    std::memset(&settlementInfoConfirm, 0, sizeof settlementInfoConfirm);
    std::lock_guard<std::mutex> lock(idMutex);
    std::memset(loginUserId, 0, sizeof loginUserId);
    std::memset(loginBrokerId, 0, sizeof loginBrokerId);
}

template <class Traits>
bool LOCCTPSpi<Traits>::inLoginState(const char *answer) const
{
    const int state = ctpObject->state.load();
    if (state == Adapter::StateLoggingIn)
        return true;
    logState(answer, state);
    return false;
}

// An answer of a login query, for the login thread that waits for it.
template <class Traits>
void LOCCTPSpi<Traits>::loginAnswer(int requestId, bool error)
{
    ctpObject->querySchedule()->answered(0, requestId, error);
}

template <class Traits>
void LOCCTPSpi<Traits>::chainFailure(int code, int errorId)
{
    if (ctpObject->apiCreated.load())
        ctpObject->stopRequested = true;
    clearSPI();
    ctpObject->state = Adapter::StateFailed;
    notifyLoginResult(code, errorId);
}
