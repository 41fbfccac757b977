#include "localCondOrder/manager/EngineInbox.h"

#include <QThread>

#include <future>

EngineInbox::EngineInbox(QObject *engine)
    : engine(engine)
{
}

bool EngineInbox::post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(box->mutex);
    if (box->closed)
        return false;
    const bool wake = box->tasks.empty();
    box->tasks.push_back(std::move(task));
    // One wake-up per batch: run() takes everything queued by then. Under
    // the lock, so the engine cannot be closing meanwhile.
    if (wake) {
        const std::shared_ptr<Box> shared = box;
        QMetaObject::invokeMethod(engine, [shared] { run(shared); }, Qt::QueuedConnection);
    }
    return true;
}

bool EngineInbox::postAndWait(std::function<void()> task)
{
    if (QThread::currentThread() == engine->thread()) {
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
    {
        std::lock_guard<std::mutex> lock(box->mutex);
        box->closed = true;
        dropped.swap(box->tasks);
    }
}

void EngineInbox::run(const std::shared_ptr<Box> &box)
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(box->mutex);
        if (box->closed)
            return;
        tasks.swap(box->tasks);
    }
    for (const std::function<void()> &task : tasks)
        task();
}
