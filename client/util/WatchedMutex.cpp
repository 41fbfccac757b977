#include "util/WatchedMutex.h"

void WatchedMutex::lock()
{
    if (m_mutex.try_lock())
        return;
    if (const Watch *watching = m_watching.load(); watching && watching->waiting)
        watching->waiting();
    m_mutex.lock();
}

bool WatchedMutex::try_lock()
{
    return m_mutex.try_lock();
}

void WatchedMutex::unlock()
{
    m_mutex.unlock();
    if (const Watch *watching = m_watching.load(); watching && watching->released)
        watching->released();
}

void WatchedMutex::watch(Watch watch)
{
    m_watches.push_back(std::make_unique<const Watch>(std::move(watch)));
    m_watching = m_watches.back().get();
}
