#include "localctp/localunit/LOCCallbackWrapper.h"

#include "localctp/localunit/LOCTradeCommandBase.h"

LOCCallbackWrapper::LOCCallbackWrapper()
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
    completed.store(true, std::memory_order_release);
    // Posting the call is the last touch of this wrapper on the completing
    // thread: the requester's thread may free it as soon as the call runs,
    // while an emitted signal would still walk the wrapper's connections.
    QMetaObject::invokeMethod(this, &LOCCallbackWrapper::slotCallback, Qt::QueuedConnection);
}

void LOCCallbackWrapper::slotCallback()
{
    completed.load(std::memory_order_acquire);
    if (callback)
        callback(command);
    if (command) {
        LOCTradeCommandBase *done = command;
        command = nullptr;
        done->deleteLater();
    }
}
