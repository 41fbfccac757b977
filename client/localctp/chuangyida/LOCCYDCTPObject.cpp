#include "localctp/chuangyida/LOCCYDCTPObject.h"

LOCCYDCTPObject::LOCCYDCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCCYDCTPObject::~LOCCYDCTPObject() = default;
