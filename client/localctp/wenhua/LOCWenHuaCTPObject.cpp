#include "localctp/wenhua/LOCWenHuaCTPObject.h"

LOCWenHuaCTPObject::LOCWenHuaCTPObject(LOCTraderCallbackBase *callback)
    : LOCCTPAdapter(callback)
{
}

LOCWenHuaCTPObject::~LOCWenHuaCTPObject() = default;
