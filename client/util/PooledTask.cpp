#include "util/PooledTask.h"

#include <QThreadPool>

namespace {
// Raised by every task as it ends, read after the pool is done.
std::atomic<quint64> tasksEnded{0};
} // namespace

PooledTask::PooledTask(std::function<void()> work)
    : work(std::move(work))
{
    setAutoDelete(true);
}

void PooledTask::start(std::function<void()> work, QThreadPool *pool)
{
    auto *task = new PooledTask(std::move(work));
    task->handedOver.store(true, std::memory_order_release);
    (pool ? pool : QThreadPool::globalInstance())->start(task);
}

void PooledTask::waitForDone(QThreadPool *pool)
{
    // The global pool goes with the application object, which waits for its
    // tasks first (the exit order's teardowns come after it).
    if (QThreadPool *target = pool ? pool : QThreadPool::globalInstance())
        target->waitForDone();
    tasksEnded.load(std::memory_order_acquire);
}

void PooledTask::run()
{
    handedOver.load(std::memory_order_acquire);
    work();
    // What the function holds goes before its end is told.
    work = nullptr;
    tasksEnded.fetch_add(1, std::memory_order_release);
}
