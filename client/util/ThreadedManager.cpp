#include "util/ThreadedManager.h"

ThreadedManager::~ThreadedManager()
{
    stopOwnThread();
}

void ThreadedManager::stopOwnThread()
{
    if (m_thread.isRunning()) {
        m_thread.quit();
        m_thread.wait();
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
