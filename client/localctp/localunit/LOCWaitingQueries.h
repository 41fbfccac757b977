#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <deque>

class LOCQuerySchedule;
class LOCTradeCommandBase;

// The queries of one trading unit waiting for their turn at the broker, in
// the order they go; when one may go is the unit's query schedule
// (LOCQuerySchedule), which the login's queries kept before. The funds query
// goes first whatever waits (money moved: the trader's available funds and
// margin must follow it at once; a position's volumes follow its fills
// without a query), then the rest in the order they became due; only when
// the funds went last and another has waited three spacings does that one
// go first, so a steady stream of orders starves no position and the funds
// still go within two spacings. A query of the unit's own waits a moment
// after it became due (kSettleMs): the returns of one event (an order
// accepted and filled) come together, and one query then counts them all
// instead of the first taking the front's turn. The unit's own funds query
// and its position query of an instrument wait once each however often
// money or the position moves meanwhile, and wait again, where they stood,
// when the broker refused them, answered them with an error or never
// answered: they are what keeps the funds and positions equal to the
// broker's. One answered but not to be taken (funds of another day or in
// other currencies only, positions of a day the books left) waits again a
// growing pause (kFirstPauseMs, doubling to kMaxPauseMs) instead, as asking
// at once would only bring the same; the pause of its kind starts again
// from the first once one of that kind is taken. Requests of the user
// interface wait as commands the lane owns until they are taken.
//
// Threads: used only by whoever holds the unit's turn (its own thread); no
// lock of its own. Times are the schedule's clock.
class LOCWaitingQueries
{
public:
    // The unit's own queries (the funds, a position's figures, the order
    // list, the latest statement) and the user's requests.
    enum Kind { Funds, Position, Orders, Statement, Request };

    struct Entry
    {
        Kind kind = Funds;
        // The position query's instrument.
        QString instrumentId;
        // The user's request; the taker owns it.
        LOCTradeCommandBase *request = nullptr;
        // When it began to wait; -1 before it waits.
        qint64 sinceUs = -1;
        // Not before then: the pause after an answer that was not taken.
        qint64 notBeforeUs = 0;
    };

    static constexpr int kSettleMs = 50;
    static constexpr int kFirstPauseMs = 1000;
    static constexpr int kMaxPauseMs = 60000;

    explicit LOCWaitingQueries(LOCQuerySchedule &schedule);
    ~LOCWaitingQueries();
    LOCWaitingQueries(const LOCWaitingQueries &) = delete;
    LOCWaitingQueries &operator=(const LOCWaitingQueries &) = delete;

    // False, changing nothing, when that query waits already.
    bool markFunds(qint64 nowUs);
    bool markPosition(const QString &instrumentId, qint64 nowUs);
    bool markOrders(qint64 nowUs);
    bool markStatement(qint64 nowUs);
    // instrumentId: the position query's instrument, when it is one.
    void addRequest(LOCTradeCommandBase *request, qint64 nowUs, const QString &instrumentId = QString());
    bool waiting(Kind kind, const QString &instrumentId = QString()) const;

    // The query that may go now, taken out with the schedule's turn; false
    // while the schedule keeps the turn or nothing waits that may go.
    bool takeDue(qint64 nowUs, Entry &out);
    // What became of the entry taken: it went with that request type and
    // id, or the API refused it with that code. A refused funds or position
    // query waits again.
    void sent(const Entry &entry, int requestType, int requestId, qint64 nowUs);
    void refused(const Entry &entry, int apiCode, qint64 nowUs);
    // The answer of a query of that request type and id came (an id of 0 is
    // unknown: the type decides); error when the broker refused the query.
    // True when it was the one in flight.
    bool answered(int requestType, int requestId, bool error);
    // The answer came but could not be taken: the query waits again after
    // its kind's pause, which then doubles, as one of the unit's own when a
    // requester asked it (the figures are the account's whoever asked:
    // funds, positions, the order list). True when it was the one in
    // flight.
    bool notTaken(int requestType, int requestId, qint64 nowUs);
    // The pause the next answer of that kind not taken would wait.
    int pauseMs(Kind kind) const { return kind == Funds ? fundsPauseMs : positionPauseMs; }
    // Gives up the query in flight once it has waited the answer timeout; a
    // funds or position query waits again. True when one was given up, with
    // its entry, type and id.
    bool expire(qint64 nowUs, Entry &lost, int &requestType, int &requestId);
    // When takeDue or expire has something to do next; -1 for nothing.
    qint64 nextEventUs() const;
    // Nothing waits and nothing of the lane's is in flight: the schedule
    // need not be asked.
    bool idle() const { return queue.empty() && !flown; }
    // Everything out, for the unit's reset: the user's requests left waiting.
    QList<LOCTradeCommandBase *> clear();

private:
    bool ownQuery(const Entry &entry) const { return entry.kind != Request; }
    // The query of the unit's own that asks what a requester's query of
    // that request type asked; false for one the unit never asks itself.
    static bool ownKindOf(int requestType, Kind &kind);
    void wait(Entry entry, qint64 nowUs);
    // An own query that did not get its answer, back where it stood.
    void waitAgain(const Entry &entry);
    // When the entry may go at the earliest, the spacing aside.
    static qint64 readyUs(const Entry &entry);
    // The waiting entry that goes next; end() while none may go yet.
    std::deque<Entry>::iterator next(qint64 nowUs);

    LOCQuerySchedule &schedule;
    std::deque<Entry> queue;
    // The entry the query in flight was made for, while it flies.
    bool flown = false;
    Entry flying;
    // The funds went last: another that waited long goes before them once.
    bool fundsWentLast = false;
    int fundsPauseMs = kFirstPauseMs;
    int positionPauseMs = kFirstPauseMs;
};
