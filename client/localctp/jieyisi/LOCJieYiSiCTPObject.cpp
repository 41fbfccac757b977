/*
 * Instantiates the callback and adapter templates for LOCJieYiSiTraits, matching the headers'
 * extern template declarations.
 */
#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"

template class LOCCTPSpi<LOCJieYiSiTraits>;
template class LOCCTPAdapter<LOCJieYiSiTraits>;

LOCJieYiSiCTPObject::LOCJieYiSiCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCJieYiSiCTPObject::~LOCJieYiSiCTPObject() = default;
