// What LOCTradeProcessUnit tells of the account's ledger (AccountLedger):
// the fills a login's list brings that no unit told before, and a later
// trading day, whether a login brings it or a return while the account
// stays logged in.
#include "localctp/localunit/LOCTradeProcessUnit.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandOnTradingDay.h"
#include "model/UnsharedCopy.h"
#include "util/LogManager.h"

#include <easylogging++.h>

void LOCTradeProcessUnit::takeLoginIntoLedger(const LOCLoginAccountInfo &info)
{
    const AccountLedger::LoginFills news = book.accountLedger().takeLogin(info.tradingDay, info.trades);
    loginDayChanged = news.dayChanged;
    // Texts of their own: the login's lists came from the adapter's thread.
    knownLoginFills = UnsharedCopy::of(news.known);
    freshLoginFills = UnsharedCopy::of(news.fresh);
    if (!news.fresh.isEmpty())
        LOG(INFO) << QString("登录的成交列表中有%1笔未曾通知的成交").arg(news.fresh.size());
}

void LOCTradeProcessUnit::tellLoginDay()
{
    if (!loginDayChanged)
        return;
    loginDayChanged = false;
    const QString day = QString::number(book.accountLedger().day());
    LOG(INFO) << QString("账户%1登录的交易日为新的交易日:%2").arg(tradeID, day);
    // Nothing of the book with it: the login's lists follow in the login's
    // own signals, which the trader data adds to an empty record.
    if (signalsAllowed())
        emit manager->signalLOCTraderTradingDayChanged(tradeID, day, LOCNewDayBook());
}

QList<LOCTradeModel> LOCTradeProcessUnit::takeKnownLoginFills()
{
    QList<LOCTradeModel> known;
    known.swap(knownLoginFills);
    return known;
}

void LOCTradeProcessUnit::tellFreshLoginFills()
{
    QList<LOCTradeModel> fresh;
    fresh.swap(freshLoginFills);
    if (fresh.isEmpty())
        return;
    // In the list's order, the order they were made in: the trader data
    // puts each in front of those before it.
    if (signalsAllowed()) {
        for (const LOCTradeModel &fill : fresh)
            emit manager->signalLOCTraderTrade(tradeID, fill);
    }
    noteMoneyMoved();
}

void LOCTradeProcessUnit::onTradingDayChanged(LOCCTPObjectBase *, QString tradingDay)
{
    auto *command = new LOCTradeCommandOnTradingDay;
    command->tradingDay = tradingDay;
    dayKeeper.adapterDay(AccountLedger::dayNumber(tradingDay));
    // Behind the returns before it and ahead of those after it, which are of
    // the new day.
    pushCommand(command, false);
}

void LOCTradeProcessUnit::marketDayMoved(const QString &tradingDay)
{
    if (unitState != UnitState_Running)
        return;
    auto *command = new LOCTradeCommandOnTradingDay;
    command->tradingDay = tradingDay;
    command->prompted = true;
    pushCommand(command, false);
}

void LOCTradeProcessUnit::pushAnswer(LOCTradeCommandBase *command)
{
    // Answers go to the front, but one of a new day the adapter met first
    // in it (funds, positions) would be taken into yesterday's books, and
    // the day's change would then roll what it brought: it waits behind the
    // change, and behind the returns of the day before.
    pushCommand(command, !dayKeeper.answerWaitsBehindDay());
}

bool LOCTradeProcessUnit::processOnTradingDay(LOCTradeCommandBase *command)
{
    const auto *told = static_cast<LOCTradeCommandOnTradingDay *>(command);
    if (unitState != UnitState_Running)
        return true;
    if (told->prompted) {
        // The market's day is no fact of the broker's (it runs ahead in a
        // night session): the funds answer brings the broker's.
        if (dayKeeper.marketDay(AccountLedger::dayNumber(told->tradingDay), LOCQuerySchedule::nowUs())) {
            LOG(INFO) << QString("行情的交易日%1晚于账户%2的交易日%3，查询资金以确认柜台的交易日")
                             .arg(told->tradingDay, tradeID)
                             .arg(dayKeeper.day());
            noteMoneyMoved();
        }
        return true;
    }
    QStringList instruments;
    LOCNewDayBook rolled;
    if (dayKeeper.roll(told->tradingDay, &instruments, &rolled))
        dayChanged(told->tradingDay, instruments, rolled);
    return true;
}
