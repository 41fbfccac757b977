/*
 * Instantiates the shared spi and adapter templates for RH, which may happen only once per
 * program.
 */
#include "localctp/ronghang/LOCRongHangCTPObject.h"

template class LOCCTPSpi<LOCRongHangTraits>;
template class LOCCTPAdapter<LOCRongHangTraits>;

LOCRongHangCTPObject::LOCRongHangCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCRongHangCTPObject::~LOCRongHangCTPObject() = default;
