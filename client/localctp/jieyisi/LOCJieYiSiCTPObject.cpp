#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"

LOCJieYiSiCTPObject::LOCJieYiSiCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCJieYiSiCTPObject::~LOCJieYiSiCTPObject() = default;
