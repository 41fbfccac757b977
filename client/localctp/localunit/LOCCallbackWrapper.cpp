#include "localctp/localunit/LOCCallbackWrapper.h"

#include "localctp/localunit/LOCTradeCommandBase.h"

#include <QCoreApplication>
#include <QThread>

LOCCallbackWrapper::LOCCallbackWrapper()
    : completion(std::make_unique<QEvent>(completionEventType()))
{
    // Automatic: an emission from the unit's thread is queued to ours.
    connect(this, &LOCCallbackWrapper::signalCallback, this, &LOCCallbackWrapper::slotCallback);
}

void LOCCallbackWrapper::attach(LOCTradeCommandBase *command, LOCTradeCommandCallback callback)
{
    auto *wrapper = new LOCCallbackWrapper;
    wrapper->callback = std::move(callback);
    wrapper->command = command;
    command->callbackWrapper = wrapper;
}

void LOCCallbackWrapper::complete()
{
    if (!postsAlways && QThread::currentThread() == thread()) {
        completed.store(true, std::memory_order_release);
        slotCallback();
        return;
    }
    // Posted rather than emitted: the requester's thread may run the slot and
    // free this wrapper at once, while an emission still reads the sender
    // after queueing the call. The event is taken before the flag is set, so
    // the flag orders the taking before the requester frees the wrapper.
    QEvent *event = completion.release();
    if (!event)
        return; // completed before: the one event is out
    completed.store(true, std::memory_order_release);
    QCoreApplication::postEvent(this, event);
}

bool LOCCallbackWrapper::event(QEvent *event)
{
    // Until the flag is set no completion was posted; once it is, reading
    // the event is ordered after the completing thread made it.
    if (!completed.load(std::memory_order_acquire) || event->type() != completionEventType())
        return QObject::event(event);
    slotCallback();
    return true;
}

QEvent::Type LOCCallbackWrapper::completionEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void LOCCallbackWrapper::slotCallback()
{
    completed.load(std::memory_order_acquire);
    if (callback)
        callback(command);
    // Both go in the same round of deferred deletes. A wrapper left for the
    // command's destructor to free would wait for a later round, and a
    // requester's thread that ends next runs only one: the wrapper would
    // never be freed.
    if (command) {
        LOCTradeCommandBase *done = command;
        command = nullptr;
        done->callbackWrapper = nullptr;
        done->deleteLater();
    }
    deleteLater();
}
