/*
 * Holds the single compiled copy of the CYD templates that the headers declare extern.
 */
#include "localctp/chuangyida/LOCCYDCTPObject.h"

template class LOCCTPSpi<LOCCYDTraits>;
template class LOCCTPAdapter<LOCCYDTraits>;

LOCCYDCTPObject::LOCCYDCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCCYDCTPObject::~LOCCYDCTPObject() = default;
