/*
 * A helper thread hands a waiting task to the context's thread through ThreadCall::run, which
 * blocks until that task ends, so the constructor can return while the hold lasts.
 */
#include "support/ThreadHold.h"

#include "support/ThreadCall.h"

#include <chrono>

ThreadHold::ThreadHold(QObject *context)
{
    m_handOver = std::thread([this, context] {
        ThreadCall::run(context, [this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_holding = true;
            m_changed.notify_all();
            // Waiting gives up the mutex, so release() and timedOut() can take it during the hold.
            m_timedOut = !m_changed.wait_for(lock, std::chrono::milliseconds(boundMs), [this] { return m_released; });
        });
    });
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_holding; });
}

ThreadHold::~ThreadHold()
{
    release();
    m_handOver.join();
}

void ThreadHold::release()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

bool ThreadHold::timedOut() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timedOut;
}
