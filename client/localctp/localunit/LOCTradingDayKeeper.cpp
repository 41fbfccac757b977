#include "localctp/localunit/LOCTradingDayKeeper.h"

#include "localctp/localunit/LOCAccountBook.h"

#include <algorithm>

LOCTradingDayKeeper::LOCTradingDayKeeper(LOCAccountBook &book)
    : book(book)
{
}

void LOCTradingDayKeeper::adapterDay(int day)
{
    int held = toldByAdapter.load();
    while (day > held && !toldByAdapter.compare_exchange_weak(held, day)) {
    }
}

bool LOCTradingDayKeeper::answerWaitsBehindDay() const
{
    return toldByAdapter.load() > taken.load();
}

int LOCTradingDayKeeper::day() const
{
    return book.accountLedger().day();
}

bool LOCTradingDayKeeper::asking() const
{
    return market > day() && day() > 0;
}

bool LOCTradingDayKeeper::marketDay(int prompted, qint64 nowUs)
{
    if (prompted <= market)
        return false;
    market = prompted;
    if (!asking())
        return false;
    askPauseMs = kFirstAskMs;
    askUs = nowUs + qint64(askPauseMs) * 1000;
    return true;
}

bool LOCTradingDayKeeper::askDue(qint64 nowUs)
{
    if (askUs < 0)
        return false;
    if (!asking()) {
        askUs = -1;
        return false;
    }
    if (nowUs < askUs)
        return false;
    askPauseMs = std::min(askPauseMs * 2, kMaxAskMs);
    askUs = nowUs + qint64(askPauseMs) * 1000;
    return true;
}

qint64 LOCTradingDayKeeper::nextAskUs() const
{
    return askUs;
}

bool LOCTradingDayKeeper::takeRoll(const QString &tradingDay, QStringList *instruments, LOCNewDayBook *rolled)
{
    const int day = AccountLedger::dayNumber(tradingDay);
    if (day > taken.load())
        taken = day;
    if (!book.takeRolled(day, instruments, rolled))
        return false;
    if (!asking())
        askUs = -1;
    return true;
}

void LOCTradingDayKeeper::clear()
{
    askUs = -1;
    askPauseMs = kFirstAskMs;
}
