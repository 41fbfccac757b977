#include "support/ThreadCall.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Pending {
    std::function<void()> call;
    bool done = false;
};

const QEvent::Type runEvent = QEvent::Type(QEvent::registerEventType());

// Each runner's call, by runner. The runner is made on the calling thread and
// reached on the context's thread with only Qt's event queue between the two,
// so everything crosses here under one lock.
std::mutex mutex;
std::condition_variable ended;
std::map<const ThreadCall *, std::shared_ptr<Pending>> pending;

} // namespace

void ThreadCall::run(QObject *context, std::function<void()> call)
{
    if (context->thread() == QThread::currentThread()) {
        call();
        return;
    }
    auto entry = std::make_shared<Pending>();
    entry->call = std::move(call);
    // Moved before the lock: the move sends the runner an event at once.
    auto *runner = new ThreadCall;
    runner->moveToThread(context->thread());
    std::unique_lock<std::mutex> lock(mutex);
    pending[runner] = entry;
    QCoreApplication::postEvent(runner, new QEvent(runEvent));
    // Only against a hang: a loaded machine may take seconds for this.
    if (!ended.wait_for(lock, std::chrono::minutes(2), [&] { return entry->done; }))
        qFatal("A call handed to another thread did not run within two minutes");
}

bool ThreadCall::event(QEvent *event)
{
    std::shared_ptr<Pending> entry;
    {
        // Before anything else: what the calling thread made is ordered
        // before this point by the lock alone.
        std::lock_guard<std::mutex> lock(mutex);
        if (event->type() == runEvent) {
            entry = pending.at(this);
            pending.erase(this);
        }
    }
    if (!entry)
        return QObject::event(event);
    entry->call();
    deleteLater();
    // Notified under the lock: the caller cannot see the call done, return
    // and let the program end (destroying this static condition variable)
    // before the notification is through.
    std::lock_guard<std::mutex> lock(mutex);
    entry->done = true;
    ended.notify_all();
    return true;
}
