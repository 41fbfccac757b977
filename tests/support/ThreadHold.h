#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <thread>

// Holds the thread a context object lives on (an engine's) inside a task of
// its event loop until released, as a long wait there would (the database's
// busy wait): a call that waits for that thread cannot return meanwhile. It
// lets go by itself after a bound, so that such a call ends the test with a
// failure rather than hanging it; timedOut says whether it did.
class ThreadHold
{
public:
    static constexpr int boundMs = 20000;

    // Returns once the context's thread is held.
    explicit ThreadHold(QObject *context);
    // Releases the thread and waits for the hand-over to end.
    ~ThreadHold();

    void release();
    bool timedOut() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
    bool m_timedOut = false;
    std::thread m_handOver;
};
