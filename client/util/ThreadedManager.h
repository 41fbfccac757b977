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
    // Runs on the own thread as it finishes, after its last event: where a
    // manager ends what belongs to that thread (its timers).
    virtual void ownThreadFinishing() {}

private slots:
    // On the own thread as it finishes.
    void markThreadFinished();

private:
    QThread m_thread;
    // Released by the own thread as it finishes and acquired once the wait
    // for it returns: the order Qt's wait already gives, in a form that
    // ThreadSanitizer sees (it cannot see Qt's own locking), so what the
    // thread wrote is not reported when the manager is deleted.
    std::atomic<bool> m_threadFinished{false};
};
