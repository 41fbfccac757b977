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

void LOCCallbackWrapper::slotCallback()
{
    if (callback)
        callback(command);
    if (command) {
        LOCTradeCommandBase *done = command;
        command = nullptr;
        done->deleteLater();
    }
}
