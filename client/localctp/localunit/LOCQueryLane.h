#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <deque>

class LOCTradeCommandBase;

// The queries of one trading unit on their way to the broker, as a front of
// the CTP kind takes them: one at a time (the next goes once the last was
// answered, or given up as lost after the answer timeout) and a spacing
// apart. The funds query goes first (money moved: the trader's available
// funds and margin must follow it at once; a position's volumes follow its
// fills without a query), then what waits in the order it became due, but
// a query that has waited three spacings goes before anything, so a steady
// stream of orders starves no position. A query of the unit's own waits a
// moment after it became due (kSettleMs): the returns of one event (an
// order accepted and filled) come together, and one query then counts them
// all instead of the first taking the front's turn. The unit's own funds query and its
// position query of an instrument wait once each however often money or
// the position moves meanwhile, and wait again when the broker refused
// them, answered them with an error or never answered: they are what keeps
// the funds and positions equal to the broker's. Requests of the user
// interface wait as commands the lane owns until they are taken.
//
// Threads: used only by whoever holds the unit's turn (its own thread); no
// lock of its own. Times are steady-clock microseconds.
class LOCQueryLane
{
public:
    enum Kind { Funds, Position, Request };

    struct Entry
    {
        Kind kind = Funds;
        // The position query's instrument.
        QString instrumentId;
        // The user's request; the taker owns it.
        LOCTradeCommandBase *request = nullptr;
        // When it began to wait; -1 before it waits.
        qint64 sinceUs = -1;
    };

    // When a request spaced intervalMs after the one stamped at lastUs may
    // go: a millisecond later than the spacing, as the broker sees a request
    // when it reaches the socket, a little after the stamp. A spacing of 0
    // does not wait.
    static qint64 spacingDueUs(qint64 lastUs, int intervalMs);
    static constexpr int kSettleMs = 50;
    // The steady clock the lanes run on.
    static qint64 steadyNowUs();

    LOCQueryLane() = default;
    ~LOCQueryLane();
    LOCQueryLane(const LOCQueryLane &) = delete;
    LOCQueryLane &operator=(const LOCQueryLane &) = delete;

    void setSpacingMs(int ms) { spacingMs = ms; }
    void setAnswerTimeoutMs(int ms) { answerTimeoutMs = ms; }

    // False, changing nothing, when that query waits already.
    bool markFunds(qint64 nowUs);
    bool markPosition(const QString &instrumentId, qint64 nowUs);
    void addRequest(LOCTradeCommandBase *request, qint64 nowUs);
    bool waiting(Kind kind, const QString &instrumentId = QString()) const;

    // The spacing counts from now: the queries of the login went just before.
    void restartSpacing(qint64 nowUs);

    // The query that may go now, taken out; false while one is in flight,
    // the spacing runs or nothing waits.
    bool takeDue(qint64 nowUs, Entry &out);
    // What became of the entry taken: it went with that request type and
    // id, or the API refused it. Both count for the spacing; a refused funds
    // or position query waits again.
    void sent(const Entry &entry, int requestType, int requestId, qint64 nowUs);
    void refused(const Entry &entry, qint64 nowUs);
    // The answer of a query of that request type and id came (an id of 0 is
    // unknown: the type decides); error when the broker refused the query.
    // True when it was the one in flight.
    bool answered(int requestType, int requestId, bool error, qint64 nowUs);
    // Gives up the query in flight once it has waited the answer timeout; a
    // funds or position query waits again. True when one was given up, with
    // its entry, type and id.
    bool expire(qint64 nowUs, Entry &lost, int &requestType, int &requestId);
    // When takeDue or expire has something to do next; -1 for nothing.
    qint64 nextEventUs() const;
    // Everything out, for the unit's reset: the user's requests left waiting.
    QList<LOCTradeCommandBase *> clear();

private:
    bool ownQuery(const Entry &entry) const { return entry.kind != Request; }
    void wait(Entry entry, qint64 nowUs);
    void waitAgain(const Entry &entry, qint64 nowUs);
    // When the entry may go at the earliest, the spacing aside.
    static qint64 readyUs(const Entry &entry);
    // The waiting entry that goes next; end() while none may go yet.
    std::deque<Entry>::iterator next(qint64 nowUs);

    std::deque<Entry> queue;
    bool inFlight = false;
    Entry flying;
    int flyingType = 0;
    int flyingId = 0;
    qint64 flyingSinceUs = -1;
    qint64 lastSentUs = -1;
    int spacingMs = 1000;
    int answerTimeoutMs = 1200;
};
