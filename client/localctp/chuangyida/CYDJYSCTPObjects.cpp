/*
 * Registers one maker function per adapter kind; each call of a maker builds a new adapter around
 * the given callback and hands its ownership to the caller.
 */
#include "localctp/chuangyida/CYDJYSCTPObjects.h"

#include "localctp/chuangyida/LOCCYDCTPObject.h"
#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"

void installCYDJYSCTPObjects()
{
    LOCCTPObjectFactory::install(LOCCTPObjectType_CYD, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCCYDCTPObject>(callback);
    });
    LOCCTPObjectFactory::install(LOCCTPObjectType_JieYiSi, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCJieYiSiCTPObject>(callback);
    });
}
