/*
 * Emits the overseas kind's adapter and callback templates and defines the adapter's constructor
 * and destructor.
 */
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"

template class LOCCTPSpi<LOCKivOuterTraits>;
template class LOCCTPAdapter<LOCKivOuterTraits>;

LOCKivOuterCTPObject::LOCKivOuterCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCKivOuterCTPObject::~LOCKivOuterCTPObject() = default;
