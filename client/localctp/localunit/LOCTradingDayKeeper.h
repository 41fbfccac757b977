#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

class LOCAccountBook;
class LOCDayChangeListener;
class LOCNewDayBook;
class LOCTradeCommandBase;
class LOCUnitLedger;

// The trading day of a unit's account, and every door by which a new one
// comes: a return or an answer of a later day the adapter met (it rolls the
// book, LOCAccountBook::rollTo, and tells the day before the record), a
// login of a later day (the login intake tells it, loginDay), and two
// prompts to ask the broker, whose funds answer brings its day: the market-data side's trading
// day moving on (no fact of the broker's: it runs ahead in a night
// session), after which the funds are asked at a growing pause (kFirstAskMs
// doubling to kMaxAskMs) until the broker's day reaches it; and the unit's
// own watch, which asks the funds once no funds answer has told the
// broker's day for kWatchMs, so a change of the broker's day
// reaches an account with nothing working even when the market-data side
// says nothing. Both prompts ask only brokers whose records roll the books
// (LOCAccountBook::rollsTradingDay); one ask serves both. The book rolls
// once per day; the keeper hands what the roll left (nothing at a login)
// to the unit's one "day changed" event (LOCDayChangeListener), once per
// day whichever door brought it, in the unit's running state or not,
// as the unit's commands tell the change (dispatch): a roll whose command the
// unit never reached (it stopped first) is told as it stops
// (tellUntoldDay).
//
// Bounds: the market's prompt reaches the broker at the next spacing of the
// query schedule; without it the watch asks at most kWatchMs after the
// broker last told its day, its answer one or two spacings later.
//
// Threads: the adapter's door (adapterDay) on the broker API's threads
// writes an atomic, and so does setWatchMs (any thread). The rest runs on
// whoever holds the unit's turn (the market-data side's day, told on the
// GUI thread, reaches the keeper through the unit's queue), or on the GUI
// thread once the unit's thread has ended (tellUntoldDay): the prompts'
// times are plain integers no other thread touches.
class LOCTradingDayKeeper
{
public:
    static constexpr int kFirstAskMs = 1000;
    static constexpr int kMaxAskMs = 60000;
    static constexpr int kWatchMs = 50000;

    LOCTradingDayKeeper(LOCAccountBook &book, const LOCUnitLedger &ledger, LOCDayChangeListener &listener);

    // Applies the command when it tells a change of the day
    // (LOCTradeCommandOnTradingDay), and frees it: the adapter's roll is
    // told whatever the unit's state (the book rolled and the account's
    // ledger with it, and no later login of the day tells it again); the
    // market-data side's day prompts the broker to be asked. False leaves
    // the command to the caller.
    bool dispatch(LOCTradeCommandBase *command);
    // Tells the latest new day the book rolled to that the unit's commands
    // never told (its cycle ended first); the prompts end.
    void tellUntoldDay();
    // A login of a later trading day (yyyyMMdd as a number) than the
    // account's ledger held: told as every door tells a day, once, with
    // nothing of the book (the login's lists are the new day's already and
    // follow in the login's own signals).
    void loginDay(int day);

    // The adapter met a record of that day (yyyyMMdd as a number) and will
    // tell the change before it.
    void adapterDay(int day);
    // An answer must wait behind a change of the day the adapter told
    // before it, whose day it is of, instead of jumping ahead of it: the
    // unit has not told that day yet.
    bool answerWaitsBehindDay() const;
    // The ledger's day, the account's.
    int day() const;

    // The unit starts to run: the market-data side's latest day (0: none
    // yet), which may have moved before; the watch starts. True when the
    // account's day is behind the market's (the funds are asked at the
    // growing pause).
    bool startRunning(int marketDay, qint64 nowUs);
    // The market-data side's trading day: true when the broker is to be
    // asked now (it is later than the account's, and no earlier prompt
    // asks already).
    bool marketDay(int day, qint64 nowUs);
    // A funds answer told the broker's day: the watch starts again.
    void brokerHeard(qint64 nowUs);
    // Whether the broker is to be asked now, for the market's day (the
    // next ask then waits twice as long, at most kMaxAskMs) or by the
    // watch.
    bool askDue(qint64 nowUs);
    // When askDue may be true next; -1 for never.
    qint64 nextAskUs() const;
    // How long every unit's watch waits for a word of the broker's day,
    // from its next start on (tests shorten or lengthen it; reset:
    // kWatchMs).
    static void setWatchMs(int ms) { watchMs = ms; }
    static void resetWatchMs() { watchMs = kWatchMs; }

    // What the book's roll to the day (yyyyMMdd) left, once: instruments
    // those held, rolled the lists right after the roll
    // (LOCAccountBook::takeRolled). False when no roll to that day waits.
    bool takeRoll(const QString &tradingDay, QStringList *instruments, LOCNewDayBook *rolled);
    // The latest roll the unit's commands did not take (it stopped before
    // them), taken like takeRoll; the prompts end.
    bool takeUntoldRoll(QString *tradingDay, LOCNewDayBook *rolled);

private:
    // The account's day is behind the market's, and its broker's records
    // roll the book.
    bool asking() const;
    bool watching() const;

    LOCAccountBook &book;
    const LOCUnitLedger &ledger;
    LOCDayChangeListener &listener;
    // The latest day the adapter told of, and the latest whose change the
    // unit took (takeRoll).
    std::atomic<int> toldByAdapter{0};
    std::atomic<int> taken{0};
    static std::atomic<int> watchMs;
    // The market-data side's latest day, when the broker is asked for it
    // next, and when the watch asks (-1: not asking). Plain: the turn
    // holder's only.
    int market = 0;
    qint64 askUs = -1;
    int askPauseMs = kFirstAskMs;
    qint64 watchUs = -1;
};
