#include "util/PostedCalls.h"

PostedCalls::PostedCalls(QObject *context)
    : QObject(context)
{
    state->calls = this;
}

PostedCalls::~PostedCalls()
{
    close();
}

bool PostedCalls::postTo(State &state, std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.closed)
        return false;
    state.posted.push_back(std::move(work));
    wake(state);
    return true;
}

void PostedCalls::wake(State &state)
{
    // One wake-up at a time; under the lock, so the object cannot be closing
    // meanwhile.
    if (state.wakeQueued)
        return;
    state.wakeQueued = true;
    QMetaObject::invokeMethod(state.calls, "runPosted", Qt::QueuedConnection);
}

bool PostedCalls::post(std::function<void()> work)
{
    return postTo(*state, std::move(work));
}

PostedCalls::Poster PostedCalls::poster() const
{
    const std::shared_ptr<State> shared = state;
    return [shared](std::function<void()> work) { return postTo(*shared, std::move(work)); };
}

void PostedCalls::close()
{
    // Taken under the lock (the functions were made on the posting threads)
    // and freed after it: one may own what posts again.
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(state->mutex);
    state->closed = true;
    dropped.swap(state->posted);
}

void PostedCalls::runPosted()
{
    // The state outlives this object: a function may end the context, and
    // this object with it, which closes the state.
    const std::shared_ptr<State> shared = state;
    std::size_t due = 0;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->wakeQueued = false;
        due = shared->posted.size();
    }
    for (; due > 0; --due) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->closed || shared->posted.empty())
                return;
            work = std::move(shared->posted.front());
            shared->posted.pop_front();
            // Should the function wait with the events running, the ones
            // behind it run inside that wait.
            if (!shared->posted.empty())
                wake(*shared);
        }
        work();
    }
}
