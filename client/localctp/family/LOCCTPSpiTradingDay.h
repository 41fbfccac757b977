#pragma once

// The trading day of LOCCTPSpi's books: the day a login's lists are of, and
// a later day met while the account stays logged in. Every record a broker
// of the domestic kinds sends carries its trading day. The first of a later
// day, whatever brings it (an order or trade return, the funds answer or a
// position answer), rolls the kept lists as a login of that day would list
// them before it is taken, and tells the trading unit, which owns the
// account's books and the one notice of the change. The overseas kind rolls
// with a login only (Traits::rollsTradingDay).

#include "localctp/family/LOCCTPSpi.h"

template <class Traits>
bool LOCCTPSpi<Traits>::takeBrokerDay(const QString &dayText)
{
    if constexpr (!Traits::rollsTradingDay)
        return true;
    const int day = AccountLedger::dayNumber(dayText);
    const int held = bookDay.load();
    if (day == 0 || held == 0 || day == held)
        return true;
    const QString accountId = account();
    if (day < held) {
        LOG(INFO) << QString("收到交易日%1的回报，早于账户%2当前的交易日%3，不做处理").arg(day).arg(accountId).arg(held);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(dataMutex);
        rollBooks(day);
    }
    LOG(INFO) << QString("账户%1在连接中进入新的交易日%2").arg(accountId).arg(day);
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onTradingDayChanged(ctpObject, QString::number(day));
    return true;
}

template <class Traits>
void LOCCTPSpi<Traits>::rollBooks(int day)
{
    rollPositions();
    clearDayLists();
    // Exchanges number their orders afresh each day too.
    dicSysidSfrId.clear();
    dicOrderRefSfrId.clear();
    dicOrderRefTrades.clear();
    tradingAccount.tradingDay = QString::number(day);
    bookDay = day;
}

template <class Traits>
void LOCCTPSpi<Traits>::rollPositions()
{
    for (LOCInvestorPositionModel &position : positions)
        AccountLedger::rollPosition(position);
    listedPositionVolumes.clear();
}

template <class Traits>
void LOCCTPSpi<Traits>::clearOrderList()
{
    orders.clear();
    orderIndex.clear();
    refusedByAnswer.clear();
    unpricedOrders.clear();
    listedTraded.clear();
    listedOrderKeys.clear();
}

template <class Traits>
void LOCCTPSpi<Traits>::clearDayLists()
{
    clearOrderList();
    trades.clear();
    fillBooks.clear();
    listedPositionVolumes.clear();
}

// The latest trading day the records carry; 0 for none.
template <class Traits>
template <class Record>
int LOCCTPSpi<Traits>::dayOfRecords(const std::vector<Record> &records)
{
    int day = 0;
    for (const Record &record : records)
        day = std::max(day, AccountLedger::dayNumber(idText(record.TradingDay)));
    return day;
}

// A login's lists are answered one after another (funds, positions, orders,
// fills), and the broker's day may change between two of them: the lists
// answered after it are of the new day. The login is of the latest day any
// of its answers carried. A list answered on the day before is taken as a
// login of the new day would list it: its lots yesterday's, its orders gone,
// and what it counted of the fills no longer counted; the returns kept
// meanwhile bring what the new day did since. The fills, answered last, are
// of the login's day. The caller holds returnsMutex. The overseas kind's
// login is of its funds' day.
template <class Traits>
int LOCCTPSpi<Traits>::settleLoginDay()
{
    std::lock_guard<std::mutex> lock(dataMutex);
    if constexpr (!Traits::rollsTradingDay) {
        return AccountLedger::dayNumber(tradingAccount.tradingDay);
    } else {
        const int day = std::max({bookDay.load(), loginDays.funds, loginDays.positions, loginDays.orders,
                                  loginDays.trades});
        int rolled = NoLists;
        if (loginDays.positions > 0 && loginDays.positions < day) {
            rollPositions();
            rolled |= PositionsList;
        }
        if (loginDays.orders > 0 && loginDays.orders < day) {
            clearOrderList();
            rolled |= OrdersList;
        }
        for (auto it = fillBooks.begin(); it != fillBooks.end(); ++it)
            it.value() &= ~rolled;
        // The funds answered on the day before are the login's, of its day.
        if (loginDays.funds > 0 && loginDays.funds < day)
            tradingAccount.tradingDay = QString::number(day);
        if (rolled != NoLists || day > bookDay.load()) {
            const QString accountId = account();
            LOG(INFO) << QString("账户%1登录中进入新的交易日%2，先前应答的列表按新交易日处理").arg(accountId).arg(day);
        }
        bookDay = day;
        return day;
    }
}
