/*
 * Passes commands between threads under one mutex and one condition variable, and with them the
 * turn to execute. pop() gives the turn up on entry and holds it again on return, command or not;
 * lend() can take it only in between, while nothing is queued.
 */
#include "localctp/localunit/LOCTradeCommandQueue.h"

#include "localctp/localunit/LOCTradeCommandBase.h"

LOCTradeCommandQueue::~LOCTradeCommandQueue()
{
    for (LOCTradeCommandBase *command : m_commands)
        delete command;
}

bool LOCTradeCommandQueue::push(LOCTradeCommandBase *command, bool front)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return false;
        if (front) {
            // Behind the answers that came before it: the adapter took
            // each into the book in the order they came, and they are
            // announced in that order.
            m_commands.insert(m_commands.begin() + std::ptrdiff_t(m_answersAhead), command);
            // Also the next answer's index: with answers A1, A2 and request R queued it was 2, so
            // A3 went in before R.
            ++m_answersAhead;
        } else {
            m_commands.push_back(command);
        }
    }
    m_changed.notify_one();
    return true;
}

bool LOCTradeCommandQueue::pop(LOCTradeCommandBase *&out, std::chrono::microseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Wakes are counted, not flagged: one that came before this call does not end its wait, a
    // later one does even with the queue empty.
    const quint64 wakeAtStart = m_wakeCount;
    // Opens the turn to borrowers; lend() can see it once the wait below lets go of the mutex.
    m_executing = false;
    // wait_until keeps the deadline across spurious wake-ups.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    m_changed.wait_until(lock, deadline, [&] {
        return (!m_commands.empty() || m_wakeCount != wakeAtStart) && !m_executing;
    });
    // A borrower's request is short: its end is waited for past the deadline.
    m_changed.wait(lock, [&] { return !m_executing; });
    // Set before the empty check, so the caller holds the turn after a timeout or a wake too.
    m_executing = true;
    if (m_commands.empty())
        return false;
    out = m_commands.front();
    m_commands.pop_front();
    // Answers stand at the front, so while any are counted the command just taken was one of them.
    if (m_answersAhead > 0)
        --m_answersAhead;
    return true;
}

bool LOCTradeCommandQueue::lend()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed || m_executing || !m_commands.empty())
        return false;
    m_executing = true;
    return true;
}

void LOCTradeCommandQueue::giveBack()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_executing = false;
    }
    m_changed.notify_all();
}

void LOCTradeCommandQueue::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_wakeCount;
    }
    m_changed.notify_all();
}

QList<LOCTradeCommandBase *> LOCTradeCommandQueue::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<LOCTradeCommandBase *> copy;
    copy.reserve(int(m_commands.size()));
    for (LOCTradeCommandBase *command : m_commands)
        copy.append(command);
    return copy;
}

QList<LOCTradeCommandBase *> LOCTradeCommandQueue::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    QList<LOCTradeCommandBase *> all;
    all.reserve(int(m_commands.size()));
    for (LOCTradeCommandBase *command : m_commands)
        all.append(command);
    m_commands.clear();
    m_answersAhead = 0;
    return all;
}

int LOCTradeCommandQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_commands.size());
}
