/*
 * Moves a manager to a thread it owns and stops that thread again. Finishing runs the hook on that
 * thread, then sets a flag which the stopping side reads after its wait.
 */
#include "util/ThreadedManager.h"

ThreadedManager::ThreadedManager()
{
    // By signature, before the thread exists: the connection is Qt's own record.
    connect(&m_thread, SIGNAL(finished()), this, SLOT(markThreadFinished()), Qt::DirectConnection);
}

void ThreadedManager::markThreadFinished()
{
    ownThreadFinishing();
    m_threadFinished.store(true, std::memory_order_release);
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
        m_threadFinished.load(std::memory_order_acquire);
    }
}

bool ThreadedManager::isRunningOnOwnThread() const
{
    return thread() == &m_thread && m_thread.isRunning();
}

bool ThreadedManager::moveToOwnThread()
{
    // The affinity outlasts the thread's run, so a stopped manager is refused too.
    if (thread() == &m_thread)
        return false;
    moveToThread(&m_thread);
    m_thread.start();
    return true;
}
