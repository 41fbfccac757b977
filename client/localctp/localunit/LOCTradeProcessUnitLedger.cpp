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
    const AccountLedger::LoginFills news = ledger->takeLogin(info.tradingDay, info.trades);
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
    const QString day = QString::number(ledger->day());
    LOG(INFO) << QString("账户%1登录的交易日为新的交易日:%2").arg(tradeID, day);
    if (signalsAllowed())
        emit manager->signalLOCTraderTradingDayChanged(tradeID, day);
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
    const int day = AccountLedger::dayNumber(tradingDay);
    if (day > dayToldByAdapter.load())
        dayToldByAdapter = day;
    // Behind the returns before it and ahead of those after it, which are of
    // the new day.
    pushCommand(command, false);
}

void LOCTradeProcessUnit::pushAnswer(LOCTradeCommandBase *command)
{
    // Answers go to the front, but one of a new day the adapter met first
    // in it (funds, positions) would be taken into yesterday's books, and
    // the day's change would then roll what it brought: it waits behind the
    // change, and behind the returns of the day before.
    pushCommand(command, dayToldByAdapter.load() <= ledger->day());
}

bool LOCTradeProcessUnit::processOnTradingDay(LOCTradeCommandBase *command)
{
    const QString day = static_cast<LOCTradeCommandOnTradingDay *>(command)->tradingDay;
    if (unitState != UnitState_Running || !ledger->rollTo(day))
        return true;
    // As a login of the new day would list the books: none of yesterday's
    // orders and fills, yesterday's lots and today's all yesterday's.
    QStringList instruments;
    {
        std::lock_guard<std::mutex> lock(booksMutex);
        for (LOCInvestorPositionModel &position : positions) {
            AccountLedger::rollPosition(position);
            instruments.append(position.instrumentId);
        }
        orders.clear();
        trades.clear();
        tradingAccount.tradingDay = day;
        rebuildBookIndexes();
    }
    positionsDirty = true;
    QString accountName;
    {
        std::lock_guard<std::mutex> lock(loginDataMutex);
        accountName = accountModel.accountName;
    }
    const QString text = QString("账号%1进入新的交易日%2：昨日的报单和成交移出当日列表，今仓转为昨仓").arg(accountName, day);
    LogManager::instance()->addLog(LogLevelWarning, text);
    LOG(WARNING) << text;
    if (signalsAllowed())
        emit manager->signalLOCTraderTradingDayChanged(tradeID, day);
    // The broker's figures of the new day: funds, and each position's margin
    // and its own split of the lots.
    noteMoneyMoved();
    instruments.removeDuplicates();
    for (const QString &instrumentId : instruments)
        queryPositionOf(instrumentId);
    return true;
}
