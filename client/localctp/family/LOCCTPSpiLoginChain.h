#pragma once

// The login chain of LOCCTPSpi: from the front's connection through
// authentication, login, investor, broker parameters, the settlement
// statement and its confirmation, to the post-login thread's queries and the
// hand-over to the ready state, with every way an attempt ends.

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
    if (ctpObject)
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
    bookDay = AccountLedger::dayNumber(idText(record->TradingDay));
    {
        std::lock_guard<std::mutex> lock(idMutex);
        std::memcpy(loginUserId, record->UserID, sizeof loginUserId);
        loginUserId[sizeof loginUserId - 1] = 0;
        std::memcpy(loginBrokerId, record->BrokerID, sizeof loginBrokerId);
        loginBrokerId[sizeof loginBrokerId - 1] = 0;
    }
    chainQuery([this] { return ctpObject->Adapter::reqQryInvestor(); });
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspQryInvestor(typename Traits::InvestorField *record, RspInfo *info, int, bool isLast)
{
    if (!ctpObject)
        return;
    if constexpr (Traits::logsLoginOnInvestor)
        LOG(DEBUG) << QString(Traits::investorAnswer);
    if (!inLoginState("OnRspQryInvestor"))
        return;
    if (isErrorRspInfo(info)) {
        chainFailure(5, -1);
        return;
    }
    if (record) {
        LOCInvestor investor;
        investor.investorName = brokerText(record->InvestorName);
        investors.append(investor);
    }
    if (isLast && chainQuietWait())
        chainQuery([this] { return ctpObject->Adapter::reqQryBrokerTradingParams(); });
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspQryBrokerTradingParams(typename Traits::BrokerTradingParamsField *record,
                                                    RspInfo *info, int, bool isLast)
{
    if (!ctpObject || !inLoginState("OnRspQryBrokerTradingParams"))
        return;
    if (isErrorRspInfo(info)) {
        chainFailure(5, -1);
        return;
    }
    if (record) {
        brokerTradingParams.marginPriceType = keptOr(record->MarginPriceType, "123", '4');
        brokerTradingParams.algorithm = keptOr(record->Algorithm, "123", '4');
        brokerTradingParams.availIncludeCloseProfit = keptOr(record->AvailIncludeCloseProfit, "2", '0');
        brokerTradingParams.optionRoyaltyPriceType = keptOr(record->OptionRoyaltyPriceType, "15", '4');
    }
    if (isLast)
        chainQuery([this] { return ctpObject->Adapter::reqQrySettlementInfo(); });
}

template <class Traits>
void LOCCTPSpi<Traits>::OnRspQrySettlementInfo(typename Traits::SettlementInfoField *record, RspInfo *info,
                                               int requestId, bool isLast)
{
    if (!ctpObject)
        return;
    const int state = ctpObject->state.load();
    if (state == Adapter::StateLoggingIn) {
        if (isErrorRspInfo(info)) {
            chainFailure(5, -1);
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
            if (chainQuietWait())
                chainQuery([this] { return ctpObject->Adapter::reqQrySettlementInfoConfirm(QString()); });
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
                                                      RspInfo *info, int, bool isLast)
{
    if (!ctpObject || !inLoginState("OnRspQrySettlementInfoConfirm"))
        return;
    if (isErrorRspInfo(info)) {
        chainFailure(5, -1);
        return;
    }
    if (record)
        settlementInfoConfirm = *record;
    if (!isLast)
        return;
    if (ctpObject->stopRequested.load()) {
        notifyLoginResult(10, -1);
        return;
    }
    // A chain run again (a vendor that queries the statement anew after
    // a confirmation) finds the queries started: they run once per
    // adapter, and waiting here for the running ones would starve them
    // of their answers.
    const QString accountId = account();
    const int threadState = ctpObject->loginThreadState.load();
    if (threadState != Adapter::LoginThreadNotStarted) {
        LOG(INFO) << QString("启动账户:%1登录后数据查询时，线程状态已经为:%2，不进行登录后数据查询处理")
                         .arg(accountId)
                         .arg(threadState);
        return;
    }
    LOG(INFO) << QString("启动账户的登录后数据查询:%1").arg(accountId);
    ctpObject->startPostLoginThread(accountId, [this] { afterProcessSettlementInfo(); });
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
        if (failed)
            chainFailure(5, -1);
        else if constexpr (Traits::confirmReRunsStatement)
            // The chain runs again from the statement; the post-login
            // thread still starts once per adapter.
            chainQuery([this] { return ctpObject->Adapter::reqQrySettlementInfo(); });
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
    bookDay = 0;
    lastRtnTime = -1;
    waitingForAnswer = false;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        clearFunds();
        positions.clear();
        clearDayLists();
        rawOrders.clear();
        rawTrades.clear();
        rawPositions.clear();
    }
    positionsDone = false;
    ordersDone = false;
    tradesDone = false;
    std::lock_guard<std::mutex> returns(returnsMutex);
    heldReturns.clear();
    listsAnswered = NoLists;
    fundsAnswered = false;
    returnsAfterFunds = false;
}

// The post-login query sequence; runs on the post-login thread.
template <class Traits>
void LOCCTPSpi<Traits>::afterProcessSettlementInfo()
{
    if (stopTest())
        return;
    // Wait until the broker has sent no order or trade return for the
    // quiet time.
    quietWait(pacing().quietMs);
    if (stopTest())
        return;
    if constexpr (Traits::queriesInstruments) {
        exchangeRates.clear();
        waitingForAnswer = true;
        exchangeRatesDone = false;
        if (!postLoginQuery([this] { return ctpObject->Adapter::reqQryInstrument(QString()); }, 6,
                            "由于初始化时查询账户出现了错误，退出登录处理"))
            return;
        poll();
        if (!exchangeRatesDone.load() || waitingForAnswer.load())
            return failureEnding(6, "由于初始化时查询账户出现了错误，退出登录处理");
        if (pauseAndStopTest())
            return;
    }
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        clearFunds();
    }
    waitingForAnswer = true;
    if (!postLoginQuery([this] { return ctpObject->Adapter::reqQryTradingAccount(QString()); }, 6,
                        "由于初始化时查询账户出现了错误，退出登录处理"))
        return;
    poll();
    bool fundsKnown = false;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        fundsKnown = !tradingAccount.tradingDay.isEmpty();
    }
    if (!fundsKnown || waitingForAnswer.load())
        return failureEnding(6, "由于初始化时查询账户出现了错误，退出登录处理");
    if (pauseAndStopTest())
        return;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        rawPositions.clear();
    }
    if (!queryList(positionsDone, [this] { return ctpObject->Adapter::reqQryInvestorPosition(QString()); }, 7,
                   "由于初始化时查询持仓出现了错误，退出登录处理")
        || pauseAndStopTest())
        return;
    if (!queryList(ordersDone, [this] { return ctpObject->Adapter::reqQryOrder(QString()); }, 8,
                   "由于初始化时查询挂单出现了错误，退出登录处理")
        || pauseAndStopTest(Traits::stopLineBeforeTrades))
        return;
    if (!queryList(tradesDone, [this] { return ctpObject->Adapter::reqQryTrade(QString()); }, 9,
                   "由于初始化时查询成交出现了错误，退出登录处理")
        || stopTest())
        return;
    if constexpr (Traits::postLoginEndLines) {
        const QString accountId = account();
        LOG(INFO) << QString("账户的登录后数据查询完成:%1").arg(accountId);
    }
    deliverLoginResult(enterReadyState(), -1);
}

// The end of a login: the lists as answered are taken for the unit, the
// state turns ready (from then on answers and returns change the kept
// lists), and the returns kept while the lists came are applied, in the
// order they came and before any later one, reaching the unit as returns
// of the ready state.
template <class Traits>
LOCLoginAccountInfo LOCCTPSpi<Traits>::enterReadyState()
{
    std::lock_guard<std::mutex> returns(returnsMutex);
    LOCLoginAccountInfo info = loginAccountInfo();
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
    deliverLoginResult(info, errorId);
}

// Everything a complete login hands to the trading unit, copied.
template <class Traits>
LOCLoginAccountInfo LOCCTPSpi<Traits>::loginAccountInfo()
{
    LOCLoginAccountInfo info;
    info.result = 1;
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        info.tradingAccount = tradingAccount;
        info.positions = positions;
        info.orders = orders;
        info.trades = trades;
    }
    info.exchangeRates = exchangeRates;
    info.settlementContent = settlementContent;
    info.settlementInfoConfirm = confirmOf(settlementInfoConfirm);
    info.investors = investors;
    info.brokerTradingParams = brokerTradingParams;
    // The funds came before the lists: an order or fill they hold, or a
    // return after the funds, may have moved money since.
    info.fundsMayLag = returnsAfterFunds.load() || !info.orders.isEmpty() || !info.trades.isEmpty();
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
    if (fundsAnswered.load())
        returnsAfterFunds = true;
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
template <class Traits>
void LOCCTPSpi<Traits>::deliverLoginResult(const LOCLoginAccountInfo &info, int errorId)
{
    if (loginResultDelivered.exchange(true)) {
        const QString accountId = account();
        LOG(ERROR) << QString("登录结果已经返回，忽略之后的结果:%1.账号:%2").arg(info.result).arg(accountId);
        return;
    }
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onRspUserLogin(ctpObject, loginSessionId.load(), loginFrontId.load(), maxOrderRef.load(), info,
                                 errorId);
    ctpObject->loginResult = info.result;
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
void LOCCTPSpi<Traits>::clearFunds()
{
    LOCTradingAccountModel cleared;
    cleared.accountId = tradingAccount.accountId;
    tradingAccount = cleared;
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

template <class Traits>
void LOCCTPSpi<Traits>::chainFailure(int code, int errorId)
{
    if (ctpObject->apiCreated.load())
        ctpObject->stopRequested = true;
    clearSPI();
    ctpObject->state = Adapter::StateFailed;
    notifyLoginResult(code, errorId);
}

// One list query of the post-login sequence: sent (by name, not through
// the virtual table, which the adapter's destructor may be changing),
// then polled until its last answer. False, with the attempt ended with
// the code, when the answer did not come.
template <class Traits>
template <class Request>
bool LOCCTPSpi<Traits>::queryList(std::atomic<bool> &done, Request request, int code, const char *failure)
{
    waitingForAnswer = true;
    done = false;
    if (!postLoginQuery(request, code, failure))
        return false;
    poll();
    if (done.load())
        return true;
    failureEnding(code, failure);
    return false;
}

template <class Traits>
template <class Request>
bool LOCCTPSpi<Traits>::askDuringLogin(Request request, bool *refusedForLimits)
{
    // About ten seconds of the front's spacing: a front that refuses longer
    // is not taking this login.
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!ctpObject->awaitQuerySlot())
            return false;
        if (request())
            return true;
        if (!Adapter::refusedForLimits(Adapter::lastApiCode()) || ctpObject->stopRequested.load())
            return false;
        // Asked again a whole spacing later.
        ctpObject->noteQuery();
    }
    const QString accountId = account();
    LOG(ERROR) << QString("登录查询多次被拒绝，退出登录处理:%1").arg(accountId);
    if (refusedForLimits)
        *refusedForLimits = true;
    return false;
}

template <class Traits>
template <class Request>
void LOCCTPSpi<Traits>::chainQuery(Request request)
{
    bool refusedForLimits = false;
    if (askDuringLogin(request, &refusedForLimits))
        return;
    // A request its state guard refused has said why; the attempt goes on
    // to whatever ends it.
    if (ctpObject->stopRequested.load())
        notifyLoginResult(10, -1);
    else if (refusedForLimits)
        chainFailure(5, -1);
}

template <class Traits>
template <class Request>
bool LOCCTPSpi<Traits>::postLoginQuery(Request request, int code, const char *failure)
{
    if (askDuringLogin(request))
        return true;
    if (!stopTest())
        failureEnding(code, failure);
    return false;
}

template <class Traits>
void LOCCTPSpi<Traits>::failureEnding(int code, const char *text)
{
    LOG(ERROR) << QString(text);
    clearSPI();
    ctpObject->state = Adapter::StateFailed;
    notifyLoginResult(code, -1);
}

template <class Traits>
bool LOCCTPSpi<Traits>::stopTest(bool logged)
{
    if (!ctpObject->stopRequested.load())
        return false;
    if (logged) {
        const QString accountId = account();
        LOG(INFO) << QString("提早结束账户的登录后数据查询:%1").arg(accountId);
    }
    clearSPI();
    ctpObject->state = Adapter::StateDisconnected;
    notifyLoginResult(10, -1);
    return true;
}

template <class Traits>
bool LOCCTPSpi<Traits>::pauseAndStopTest(bool logged)
{
    LOCCTPLoginPacing::sleepMs(pacing().pauseMs);
    return stopTest(logged && Traits::postLoginEndLines);
}

// Sleeps until no order or trade return came for quietMs. Bounded, so
// that a broker that never falls silent cannot hold the login forever,
// and cut short by a stop request, which the caller then handles.
template <class Traits>
void LOCCTPSpi<Traits>::quietWait(int quietMs)
{
    for (int round = 0; round < LOCCTPLoginPacing::kMaxQuietRounds; ++round) {
        lastRtnTime = LOCCTPLoginPacing::monotonicMs();
        LOCCTPLoginPacing::sleepMs(quietMs);
        if (ctpObject->stopRequested.load()
            || LOCCTPLoginPacing::monotonicMs() - lastRtnTime.load() >= quietMs)
            return;
    }
    const QString accountId = account();
    LOG(ERROR) << QString("等待成交回报静止超时，继续登录:%1").arg(accountId);
}

// The wait some vendors make on the callback thread before the next
// request of the chain. False, with the attempt ended as stopped, when
// the adapter was told to stop meanwhile.
template <class Traits>
bool LOCCTPSpi<Traits>::chainQuietWait()
{
    if constexpr (Traits::chainQuietMs > 0) {
        quietWait(LOCCTPLoginPacing::forVendor(Traits::chainQuietMs, Traits::pollMs).quietMs);
        if (ctpObject->stopRequested.load()) {
            notifyLoginResult(10, -1);
            return false;
        }
    }
    return true;
}

template <class Traits>
void LOCCTPSpi<Traits>::poll()
{
    const LOCCTPLoginPacing::Values values = pacing();
    for (int i = 0; i < values.polls && waitingForAnswer.load(); ++i)
        LOCCTPLoginPacing::sleepMs(values.pollMs);
}
