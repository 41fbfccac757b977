#pragma once

// The trading day of LOCCTPSpi's book: the day a login's lists are of, and
// a later day met while the account stays logged in. Every record a broker
// of the domestic kinds sends carries its trading day. The first of a later
// day, whatever brings it (an order or trade return, the funds answer or a
// position answer), rolls the book (LOCReturnsBook::roll) before it is
// taken, and tells the trading unit, which owns the account's books and the
// one notice of the change. The overseas kind rolls with a login only
// (Traits::rollsTradingDay).

#include "localctp/family/LOCCTPSpi.h"

template <class Traits>
bool LOCCTPSpi<Traits>::takeBrokerDay(const QString &dayText)
{
    if constexpr (!Traits::rollsTradingDay)
        return true;
    const int day = AccountLedger::dayNumber(dayText);
    const int held = book.day();
    if (day == 0 || held == 0 || day == held)
        return true;
    const QString accountId = account();
    if (day < held) {
        LOG(INFO) << QString("收到交易日%1的回报，早于账户%2当前的交易日%3，不做处理").arg(day).arg(accountId).arg(held);
        return false;
    }
    book.roll(day);
    // Exchanges number their orders afresh each day too.
    dicSysidSfrId.clear();
    dicOrderRefSfrId.clear();
    dicOrderRefTrades.clear();
    LOG(INFO) << QString("账户%1在连接中进入新的交易日%2").arg(accountId).arg(day);
    if (LOCTraderCallbackBase *callback = ctpObject->traderCallback.load())
        callback->onTradingDayChanged(ctpObject, QString::number(day));
    return true;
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

// The login's lists made those of its day (LOCReturnsBook::settleLoginDay).
// The caller holds returnsMutex.
template <class Traits>
int LOCCTPSpi<Traits>::settleLoginDay()
{
    bool announced = false;
    const int day = book.settleLoginDay(announced);
    if (announced) {
        const QString accountId = account();
        LOG(INFO) << QString("账户%1登录中进入新的交易日%2，先前应答的列表按新交易日处理").arg(accountId).arg(day);
    }
    return day;
}
