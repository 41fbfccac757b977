#include "localctp/localunit/LOCUnitLoginIntake.h"

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTradingDayKeeper.h"
#include "localctp/localunit/LOCUnitAnnouncer.h"
#include "localctp/localunit/LOCUnitFollowUps.h"
#include "localctp/localunit/LOCUnitLedger.h"
#include "localctp/localunit/LOCUnitLifecycle.h"
#include "localctp/localunit/LOCUnitLoginTexts.h"
#include "localctp/localunit/LOCUnitSession.h"
#include "localctp/localunit/LOCUnitStatementKeeper.h"
#include "localctp/localunit/LOCValuationNews.h"
#include "model/UnsharedCopy.h"
#include "util/LogManagerData.h"

#include <easylogging++.h>

#include <utility>

LOCUnitLoginIntake::LOCUnitLoginIntake(const Parts &parts)
    : parts(parts)
{
}

void LOCUnitLoginIntake::take(int sessionId, int frontId, int maxOrderRef, LOCLoginAccountInfo info, int errorId)
{
    LOCUnitLifecycle &lifecycle = parts.lifecycle;
    lifecycle.setLoginResult(info.result);
    if (info.result == 1) {
        takeSuccess(sessionId, frontId, maxOrderRef, info);
        return;
    }
    const QString accountName = parts.texts.accountName();
    const QString text = QString(lifecycle.reconnecting() ? "账号%1重连登录失败" : "账号%1连接登录失败").arg(accountName);
    parts.userLog(LogLevelError, text);
    LOG(ERROR) << text;
    lifecycle.setUnitState(LOCUnitLifecycle::UnitState_Disconnected);
    parts.announcer.loginFailed(errorId);
    // Before the disconnected state that follows: the account's row reads
    // the broker's words, not only the state.
    if (!info.refusal.isEmpty())
        parts.announcer.loginRefused(info.refusal);
}

void LOCUnitLoginIntake::takeSuccess(int sessionId, int frontId, int maxOrderRef, LOCLoginAccountInfo &info)
{
    LOCUnitLifecycle &lifecycle = parts.lifecycle;
    const QString accountName = parts.texts.accountName();
    parts.session.take(sessionId, frontId, maxOrderRef);
    // The lists are the book's already (the adapter built them there);
    // they are told as the login handed them over.
    takeLoginIntoLedger(info);
    loginPositions = std::move(info.positions);
    loginOrders = std::move(info.orders);
    loginOrdersEnded = std::move(info.ordersEnded);
    loginOrdersResumed = std::move(info.ordersResumed);
    // Before the running state, which others watch: from then on the
    // manager queues orders, and an order must not slip past an
    // unconfirmed statement.
    parts.statement.takeLogin(std::move(info.settlementContent), std::move(info.settlementInfoConfirm),
                              std::move(info.investors), parts.ledger->day());
    parts.valuation.takeLoginTerms(std::move(info.exchangeRates), info.brokerTradingParams);
    lifecycle.setThreadPhase(LOCUnitLifecycle::ThreadPhase_LoggedIn);
    lifecycle.setUnitState(LOCUnitLifecycle::UnitState_Running);
    parts.announcer.loginErrorId(0);
    const QString text = QString(lifecycle.reconnecting() ? "账号%1重连登录成功" : "账号%1连接登录成功").arg(accountName);
    parts.userLog(LogLevelWarning, text);
    LOG(INFO) << text;
    lifecycle.setReconnecting(true);
}

void LOCUnitLoginIntake::tellLogin()
{
    tellLoginDay();
    const LOCUnitAnnouncer &announcer = parts.announcer;
    if (announcer.signalsAllowed()) {
        const LOCUnitSession &session = parts.session;
        const LOCUnitStatement &statement = parts.statement.statement();
        announcer.logined(session.sessionId(), session.frontId(), session.maxOrderRef());
        announcer.fundsChanged(parts.book.fundsCopy(), true);
        announcer.positionsInit(loginPositions);
        announcer.exchangeRatesInit(parts.valuation.exchangeRatesCopy());
        announcer.ordersInit(loginOrders);
        announcer.tradesInit(takeKnownLoginFills());
        announcer.statementInit(statement.content());
        announcer.confirmationState(statement.confirmation(), statement.settlementConfirmRequired());
        announcer.investorsInit(statement.investors());
    }
    loginPositions.clear();
    loginOrders.clear();
    // Said after the list that holds them: the log view names what the
    // order panel shows.
    parts.followUps.ordersEndedAtLogin(std::exchange(loginOrdersEnded, {}));
    parts.followUps.ordersResumed(std::exchange(loginOrdersResumed, {}));
    // After the lists and the statement's state: an engine answering one
    // knows by then whether the account may order.
    tellFreshLoginFills();
}

void LOCUnitLoginIntake::takeLoginIntoLedger(const LOCLoginAccountInfo &info)
{
    const AccountLedger::LoginFills news = parts.ledger->takeLogin(info.tradingDay, info.trades);
    loginDayChanged = news.dayChanged;
    // Texts of their own: the login's lists came from the adapter's thread.
    knownLoginFills = UnsharedCopy::of(news.known);
    freshLoginFills = UnsharedCopy::of(news.fresh);
    if (!news.fresh.isEmpty())
        LOG(INFO) << QString("登录的成交列表中有%1笔未曾通知的成交").arg(news.fresh.size());
}

void LOCUnitLoginIntake::tellLoginDay()
{
    if (!loginDayChanged)
        return;
    loginDayChanged = false;
    const int day = parts.ledger->day();
    LOG(INFO) << QString("账户%1登录的交易日为新的交易日:%2").arg(parts.texts.tradeID()).arg(day);
    // Nothing of the book with it: the login's lists follow in the login's
    // own signals, which the trader data adds to an empty record.
    parts.dayKeeper.loginDay(day);
}

QList<LOCTradeModel> LOCUnitLoginIntake::takeKnownLoginFills()
{
    QList<LOCTradeModel> known;
    known.swap(knownLoginFills);
    return known;
}

void LOCUnitLoginIntake::tellFreshLoginFills()
{
    QList<LOCTradeModel> fresh;
    fresh.swap(freshLoginFills);
    if (fresh.isEmpty())
        return;
    // In the list's order, the order they were made in: the trader data
    // puts each in front of those before it.
    for (const LOCTradeModel &fill : fresh)
        parts.announcer.fill(fill);
    parts.followUps.noteMoneyMoved();
}
