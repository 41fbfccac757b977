/*
 * Registers one maker function for each of the two adapter kinds; installing creates no adapter
 * yet.
 */
#include "localctp/velkranto/VelkrantoCTPObjects.h"

#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"

void installVelkrantoCTPObjects()
{
    // Each call makes a new adapter and hands its ownership to the caller.
    LOCCTPObjectFactory::install(LOCCTPObjectType_Kiv, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCKivCTPObject>(callback);
    });
    LOCCTPObjectFactory::install(LOCCTPObjectType_KivOuter, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCKivOuterCTPObject>(callback);
    });
}
