#include "localctp/velkranto/LOCKivCTPObject.h"

LOCKivCTPObject::LOCKivCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCKivCTPObject::~LOCKivCTPObject() = default;
