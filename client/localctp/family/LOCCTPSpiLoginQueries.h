#pragma once

// The login thread of LOCCTPSpi: the login's queries, asked one at a time
// at the unit's query schedule (investor, broker parameters, statement, its
// confirmation, then instruments, funds, positions, orders and trades), which
// alone spaces them, each
// asked again like any query while the API refuses it for its front's
// limits, the broker answers it with an error (ErrorID 90, "not ready") or
// its answer does not come, a bounded number of times; and the ways the
// attempt ends from here.

#include "localctp/family/LOCCTPSpi.h"

template <class Traits>
void LOCCTPSpi<Traits>::runLogin()
{
    // The investor and the broker's parameters are the account's data; the
    // statement and its confirmation the settlement's: a login that fails at
    // one of them says which.
    if (!chainStep("ReqQryInvestor", [this] { return ctpObject->Adapter::reqQryInvestor(); },
                   LOCLoginAccountInfo::AccountDataFailed)
        || !chainQuietWait()
        || !chainStep("ReqQryBrokerTradingParams", [this] { return ctpObject->Adapter::reqQryBrokerTradingParams(); },
                      LOCLoginAccountInfo::AccountDataFailed))
        return;
    // A vendor that answers a confirmation during the login asks the
    // statement again from there.
    do {
        if (!chainStep("ReqQrySettlementInfo", [this] { return ctpObject->Adapter::reqQrySettlementInfo(); },
                       LOCLoginAccountInfo::SettlementFailed)
            || !chainQuietWait()
            || !chainStep("ReqQrySettlementInfoConfirm",
                          [this] { return ctpObject->Adapter::reqQrySettlementInfoConfirm(QString()); },
                          LOCLoginAccountInfo::SettlementFailed))
            return;
    } while (statementAgain.exchange(false));
    const QString accountId = account();
    LOG(INFO) << QString("启动账户的登录后数据查询:%1").arg(accountId);
    afterProcessSettlementInfo();
}

// The post-login queries, after a quiet moment without order or trade
// returns; the schedule spaces them.
template <class Traits>
void LOCCTPSpi<Traits>::afterProcessSettlementInfo()
{
    if (stopTest())
        return;
    quietWait(loginQuietMs());
    if (stopTest())
        return;
    const char *const fundsFailure = "由于初始化时查询账户出现了错误，退出登录处理";
    if constexpr (Traits::queriesInstruments) {
        exchangeRates.clear();
        if (!listStep("ReqQryInstrument", [this] { return ctpObject->Adapter::reqQryInstrument(QString()); }, 6,
                      fundsFailure)
            || stopTest())
            return;
    }
    book.clearFunds();
    if (!listStep("ReqQryTradingAccount", [this] { return ctpObject->Adapter::reqQryTradingAccount(QString()); }, 6,
                  fundsFailure))
        return;
    const bool fundsKnown = book.fundsKnown();
    // Answered in other currencies only: asking again at once brings no
    // more. The login goes on without them; the running unit asks again,
    // at a growing pause, and shows the funds as not current meanwhile.
    if (!fundsKnown) {
        const QString accountId = account();
        LOG(INFO) << QString("登录的资金查询应答中没有账户%1当日的资金，登录继续").arg(accountId);
    }
    if (stopTest()
        || !listStep("ReqQryInvestorPosition", [this] { return ctpObject->Adapter::reqQryInvestorPosition(QString()); },
                     7, "由于初始化时查询持仓出现了错误，退出登录处理")
        || stopTest()
        || !listStep("ReqQryOrder", [this] { return ctpObject->Adapter::reqQryOrder(QString()); }, 8,
                     "由于初始化时查询挂单出现了错误，退出登录处理")
        || stopTest(Traits::stopLineBeforeTrades && Traits::postLoginEndLines)
        || !listStep("ReqQryTrade", [this] { return ctpObject->Adapter::reqQryTrade(QString()); }, 9,
                     "由于初始化时查询成交出现了错误，退出登录处理")
        || stopTest())
        return;
    if constexpr (Traits::postLoginEndLines) {
        const QString accountId = account();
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
typename LOCCTPSpi<Traits>::LoginQueryEnd LOCCTPSpi<Traits>::askDuringLogin(const char *name, Request request)
{
    LOCQuerySchedule &schedule = *ctpObject->querySchedule();
    const auto stopped = [this] { return ctpObject->stopRequested.load() || chainFailed.load(); };
    for (int attempt = 1; attempt <= kLoginQueryTries; ++attempt) {
        if (!schedule.awaitTurn(stopped))
            return LoginQueryStopped;
        const LOCRequestOutcome outcome = request();
        const qint64 now = LOCQuerySchedule::nowUs();
        const QString accountId = account();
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
    const QString accountId = account();
    LOG(ERROR) << QString("登录查询%1%2次未能完成，退出登录处理:%3").arg(name).arg(kLoginQueryTries).arg(accountId);
    return LoginQueryFailed;
}

// A query of the chain; false once the attempt has ended (failed with the
// code).
template <class Traits>
template <class Request>
bool LOCCTPSpi<Traits>::chainStep(const char *name, Request request, int code)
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
        chainFailure(chainFailed.load() ? LOCLoginAccountInfo::SettlementFailed : code, -1);
        return false;
    }
    return false;
}

// A query of the post-login part; false once the attempt has ended with
// the code (or as stopped).
template <class Traits>
template <class Request>
bool LOCCTPSpi<Traits>::listStep(const char *name, Request request, int code, const char *failure)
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
// answer that fails a running login (chainFailed) ends it with code 5.
template <class Traits>
void LOCCTPSpi<Traits>::failureEnding(int code, const char *text)
{
    if (chainFailed.load())
        code = LOCLoginAccountInfo::SettlementFailed;
    else if (text)
        LOG(ERROR) << QString(text);
    clearSPI();
    ctpObject->state = Adapter::StateFailed;
    notifyLoginResult(code, -1);
}

template <class Traits>
void LOCCTPSpi<Traits>::stopEnding(bool logged)
{
    if (chainFailed.load())
        return failureEnding(LOCLoginAccountInfo::SettlementFailed, nullptr);
    if (logged) {
        const QString accountId = account();
        LOG(INFO) << QString("提早结束账户的登录后数据查询:%1").arg(accountId);
    }
    clearSPI();
    ctpObject->state = Adapter::StateDisconnected;
    notifyLoginResult(10, -1);
}

template <class Traits>
bool LOCCTPSpi<Traits>::stopTest(bool logged)
{
    if (!ctpObject->stopRequested.load() && !chainFailed.load())
        return false;
    stopEnding(logged);
    return true;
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

// The wait some vendors make before the broker parameters and before the
// confirmation query. False, with the attempt ended as stopped, when the
// adapter was told to stop meanwhile.
template <class Traits>
bool LOCCTPSpi<Traits>::chainQuietWait()
{
    if constexpr (Traits::chainQuietMs > 0) {
        quietWait(LOCCTPLoginPacing::quietMsOf(Traits::chainQuietMs));
        if (ctpObject->stopRequested.load()) {
            stopEnding(false);
            return false;
        }
    }
    return true;
}
