#include "localctp/localunit/LOCTradingDayKeeper.h"

#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCDayChangeListener.h"
#include "localctp/localunit/LOCQuerySchedule.h"
#include "localctp/localunit/LOCTradeCommandOnTradingDay.h"
#include "localctp/localunit/LOCUnitLedger.h"

#include <algorithm>
#include <memory>

std::atomic<int> LOCTradingDayKeeper::watchMs{LOCTradingDayKeeper::kWatchMs};

LOCTradingDayKeeper::LOCTradingDayKeeper(LOCAccountBook &book, const LOCUnitLedger &ledger,
                                         LOCDayChangeListener &listener)
    : book(book)
    , ledger(ledger)
    , listener(listener)
{
}

bool LOCTradingDayKeeper::dispatch(LOCTradeCommandBase *command)
{
    if (command->commandType != LOCTradeCommandType_OnTradingDay)
        return false;
    std::unique_ptr<LOCTradeCommandOnTradingDay> told(static_cast<LOCTradeCommandOnTradingDay *>(command));
    if (told->prompted) {
        // The market's day is no fact of the broker's (it runs ahead in a
        // night session): the funds answer brings the broker's.
        if (marketDay(AccountLedger::dayNumber(told->tradingDay), LOCQuerySchedule::nowUs()))
            listener.askBrokersDay(told->tradingDay);
        return true;
    }
    QStringList instruments;
    LOCNewDayBook rolled;
    if (takeRoll(told->tradingDay, &instruments, &rolled))
        listener.dayChanged(told->tradingDay, instruments, rolled);
    return true;
}

void LOCTradingDayKeeper::tellUntoldDay()
{
    // The adapter is released: no roll comes after this. One whose command
    // was freed with the queue, or came as the unit stopped running, moved
    // the account's ledger; no later login of that day tells it.
    QString tradingDay;
    LOCNewDayBook rolled;
    if (takeUntoldRoll(&tradingDay, &rolled))
        listener.dayChanged(tradingDay, QStringList(), rolled);
}

void LOCTradingDayKeeper::loginDay(int day)
{
    if (day <= taken.load())
        return;
    taken = day;
    if (!asking())
        askUs = -1;
    listener.dayChanged(QString::number(day), QStringList(), LOCNewDayBook());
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
    return ledger->day();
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
