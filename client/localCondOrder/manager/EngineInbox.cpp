#include "localCondOrder/manager/EngineInbox.h"

#include <QThread>

#include <future>

EngineInbox::EngineInbox(QObject *engine)
    : QObject(engine)
{
    state->inbox = this;
}

EngineInbox::~EngineInbox()
{
    close();
}

bool EngineInbox::postTo(State &state, std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.closed)
        return false;
    const bool wake = state.tasks.empty();
    state.tasks.push_back(std::move(task));
    // One wake-up per batch: runTasks takes everything queued by then. Under
    // the lock, so the inbox cannot be closing meanwhile.
    if (wake)
        QMetaObject::invokeMethod(state.inbox, "runTasks", Qt::QueuedConnection);
    return true;
}

bool EngineInbox::post(std::function<void()> task)
{
    return postTo(*state, std::move(task));
}

EngineInbox::Poster EngineInbox::poster() const
{
    const std::shared_ptr<State> shared = state;
    return [shared](std::function<void()> task) { return postTo(*shared, std::move(task)); };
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
    std::lock_guard<std::mutex> lock(state->mutex);
    state->closed = true;
    dropped.swap(state->tasks);
}

void EngineInbox::runTasks()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        if (state->closed)
            return;
        batch.swap(state->tasks);
    }
    for (const std::function<void()> &task : batch)
        task();
}
