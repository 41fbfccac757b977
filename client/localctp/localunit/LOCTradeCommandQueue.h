#pragma once

#include <QList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

class LOCTradeCommandBase;

// A trading unit's command queue: answers to queries jump to the front,
// everything else joins the back. Any thread pushes; the unit's thread pops.
// The lock is held only for the queue operation itself. Owns what it holds.
class LOCTradeCommandQueue
{
public:
    LOCTradeCommandQueue() = default;
    LOCTradeCommandQueue(const LOCTradeCommandQueue &) = delete;
    LOCTradeCommandQueue &operator=(const LOCTradeCommandQueue &) = delete;
    // Deletes what is left without completing it; the unit empties the queue
    // (completing every request) before it goes.
    ~LOCTradeCommandQueue();

    void push(LOCTradeCommandBase *command, bool front);
    // Waits (steady clock) until a command is queued, the timeout passes or
    // wake() is called; true with the front command in out.
    bool pop(LOCTradeCommandBase *&out, std::chrono::milliseconds timeout);
    // Ends the waits of pop() in progress early (they return false when the
    // queue is still empty); used to stop the unit's thread promptly.
    void wake();
    // The queued pointers, front to back.
    QList<LOCTradeCommandBase *> snapshot() const;
    // Takes every command out, front first.
    QList<LOCTradeCommandBase *> takeAll();
    int size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<LOCTradeCommandBase *> m_commands;
    quint64 m_wakeCount = 0;
};
