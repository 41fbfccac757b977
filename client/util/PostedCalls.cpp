#include "util/PostedCalls.h"

#include <QPointer>

PostedCalls::PostedCalls(QObject *context)
    : QObject(context)
{
}

PostedCalls::~PostedCalls()
{
    // Under the lock: the functions were made on the posting threads.
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> locker(lock);
    dropped.swap(posted);
}

void PostedCalls::post(std::function<void()> work)
{
    std::lock_guard<std::mutex> locker(lock);
    // One queued call runs everything posted until it runs.
    const bool wake = posted.empty();
    posted.push_back(std::move(work));
    if (wake)
        QMetaObject::invokeMethod(this, "runPosted", Qt::QueuedConnection);
}

void PostedCalls::runPosted()
{
    // One at a time: a function may end the context, and this object with it;
    // what is left then goes with the object.
    const QPointer<PostedCalls> alive(this);
    while (alive) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> locker(lock);
            if (posted.empty())
                return;
            work = std::move(posted.front());
            posted.pop_front();
        }
        work();
    }
}
