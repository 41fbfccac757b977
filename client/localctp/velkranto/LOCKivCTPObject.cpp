/*
 * Emits this kind's adapter and callback templates and defines the adapter's constructor and
 * destructor.
 */
#include "localctp/velkranto/LOCKivCTPObject.h"

template class LOCCTPSpi<LOCKivTraits>;
template class LOCCTPAdapter<LOCKivTraits>;

LOCKivCTPObject::LOCKivCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCKivCTPObject::~LOCKivCTPObject() = default;
