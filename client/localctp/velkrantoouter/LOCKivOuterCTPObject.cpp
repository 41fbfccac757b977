#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"

LOCKivOuterCTPObject::LOCKivOuterCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCKivOuterCTPObject::~LOCKivOuterCTPObject() = default;
