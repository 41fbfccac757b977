#include "localctp/localunit/LOCTradeCommandBase.h"

#include "localctp/localunit/LOCCallbackWrapper.h"

LOCTradeCommandBase::LOCTradeCommandBase() = default;

LOCTradeCommandBase::~LOCTradeCommandBase()
{
    if (callbackWrapper) {
        // The wrapper may still be inside its slot (which is what deletes us).
        callbackWrapper->command = nullptr;
        callbackWrapper->deleteLater();
        callbackWrapper = nullptr;
    }
}
