/*
 * Registers a maker for the WH kind; installing creates no adapter, and each call of the maker
 * yields a new one.
 */
#include "localctp/wenhua/WenHuaCTPObjects.h"

#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/wenhua/LOCWenHuaCTPObject.h"

void installWenHuaCTPObjects()
{
    LOCCTPObjectFactory::install(LOCCTPObjectType_WenHua, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCWenHuaCTPObject>(callback);
    });
}
