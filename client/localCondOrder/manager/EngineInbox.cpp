/*
 * Runs a task on the engine's thread and blocks the caller until it has run or was dropped.
 */
#include "localCondOrder/manager/EngineInbox.h"

#include <QThread>

#include <future>
#include <memory>

EngineInbox::EngineInbox(QObject *engine)
    : PostedCalls(engine)
{
}

bool EngineInbox::postAndWait(std::function<void()> task)
{
    // On the engine's own thread the task runs at once; waiting there would block the thread that
    // has to run it.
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
