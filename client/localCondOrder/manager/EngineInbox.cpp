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
    state.tasks.push_back(std::move(task));
    wake(state);
    return true;
}

void EngineInbox::wake(State &state)
{
    // One wake-up at a time; under the lock, so the inbox cannot be closing
    // meanwhile.
    if (state.wakeQueued)
        return;
    state.wakeQueued = true;
    QMetaObject::invokeMethod(state.inbox, "runTasks", Qt::QueuedConnection);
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
    // The tasks handed by now; those handed later get a wake-up of their
    // own, so the thread's other events are not held back by a stream.
    std::size_t due = 0;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->wakeQueued = false;
        due = state->tasks.size();
    }
    for (; due > 0; --due) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->closed || state->tasks.empty())
                return;
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
            // Should the task wait with the events running, the ones behind
            // it run inside that wait.
            if (!state->tasks.empty())
                wake(*state);
        }
        task();
    }
}
