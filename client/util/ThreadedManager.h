#pragma once

#include <QObject>
#include <QThread>

#include <atomic>

// Base of the managers that work on a thread of their own: init() of such a
// manager moves it onto its thread once and starts the thread. The exit-time
// teardown (SingletonHolder) quits and waits for the thread before deleting.
class ThreadedManager : public QObject
{
    Q_OBJECT

public:
    ~ThreadedManager() override;

    bool isRunningOnOwnThread() const;
    // Asks the own thread to quit and waits for it without limit; the manager
    // stays on that (finished) thread. Called by the exit-time teardown before
    // the manager is deleted.
    virtual void stopOwnThread();

protected:
    ThreadedManager();

    // Moves this manager onto its own thread and starts it (inherited
    // priority); false when that was done before. Call from the creating thread.
    bool moveToOwnThread();

private:
    QThread m_thread;
    // Set as the thread ends and read after the wait: QThread::wait orders
    // the two too, but inside Qt, where ThreadSanitizer cannot see it.
    std::atomic<bool> m_threadEnded{false};
};
