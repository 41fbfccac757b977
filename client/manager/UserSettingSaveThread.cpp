/*
 * Hands works from post to run through a queue that one mutex guards, along with the stop flag and
 * the thread handle.
 */
#include "manager/UserSettingSaveThread.h"

#include <utility>

UserSettingSaveThread::~UserSettingSaveThread()
{
    stop();
}

bool UserSettingSaveThread::post(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping)
        return false;
    m_works.push_back(std::move(work));
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_posted.notify_one();
    return true;
}

void UserSettingSaveThread::stop()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        // Joined only after the lock is released, since run must retake the mutex to end; a second
        // stop finds no thread.
        ending = std::move(m_thread);
        m_posted.notify_one();
    }
    if (ending.joinable())
        ending.join();
}

void UserSettingSaveThread::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_posted.wait(lock, [this] { return m_stopping || !m_works.empty(); });
        // Reached only when stopping, once the queued works have run.
        if (m_works.empty())
            return;
        std::function<void()> work = std::move(m_works.front());
        m_works.pop_front();
        // Let go, so that post need not wait out a save.
        lock.unlock();
        work();
        lock.lock();
    }
}
