/*
 * Registers one maker for each of the two kinds. A maker builds a new adapter on the callback it
 * receives and passes ownership out as a unique_ptr; the lambdas capture nothing.
 */
#include "localctp/quanshang/QSRHCTPObjects.h"

#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/quanshang/LOCQuanShangCTPObject.h"
#include "localctp/ronghang/LOCRongHangCTPObject.h"

void installQSRHCTPObjects()
{
    LOCCTPObjectFactory::install(LOCCTPObjectType_QuanShang, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCQuanShangCTPObject>(callback);
    });
    LOCCTPObjectFactory::install(LOCCTPObjectType_RongHang, [](LOCTraderCallbackBase *callback) {
        return std::make_unique<LOCRongHangCTPObject>(callback);
    });
}
