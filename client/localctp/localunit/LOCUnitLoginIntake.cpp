#include "localctp/localunit/LOCUnitLoginIntake.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "localctp/localunit/LOCUnitKinds.h"
#include "model/UnsharedCopy.h"
#include "util/LogManager.h"

#include <easylogging++.h>

LOCUnitLoginIntake::LOCUnitLoginIntake(LOCTradeProcessUnit &unit)
    : unit(unit)
{
}

void LOCUnitLoginIntake::take(int sessionId, int frontId, int maxOrderRef, LOCLoginAccountInfo info, int errorId)
{
    unit.loginResult = info.result;
    const QString accountName = unit.accountName();
    if (info.result == 1) {
        unit.sessionId = sessionId;
        unit.frontId = frontId;
        unit.orderKeyPrefix = QString("%1|%2|").arg(sessionId).arg(frontId);
        unit.maxOrderRef = maxOrderRef;
        // The lists are the book's already (the adapter built them there);
        // they are told as the login handed them over.
        takeLoginIntoLedger(info);
        loginPositions = std::move(info.positions);
        loginOrders = std::move(info.orders);
        unit.settlementContent = std::move(info.settlementContent);
        unit.settlementInfoConfirm = std::move(info.settlementInfoConfirm);
        unit.investors = std::move(info.investors);
        unit.valuation.takeLoginTerms(std::move(info.exchangeRates), info.brokerTradingParams);
        // Before the running state, which others watch: from then on the
        // manager queues orders, and an order must not slip past an
        // unconfirmed statement.
        unit.settlementConfirmRequired =
            LOCUnitKinds::settlementConfirmRequiredFor(unit.ctpObjectType, unit.settlementInfoConfirm,
                                                       unit.settlementContent, unit.book.accountLedger().day());
        unit.threadPhase = LOCTradeProcessUnit::ThreadPhase_LoggedIn;
        unit.unitState = LOCTradeProcessUnit::UnitState_Running;
        if (unit.signalsAllowed())
            emit unit.manager->signalLOCLoginErrorId(unit.tradeID, 0);
        const QString text = QString(unit.reconnecting ? "账号%1重连登录成功" : "账号%1连接登录成功").arg(accountName);
        LogManager::instance()->addLog(LogLevelWarning, text);
        LOG(INFO) << text;
        unit.reconnecting = true;
        return;
    }
    const QString text = QString(unit.reconnecting ? "账号%1重连登录失败" : "账号%1连接登录失败").arg(accountName);
    LogManager::instance()->addLog(LogLevelError, text);
    LOG(ERROR) << text;
    unit.unitState = LOCTradeProcessUnit::UnitState_Disconnected;
    unit.manager->notifyLoginErrorId(unit.tradeID, errorId);
    // Before the disconnected state that follows: the account's row reads
    // the broker's words, not only the state.
    if (!info.refusal.isEmpty() && unit.signalsAllowed())
        emit unit.manager->signalLOCTraderLoginRefused(unit.tradeID, info.refusal);
}

void LOCUnitLoginIntake::tellLogin()
{
    tellLoginDay();
    if (unit.signalsAllowed()) {
        LOCTradeProcessManager *const manager = unit.manager;
        const QString &tradeID = unit.tradeID;
        emit manager->signalLOCTraderLogined(tradeID, unit.sessionId, unit.frontId, unit.maxOrderRef);
        manager->notifyTraderAccountChanged(tradeID, unit.tradingAccountCopy(), true);
        emit manager->signalLOCTraderPositionInit(tradeID, loginPositions);
        emit manager->signalLOCTraderExchangeRateInit(tradeID, unit.valuation.exchangeRatesCopy());
        emit manager->signalLOCTraderOrderInit(tradeID, loginOrders);
        emit manager->signalLOCTraderTradeInit(tradeID, takeKnownLoginFills());
        emit manager->signalLOCTraderSettlementInit(tradeID, unit.settlementContent);
        manager->notifySettlementInfoConfirmInit(tradeID, unit.settlementInfoConfirm, unit.settlementConfirmRequired);
        emit manager->signalLOCTraderInvestorsInit(tradeID, unit.investors);
    }
    loginPositions.clear();
    loginOrders.clear();
    // After the lists and the statement's state: an engine answering one
    // knows by then whether the account may order.
    tellFreshLoginFills();
}

void LOCUnitLoginIntake::takeLoginIntoLedger(const LOCLoginAccountInfo &info)
{
    const AccountLedger::LoginFills news = unit.book.accountLedger().takeLogin(info.tradingDay, info.trades);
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
    const QString day = QString::number(unit.book.accountLedger().day());
    LOG(INFO) << QString("账户%1登录的交易日为新的交易日:%2").arg(unit.tradeID, day);
    // Nothing of the book with it: the login's lists follow in the login's
    // own signals, which the trader data adds to an empty record.
    if (unit.signalsAllowed())
        emit unit.manager->signalLOCTraderTradingDayChanged(unit.tradeID, day, LOCNewDayBook());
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
    if (unit.signalsAllowed()) {
        for (const LOCTradeModel &fill : fresh)
            emit unit.manager->signalLOCTraderTrade(unit.tradeID, fill);
    }
    unit.followUps.noteMoneyMoved();
}
