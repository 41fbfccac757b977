#include "localctp/velkranto/LOCKivCTPObject.h"

#include "localctp/velkranto/LOCKivSpiObject.h"

template class LOCCTPAdapter<LOCKivTraits>;

LOCKivCTPObject::LOCKivCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCKivCTPObject::~LOCKivCTPObject() = default;
