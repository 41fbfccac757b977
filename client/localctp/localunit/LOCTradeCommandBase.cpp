#include "localctp/localunit/LOCTradeCommandBase.h"

#include "localctp/localunit/LOCCallbackWrapper.h"

LOCTradeCommandBase::LOCTradeCommandBase() = default;

LOCTradeCommandBase::~LOCTradeCommandBase()
{
    if (callbackWrapper) {
        // Never completed (a completed command's wrapper let go of it): the
        // wrapper belongs to the requester's thread, which may not be ours.
        callbackWrapper->command = nullptr;
        callbackWrapper->deleteLater();
        callbackWrapper = nullptr;
    }
}
