#pragma once

// The login thread of LOCCTPSpi: the login's queries, asked one at a time
// at the unit's query schedule (investor, broker parameters, statement, its
// confirmation, then instruments, funds, positions, orders and trades), which
// alone spaces them, each
// asked again like any query while the API refuses it for its front's
// limits, the broker answers it with an error (ErrorID 90, "not ready") or
// its answer does not come, a bounded number of times; and every way an
// attempt ends: the hand-over to the ready state, a failure or a stop, each
// with the one result of the attempt.

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/family/LOCCTPSpiFields.h"
#include "localctp/family/LOCCTPSpiLoginChain.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "model/LOCLoginAccountInfo.h"

#include <QString>

#include <easylogging++.h>

#include <atomic>
#include <mutex>
#include <utility>

template <class Traits>
class LOCCTPSpiLoginThread
{
public:
    using Adapter = LOCCTPAdapter<Traits>;
    using Chain = LOCCTPSpiLoginChain<Traits>;

    explicit LOCCTPSpiLoginThread(LOCCTPSpi<Traits> &owner)
        : spi(owner)
    {
    }

    // The login thread: the chain's queries, then the post-login ones.
    void runLogin();
    // The wait some vendors make before the broker parameters and before
    // the confirmation query; false, the attempt ended as stopped, when the
    // adapter was told to stop meanwhile.
    bool chainQuietWait();
    void afterProcessSettlementInfo();
    LOCLoginAccountInfo enterReadyState();
    // refusal: the broker's words of a refused authentication or login.
    void notifyLoginResult(int code, int errorId, const QString &refusal = QString());
    LOCLoginAccountInfo loginAccountInfo();
    void chainFailure(int code, int errorId, const QString &refusal = QString());

    // Steady-clock ms of the latest order or trade return during login.
    std::atomic<long long> lastRtnTime{-1};
    // Set by the first result of a login attempt (one Spi per attempt).
    std::atomic<bool> loginResultDelivered{false};

private:
    void deliverLoginResult(LOCLoginAccountInfo &&info, int errorId);
    // How often a login query is asked before the login gives up: a front
    // that answers none of five is not taking this login.
    static constexpr int kLoginQueryTries = 5;
    enum LoginQueryEnd { LoginQueryAnswered, LoginQueryFailed, LoginQueryStopped };
    // A query of the login (the login thread), asked until answered.
    template <class Request>
    LoginQueryEnd askDuringLogin(const char *name, Request request);
    // A query of the chain, resp. of the post-login part: false once the
    // attempt has ended (failed with the code, or stopped).
    template <class Request>
    bool chainStep(const char *name, Request request, int code);
    template <class Request>
    bool listStep(const char *name, Request request, int code, const char *failure);
    void failureEnding(int code, const char *text);
    void stopEnding(bool logged);
    bool stopTest(bool logged = Traits::postLoginEndLines);
    void quietWait(int quietMs);
    static int loginQuietMs() { return LOCCTPLoginPacing::quietMsOf(Traits::quietMs); }

    LOCCTPSpi<Traits> &spi;
};

template <class Traits>
void LOCCTPSpiLoginThread<Traits>::runLogin()
{
    // The investor and the broker's parameters are the account's data; the
    // statement and its confirmation the settlement's: a login that fails at
    // one of them says which.
    if (!chainStep("ReqQryInvestor", [this] { return spi.ctpObject->Adapter::reqQryInvestor(); },
                   LOCLoginAccountInfo::AccountDataFailed)
        || !chainQuietWait()
        || !chainStep("ReqQryBrokerTradingParams",
                      [this] { return spi.ctpObject->Adapter::reqQryBrokerTradingParams(); },
                      LOCLoginAccountInfo::AccountDataFailed))
        return;
    // A vendor that answers a confirmation during the login asks the
    // statement again from there.
    do {
        if (!chainStep("ReqQrySettlementInfo", [this] { return spi.ctpObject->Adapter::reqQrySettlementInfo(); },
                       LOCLoginAccountInfo::SettlementFailed)
            || !chainQuietWait()
            || !chainStep("ReqQrySettlementInfoConfirm",
                          [this] { return spi.ctpObject->Adapter::reqQrySettlementInfoConfirm(QString()); },
                          LOCLoginAccountInfo::SettlementFailed))
            return;
    } while (spi.chain.statementAgain.exchange(false));
    const QString accountId = spi.account();
    LOG(INFO) << QString("启动账户的登录后数据查询:%1").arg(accountId);
    afterProcessSettlementInfo();
}

// The post-login queries, after a quiet moment without order or trade
// returns; the schedule spaces them.
template <class Traits>
void LOCCTPSpiLoginThread<Traits>::afterProcessSettlementInfo()
{
    if (stopTest())
        return;
    quietWait(loginQuietMs());
    if (stopTest())
        return;
    const char *const fundsFailure = "由于初始化时查询账户出现了错误，退出登录处理";
    if constexpr (Traits::queriesInstruments) {
        spi.chain.exchangeRates.clear();
        if (!listStep("ReqQryInstrument", [this] { return spi.ctpObject->Adapter::reqQryInstrument(QString()); }, 6,
                      fundsFailure)
            || stopTest())
            return;
    }
    spi.book.clearFunds();
    if (!listStep("ReqQryTradingAccount", [this] { return spi.ctpObject->Adapter::reqQryTradingAccount(QString()); }, 6,
                  fundsFailure))
        return;
    const bool fundsKnown = spi.book.fundsKnown();
    // Answered in other currencies only: asking again at once brings no
    // more. The login goes on without them; the running unit asks again,
    // at a growing pause, and shows the funds as not current meanwhile.
    if (!fundsKnown) {
        const QString accountId = spi.account();
        LOG(INFO) << QString("登录的资金查询应答中没有账户%1当日的资金，登录继续").arg(accountId);
    }
    if (stopTest()
        || !listStep("ReqQryInvestorPosition",
                     [this] { return spi.ctpObject->Adapter::reqQryInvestorPosition(QString()); }, 7,
                     "由于初始化时查询持仓出现了错误，退出登录处理")
        || stopTest()
        || !listStep("ReqQryOrder", [this] { return spi.ctpObject->Adapter::reqQryOrder(QString()); }, 8,
                     "由于初始化时查询挂单出现了错误，退出登录处理")
        || stopTest(Traits::stopLineBeforeTrades && Traits::postLoginEndLines)
        || !listStep("ReqQryTrade", [this] { return spi.ctpObject->Adapter::reqQryTrade(QString()); }, 9,
                     "由于初始化时查询成交出现了错误，退出登录处理")
        || stopTest())
        return;
    if constexpr (Traits::postLoginEndLines) {
        const QString accountId = spi.account();
        LOG(INFO) << QString("账户的登录后数据查询完成:%1").arg(accountId);
    }
    deliverLoginResult(enterReadyState(), -1);
}

// One query of the login: asked (by name, not through the virtual table,
// which the adapter's destructor may be changing) when the schedule gives
// the turn, and asked again while it does not get its answer, at most
// kLoginQueryTries times.
template <class Traits>
template <class Request>
typename LOCCTPSpiLoginThread<Traits>::LoginQueryEnd LOCCTPSpiLoginThread<Traits>::askDuringLogin(
    const char *name, Request request)
{
    LOCQuerySchedule &schedule = *spi.ctpObject->querySchedule();
    const auto stopped = [this] { return spi.ctpObject->stopRequested.load() || spi.chain.chainFailed.load(); };
    for (int attempt = 1; attempt <= kLoginQueryTries; ++attempt) {
        if (!schedule.awaitTurn(stopped))
            return LoginQueryStopped;
        const LOCRequestOutcome outcome = request();
        const qint64 now = LOCQuerySchedule::nowUs();
        const QString accountId = spi.account();
        if (!outcome.sent()) {
            schedule.refused(outcome.apiCode, now);
            // A request its state guard kept back has said why.
            if (!outcome.refusedForLimits())
                return stopped() ? LoginQueryStopped : LoginQueryFailed;
            LOG(INFO) << QString("登录查询%1被拒绝:%2，稍后重新查询:%3").arg(name).arg(outcome.apiCode).arg(accountId);
            continue;
        }
        schedule.sent(0, outcome.requestId, now);
        switch (schedule.awaitAnswer(0, outcome.requestId, stopped)) {
        case LOCQuerySchedule::Answered:
            return LoginQueryAnswered;
        case LOCQuerySchedule::Stopped:
            return LoginQueryStopped;
        case LOCQuerySchedule::AnsweredWithError:
            LOG(INFO) << QString("登录查询%1应答错误，稍后重新查询:%2").arg(name, accountId);
            break;
        case LOCQuerySchedule::Lost:
            LOG(ERROR) << QString("登录查询%1未获应答，稍后重新查询:%2").arg(name, accountId);
            break;
        }
    }
    const QString accountId = spi.account();
    LOG(ERROR) << QString("登录查询%1%2次未能完成，退出登录处理:%3").arg(name).arg(kLoginQueryTries).arg(accountId);
    return LoginQueryFailed;
}

// A query of the chain; false once the attempt has ended (failed with the
// code).
template <class Traits>
template <class Request>
bool LOCCTPSpiLoginThread<Traits>::chainStep(const char *name, Request request, int code)
{
    switch (askDuringLogin(name, request)) {
    case LoginQueryAnswered:
        return true;
    case LoginQueryStopped:
        stopEnding(false);
        return false;
    case LoginQueryFailed:
        // The confirmation answer that failed the login meanwhile names
        // the settlement.
        chainFailure(spi.chain.chainFailed.load() ? LOCLoginAccountInfo::SettlementFailed : code, -1);
        return false;
    }
    return false;
}

// A query of the post-login part; false once the attempt has ended with
// the code (or as stopped).
template <class Traits>
template <class Request>
bool LOCCTPSpiLoginThread<Traits>::listStep(const char *name, Request request, int code, const char *failure)
{
    switch (askDuringLogin(name, request)) {
    case LoginQueryAnswered:
        return true;
    case LoginQueryStopped:
        stopEnding(Traits::postLoginEndLines);
        return false;
    case LoginQueryFailed:
        failureEnding(code, failure);
        return false;
    }
    return false;
}

// A failure ending; text, when given, is logged first. The confirmation
// answer that fails a running login (the chain's chainFailed) ends it with code 5.
template <class Traits>
void LOCCTPSpiLoginThread<Traits>::failureEnding(int code, const char *text)
{
    if (spi.chain.chainFailed.load())
        code = LOCLoginAccountInfo::SettlementFailed;
    else if (text)
        LOG(ERROR) << QString(text);
    spi.clearSPI();
    spi.ctpObject->state = Adapter::StateFailed;
    notifyLoginResult(code, -1);
}

template <class Traits>
void LOCCTPSpiLoginThread<Traits>::stopEnding(bool logged)
{
    if (spi.chain.chainFailed.load())
        return failureEnding(LOCLoginAccountInfo::SettlementFailed, nullptr);
    if (logged) {
        const QString accountId = spi.account();
        LOG(INFO) << QString("提早结束账户的登录后数据查询:%1").arg(accountId);
    }
    spi.clearSPI();
    spi.ctpObject->state = Adapter::StateDisconnected;
    notifyLoginResult(10, -1);
}

template <class Traits>
bool LOCCTPSpiLoginThread<Traits>::stopTest(bool logged)
{
    if (!spi.ctpObject->stopRequested.load() && !spi.chain.chainFailed.load())
        return false;
    stopEnding(logged);
    return true;
}

// Sleeps until no order or trade return came for quietMs. Bounded, so
// that a broker that never falls silent cannot hold the login forever,
// and cut short by a stop request, which the caller then handles.
template <class Traits>
void LOCCTPSpiLoginThread<Traits>::quietWait(int quietMs)
{
    for (int round = 0; round < LOCCTPLoginPacing::kMaxQuietRounds; ++round) {
        lastRtnTime = LOCCTPLoginPacing::monotonicMs();
        LOCCTPLoginPacing::sleepMs(quietMs);
        if (spi.ctpObject->stopRequested.load()
            || LOCCTPLoginPacing::monotonicMs() - lastRtnTime.load() >= quietMs)
            return;
    }
    const QString accountId = spi.account();
    LOG(ERROR) << QString("等待成交回报静止超时，继续登录:%1").arg(accountId);
}

// The wait some vendors make before the broker parameters and before the
// confirmation query. False, with the attempt ended as stopped, when the
// adapter was told to stop meanwhile.
template <class Traits>
bool LOCCTPSpiLoginThread<Traits>::chainQuietWait()
{
    if constexpr (Traits::chainQuietMs > 0) {
        quietWait(LOCCTPLoginPacing::quietMsOf(Traits::chainQuietMs));
        if (spi.ctpObject->stopRequested.load()) {
            stopEnding(false);
            return false;
        }
    }
    return true;
}

// The end of a login: the lists as answered, made those of the login's day
// and joined by what the client knew of its orders, are taken for the unit,
// the state turns ready (from then on answers and returns change the kept
// lists), and the returns kept while the lists came are applied, in the
// order they came and before any later one, reaching the unit as returns of
// the ready state.
template <class Traits>
LOCLoginAccountInfo LOCCTPSpiLoginThread<Traits>::enterReadyState()
{
    std::lock_guard<std::mutex> held(spi.returns.returnsMutex);
    const int day = spi.returns.settleLoginDay();
    // The lists may lack what the client knew of the day's orders.
    LOCAccountBook::MergedOrders known = spi.book.takeKnownOrders();
    LOCLoginAccountInfo info = loginAccountInfo();
    info.ordersEnded = std::move(known.ended);
    info.ordersResumed = std::move(known.resumed);
    if (day > 0)
        info.tradingDay = QString::number(day);
    spi.ctpObject->state = Adapter::StateReady;
    spi.returns.replayHeldReturns();
    return info;
}

// Ends a login attempt with a failure or stop code: the unit hears the
// outcome, then its wait ends.
template <class Traits>
void LOCCTPSpiLoginThread<Traits>::notifyLoginResult(int code, int errorId, const QString &refusal)
{
    LOCLoginAccountInfo info;
    info.result = code;
    info.refusal = refusal;
    deliverLoginResult(std::move(info), errorId);
}

// Everything a complete login hands to the trading unit, the book's lists
// copied so that nothing of it is shared with the book, which goes on
// changing on the API's thread.
template <class Traits>
LOCLoginAccountInfo LOCCTPSpiLoginThread<Traits>::loginAccountInfo()
{
    LOCLoginAccountInfo info;
    info.result = 1;
    LOCAccountBook::Lists lists = spi.book.lists();
    info.tradingAccount = std::move(lists.funds);
    info.positions = std::move(lists.positions);
    info.orders = std::move(lists.orders);
    info.trades = std::move(lists.trades);
    info.exchangeRates = spi.chain.exchangeRates;
    info.settlementContent = spi.chain.settlementContent;
    info.settlementInfoConfirm = Chain::confirmOf(spi.chain.settlementInfoConfirm);
    info.investors = spi.chain.investors;
    info.brokerTradingParams = spi.chain.brokerTradingParams;
    return info;
}

// Hands the attempt's one result to the unit, then ends its wait; a
// later result of the same attempt is only logged.
//
// The result moves to the unit: this thread keeps nothing of it, so nothing
// of it is dropped here once the unit, its wait ended, may run.
template <class Traits>
void LOCCTPSpiLoginThread<Traits>::deliverLoginResult(LOCLoginAccountInfo &&info, int errorId)
{
    const int result = info.result;
    if (loginResultDelivered.exchange(true)) {
        const QString accountId = spi.account();
        LOG(ERROR) << QString("登录结果已经返回，忽略之后的结果:%1.账号:%2").arg(result).arg(accountId);
        return;
    }
    if (LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load())
        callback->onRspUserLogin(spi.ctpObject, spi.loginSessionId.load(), spi.loginFrontId.load(),
                                 spi.maxOrderRef.load(), std::move(info), errorId);
    spi.ctpObject->loginResult = result;
    spi.ctpObject->releaseLoginPermit();
}

template <class Traits>
void LOCCTPSpiLoginThread<Traits>::chainFailure(int code, int errorId, const QString &refusal)
{
    if (spi.ctpObject->apiCreated.load())
        spi.ctpObject->stopRequested = true;
    spi.clearSPI();
    spi.ctpObject->state = Adapter::StateFailed;
    notifyLoginResult(code, errorId, refusal);
}
