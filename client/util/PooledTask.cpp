#include "util/PooledTask.h"

#include <QThreadPool>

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

void PooledTask::run()
{
    handedOver.load(std::memory_order_acquire);
    work();
}
