#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

class LOCAccountBook;
class LOCNewDayBook;

// The trading day of a unit's account, and every door by which a new one
// comes: a return or an answer of a later day the adapter met (it rolls the
// book, LOCAccountBook::rollTo, and tells the day before the record), a
// login of a later day (the account's ledger), and the market-data side's
// trading day moving on, which is no fact of the broker's but a prompt to
// ask it: the funds are asked, and asked again at a growing pause
// (kFirstAskMs doubling to kMaxAskMs) until the broker's day reaches it, so
// an account without orders learns of the change too. The book rolls once
// per day; the keeper hands what the roll left to the unit's one "day
// changed" event (takeRoll).
//
// Threads: the adapter's doors (adapterDay) on the broker API's threads and
// marketDay on the GUI thread write atomics; the rest runs on whoever holds
// the unit's turn.
class LOCTradingDayKeeper
{
public:
    static constexpr int kFirstAskMs = 1000;
    static constexpr int kMaxAskMs = 60000;

    explicit LOCTradingDayKeeper(LOCAccountBook &book);

    // The adapter met a record of that day (yyyyMMdd as a number) and will
    // tell the change before it.
    void adapterDay(int day);
    // An answer must wait behind a change of the day the adapter told
    // before it, whose day it is of, instead of jumping ahead of it: the
    // unit has not told that day yet.
    bool answerWaitsBehindDay() const;
    // The ledger's day, the account's.
    int day() const;

    // The market-data side's trading day: true when the broker is to be
    // asked now (it is later than the account's, and no earlier prompt
    // asks already).
    bool marketDay(int day, qint64 nowUs);
    // Whether the broker is to be asked again now for the market's day;
    // the next ask waits twice as long (at most kMaxAskMs).
    bool askDue(qint64 nowUs);
    // When askDue may be true next; -1 for never.
    qint64 nextAskUs() const;

    // What the book's roll to the day (yyyyMMdd) left, once: instruments
    // those held, rolled the lists right after the roll
    // (LOCAccountBook::takeRolled). False when no roll to that day waits.
    bool takeRoll(const QString &tradingDay, QStringList *instruments, LOCNewDayBook *rolled);
    void clear();

private:
    bool asking() const;

    LOCAccountBook &book;
    // The latest day the adapter told of, and the latest whose change the
    // unit took (takeRoll).
    std::atomic<int> toldByAdapter{0};
    std::atomic<int> taken{0};
    // The market-data side's latest day, and when the broker is asked for it
    // next (turn holder only).
    int market = 0;
    qint64 askUs = -1;
    int askPauseMs = kFirstAskMs;
};
