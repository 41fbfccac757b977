#include "localctp/quanshang/LOCQuanShangCTPObject.h"

LOCQuanShangCTPObject::LOCQuanShangCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCQuanShangCTPObject::~LOCQuanShangCTPObject() = default;
