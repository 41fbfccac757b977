#include "localctp/ronghang/LOCRongHangCTPObject.h"

LOCRongHangCTPObject::LOCRongHangCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCRongHangCTPObject::~LOCRongHangCTPObject() = default;
