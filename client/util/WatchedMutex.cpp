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
    // Read while held: once released, the mutex may go with whatever owns
    // it (the last report through a gate is followed by the gate's end),
    // and nothing of it is touched after the release but a watch a test set.
    const Watch *watching = m_watching.load();
    m_mutex.unlock();
    if (watching && watching->released)
        watching->released();
}

void WatchedMutex::watch(Watch watch)
{
    m_watches.push_back(std::make_unique<const Watch>(std::move(watch)));
    m_watching = m_watches.back().get();
}
