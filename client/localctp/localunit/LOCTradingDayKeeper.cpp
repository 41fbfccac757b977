#include "localctp/localunit/LOCTradingDayKeeper.h"

#include "localctp/localunit/LOCAccountBook.h"

#include <algorithm>

std::atomic<int> LOCTradingDayKeeper::watchMs{LOCTradingDayKeeper::kWatchMs};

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
    return market > day() && day() > 0 && book.rollsTradingDay();
}

bool LOCTradingDayKeeper::watching() const
{
    return watchUs >= 0;
}

bool LOCTradingDayKeeper::startRunning(int marketDay, qint64 nowUs)
{
    // A broker whose records never roll the book moves its day with a
    // login only: asking it tells nothing.
    if (book.rollsTradingDay())
        watchUs = nowUs + qint64(watchMs.load()) * 1000;
    return this->marketDay(marketDay, nowUs);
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

void LOCTradingDayKeeper::brokerHeard(qint64 nowUs)
{
    if (watching())
        watchUs = nowUs + qint64(watchMs.load()) * 1000;
}

bool LOCTradingDayKeeper::askDue(qint64 nowUs)
{
    if (askUs >= 0 && !asking())
        askUs = -1;
    const bool prompted = askUs >= 0 && nowUs >= askUs;
    const bool watched = watching() && nowUs >= watchUs;
    if (!prompted && !watched)
        return false;
    // One ask serves both: each waits its whole pause from it.
    if (prompted)
        askPauseMs = std::min(askPauseMs * 2, kMaxAskMs);
    if (askUs >= 0)
        askUs = nowUs + qint64(askPauseMs) * 1000;
    if (watching())
        watchUs = nowUs + qint64(watchMs.load()) * 1000;
    return true;
}

qint64 LOCTradingDayKeeper::nextAskUs() const
{
    if (askUs < 0)
        return watchUs;
    return watchUs < 0 ? askUs : std::min(askUs, watchUs);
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

bool LOCTradingDayKeeper::takeUntoldRoll(QString *tradingDay, LOCNewDayBook *rolled)
{
    askUs = -1;
    watchUs = -1;
    // Rolls before a day taken already are left behind with the book.
    const int latest = book.latestRollDay();
    if (latest == 0 || latest <= taken.load())
        return false;
    *tradingDay = QString::number(latest);
    return takeRoll(*tradingDay, nullptr, rolled);
}
