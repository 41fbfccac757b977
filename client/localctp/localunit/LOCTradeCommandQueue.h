#pragma once

#include <QList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

class LOCTradeCommandBase;

// A trading unit's command queue: a command pushed at the front (an answer
// to a query, LOCUnitBrokerReceiver) goes ahead of everything else, in the
// order those came among themselves; everything else joins the back. Any thread pushes; the unit's thread pops.
// The lock is held only for the queue operation itself. Owns what it holds.
// Once closed (the unit's login cycle ended) it takes nothing more: a push
// that comes too late is refused under the same lock that emptied it, so a
// command is either taken out by the close or never queued.
//
// One thread at a time executes commands: the unit's thread, except while
// it waits in pop() on an empty queue; then a requester may borrow the turn
// (a Loan) and execute its own request at once, sparing the wake-up of the
// unit's thread. The unit's thread takes the turn back on leaving pop(), so
// whatever it does outside pop() (its teardown included) never overlaps a
// borrower.
class LOCTradeCommandQueue
{
public:
    LOCTradeCommandQueue() = default;
    LOCTradeCommandQueue(const LOCTradeCommandQueue &) = delete;
    LOCTradeCommandQueue &operator=(const LOCTradeCommandQueue &) = delete;
    // Deletes what is left without completing it; the unit empties the queue
    // (completing every request) before it goes.
    ~LOCTradeCommandQueue();

    // False, leaving the command with the caller, when the queue is closed.
    bool push(LOCTradeCommandBase *command, bool front);
    // Waits (steady clock) until a command is queued, the timeout passes or
    // wake() is called, and the turn is back from any borrower; true with
    // the front command in out.
    bool pop(LOCTradeCommandBase *&out, std::chrono::microseconds timeout);
    // The turn borrowed by a requester, held while the loan lives: it is
    // given back on every way out of the borrower's scope, an exception of
    // an adapter call included, since a turn never given back keeps the
    // unit's thread from its queue for good (and resetUnit, which waits for
    // that thread, from its end). Taken only when the turn was free and the
    // queue empty: not while the unit's thread works, a command waits (it
    // must go first), another requester holds the turn, or once closed.
    class Loan
    {
    public:
        explicit Loan(LOCTradeCommandQueue &queue)
            : m_queue(queue), m_held(queue.lend())
        {
        }
        ~Loan()
        {
            if (m_held)
                m_queue.giveBack();
        }
        Loan(const Loan &) = delete;
        Loan &operator=(const Loan &) = delete;
        // Whether the turn was taken.
        explicit operator bool() const { return m_held; }

    private:
        LOCTradeCommandQueue &m_queue;
        const bool m_held;
    };
    // Ends the waits of pop() in progress early (they return false when the
    // queue is still empty); used to stop the unit's thread promptly.
    void wake();
    // The queued pointers, front to back.
    QList<LOCTradeCommandBase *> snapshot() const;
    // Takes every command out, front first, and closes the queue for good
    // (a unit runs one login cycle).
    QList<LOCTradeCommandBase *> close();
    int size() const;

private:
    bool lend();
    void giveBack();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<LOCTradeCommandBase *> m_commands;
    // How many of the front commands are answers pushed ahead: the next
    // answer goes behind them.
    std::size_t m_answersAhead = 0;
    quint64 m_wakeCount = 0;
    bool m_closed = false;
    // Someone executes: the unit's thread outside pop(), or a borrower. Set
    // until the unit's thread first waits in pop().
    bool m_executing = true;
};
