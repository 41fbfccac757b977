#include "localCondOrder/manager/EngineInbox.h"

#include <QThread>

#include <future>

EngineInbox::EngineInbox(QObject *engine)
    : QObject(engine)
{
}

bool EngineInbox::post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (closed)
        return false;
    const bool wake = tasks.empty();
    tasks.push_back(std::move(task));
    // One wake-up per batch: runTasks takes everything queued by then.
    if (wake)
        QMetaObject::invokeMethod(this, "runTasks", Qt::QueuedConnection);
    return true;
}

bool EngineInbox::postAndWait(std::function<void()> task)
{
    if (QThread::currentThread() == thread()) {
        task();
        return true;
    }
    // A task dropped unrun breaks the promise, which ends the wait too.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    if (!post([task, ran] {
            task();
            ran->set_value();
        }))
        return false;
    try {
        done.get();
        return true;
    } catch (const std::future_error &) {
        return false;
    }
}

void EngineInbox::close()
{
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(mutex);
    closed = true;
    dropped.swap(tasks);
}

void EngineInbox::runTasks()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (closed)
            return;
        batch.swap(tasks);
    }
    for (const std::function<void()> &task : batch)
        task();
}
