#pragma once

#include <QRunnable>

#include <atomic>
#include <functional>

class QThreadPool;

// A function run once on a thread of a QThreadPool. The pool hands its tasks
// to a waiting thread under Qt's own lock, which a race detector cannot see
// into; the task's flag, set after the function is stored and read before it
// runs, orders everything the starting thread did before start() ahead of the
// function, in a form ThreadSanitizer follows. The pool deletes the task.
// Its end is told the same way: waitForDone orders everything the tasks did
// ahead of its return, where QThreadPool::waitForDone alone does so only
// under Qt's own lock.
//
// Threads: start and waitForDone from any thread; the function runs on the
// pool's thread.
class PooledTask : public QRunnable
{
public:
    // The global pool when none is given.
    static void start(std::function<void()> work, QThreadPool *pool = nullptr);
    // Waits until the pool (the global one when none is given) has run every
    // task, as QThreadPool::waitForDone does; returns at once once the
    // application object, and with it the global pool, is gone.
    static void waitForDone(QThreadPool *pool = nullptr);

    void run() override;

private:
    explicit PooledTask(std::function<void()> work);

    std::function<void()> work;
    std::atomic<bool> handedOver{false};
};
