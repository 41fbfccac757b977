/*
 * Makes a serial worker out of the shared pool: submit starts a drain when none is running, and
 * drain takes jobs from the front until none is left.
 */
#include "form/market/QuoteTaskQueue.h"

#include "util/PooledTask.h"

std::shared_ptr<QuoteTaskQueue> QuoteTaskQueue::create()
{
    return std::shared_ptr<QuoteTaskQueue>(new QuoteTaskQueue());
}

void QuoteTaskQueue::submit(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> locker(lock);
        jobs.push_back(std::move(job));
        if (running)
            return;
        running = true;
    }
    std::shared_ptr<QuoteTaskQueue> self = shared_from_this();
    PooledTask::start([self] { self->drain(); });
}

void QuoteTaskQueue::drain()
{
    for (;;) {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> locker(lock);
            if (jobs.empty()) {
                // Cleared under the lock of the empty check, so a job submitted right after starts
                // a new drain.
                running = false;
                return;
            }
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        // Runs outside the lock, so a job may itself call submit.
        job();
    }
}
