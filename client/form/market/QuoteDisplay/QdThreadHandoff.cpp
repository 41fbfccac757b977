/*
 * Holds the waiting functions in one process-wide set of queues, a shared one for the pool and one
 * per receiver, all under a single mutex. Functions are moved out under the lock and run after it
 * is released, so they may call back into this class without deadlocking on the non-recursive
 * mutex.
 */
#include "form/market/QuoteDisplay/QdThreadHandoff.h"

#include "util/PooledTask.h"

#include <QMetaObject>
#include <QObject>

#include <deque>
#include <map>
#include <mutex>

namespace {

struct Queues
{
    std::mutex lock;
    std::deque<std::function<void()>> pool;
    std::map<QObject *, std::deque<std::function<void()>>> receivers;
};

Queues &queues()
{
    static Queues instance;
    return instance;
}

} // namespace

void QdThreadHandoff::startOnPool(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> locker(queues().lock);
        queues().pool.push_back(std::move(work));
    }
    // The function is queued before its task starts, and each task takes exactly one entry, so
    // front() finds one. A task may run work that another caller queued.
    PooledTask::start([] {
        std::function<void()> next;
        {
            std::lock_guard<std::mutex> locker(queues().lock);
            next = std::move(queues().pool.front());
            queues().pool.pop_front();
        }
        next();
    });
}

void QdThreadHandoff::post(QObject *receiver, std::function<void()> work)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> locker(queues().lock);
        std::deque<std::function<void()>> &queue = queues().receivers[receiver];
        // One queued call drains everything posted until it runs.
        wake = queue.empty();
        queue.push_back(std::move(work));
    }
    if (wake)
        QMetaObject::invokeMethod(receiver, "drainHandoff", Qt::QueuedConnection);
}

void QdThreadHandoff::drain(QObject *receiver)
{
    std::deque<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> locker(queues().lock);
        const auto found = queues().receivers.find(receiver);
        if (found == queues().receivers.end())
            return;
        // Taking the whole queue and erasing the entry lets a post made while the steps run find
        // an empty queue and wake the receiver again.
        work.swap(found->second);
        queues().receivers.erase(found);
    }
    for (std::function<void()> &step : work)
        step();
}

void QdThreadHandoff::forget(QObject *receiver)
{
    // Declared outside the locked block, so the dropped functions and whatever they captured are
    // destroyed after the mutex is released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> locker(queues().lock);
        const auto found = queues().receivers.find(receiver);
        if (found == queues().receivers.end())
            return;
        dropped.swap(found->second);
        queues().receivers.erase(found);
    }
}
