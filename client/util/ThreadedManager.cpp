#include "util/ThreadedManager.h"

ThreadedManager::ThreadedManager()
{
    connect(&m_thread, &QThread::finished, &m_thread,
            [this] { m_threadEnded.store(true, std::memory_order_release); }, Qt::DirectConnection);
}

ThreadedManager::~ThreadedManager()
{
    stopOwnThread();
}

void ThreadedManager::stopOwnThread()
{
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
        m_threadEnded.load(std::memory_order_acquire);
    }
}

bool ThreadedManager::isRunningOnOwnThread() const
{
    return thread() == &m_thread && m_thread.isRunning();
}

bool ThreadedManager::moveToOwnThread()
{
    if (thread() == &m_thread)
        return false;
    moveToThread(&m_thread);
    m_thread.start();
    return true;
}
