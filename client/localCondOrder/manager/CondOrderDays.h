#pragma once

#include <QString>

// Which trading day each rule of a conditional order reads. An order is one
// account's: it belongs to the trading day that account's broker gave (the
// ledger's, LOCTradeProcessManager::tradingDayOf), and a day order ("当日")
// ends when that day does. Until the account's first login of the run its
// day is not known, and the market server's stands in. An instrument's expiry
// follows the exchange's calendar: the market server's day judges it.
// Plain functions; any thread.
class CondOrderDays
{
public:
    // The day an account's orders are judged by: the broker's, the market
    // server's while the broker's is not known (0).
    static int accountDay(int brokerDay, int marketDay) { return brokerDay > 0 ? brokerDay : marketDay; }
    // The day an order made now belongs to: its account's when known, else
    // the one its producer gave it (the market server's).
    static int stamp(int brokerDay, int producerDay) { return brokerDay > 0 ? brokerDay : producerDay; }
    // A day order (validType 0) of a day before day; nothing is before a day
    // not known (0).
    static bool dayOrderOver(int validType, int orderDay, int day)
    {
        return validType == 0 && day > 0 && orderDay < day;
    }
    // An instrument whose last trading date (yyyyMMdd, empty when none) lies
    // before the market's day; nothing lies before a day not known (0).
    static bool instrumentExpired(const QString &expireDate, int marketDay)
    {
        const int expire = expireDate.toInt();
        return expire > 0 && expire < marketDay;
    }
};
