/*
 * Emits the WH kind's adapter and callback templates and defines the adapter's constructor and
 * destructor.
 */
#include "localctp/wenhua/LOCWenHuaCTPObject.h"

template class LOCCTPSpi<LOCWenHuaTraits>;
template class LOCCTPAdapter<LOCWenHuaTraits>;

LOCWenHuaCTPObject::LOCWenHuaCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCWenHuaCTPObject::~LOCWenHuaCTPObject() = default;
