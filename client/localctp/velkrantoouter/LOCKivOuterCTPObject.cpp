#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"

#include "localctp/velkrantoouter/LOCKivOuterSpiObject.h"

template class LOCCTPAdapter<LOCKivOuterTraits>;

LOCKivOuterCTPObject::LOCKivOuterCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCKivOuterCTPObject::~LOCKivOuterCTPObject() = default;
