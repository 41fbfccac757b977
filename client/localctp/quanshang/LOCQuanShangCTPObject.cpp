/*
 * Compiles the shared spi and adapter templates for QS, matching the extern template declarations
 * in the headers.
 */
#include "localctp/quanshang/LOCQuanShangCTPObject.h"

template class LOCCTPSpi<LOCQuanShangTraits>;
template class LOCCTPAdapter<LOCQuanShangTraits>;

LOCQuanShangCTPObject::LOCQuanShangCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCQuanShangCTPObject::~LOCQuanShangCTPObject() = default;
