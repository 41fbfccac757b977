/*
 * Checks that, once installed, the factory builds the expected adapter class for two kind codes,
 * each with the intended order and query intervals.
 */
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/velkranto/LOCKivCTPObject.h"
#include "localctp/velkranto/VelkrantoCTPObjects.h"
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"

#include <gtest/gtest.h>

namespace {

TEST(VelkrantoCTPObjectsTest, KindsOneAndSevenAreTheMakersAdapters)
{
    // Must come before the create calls, which rely on what it installs.
    installVelkrantoCTPObjects();
    auto domestic = LOCCTPObjectFactory::create(LOCCTPObjectType_Kiv, nullptr);
    auto overseas = LOCCTPObjectFactory::create(LOCCTPObjectType_KivOuter, nullptr);
    // A null pointer fails this cast too, so the loop below never dereferences one.
    ASSERT_NE(dynamic_cast<LOCKivCTPObject *>(domestic.get()), nullptr);
    ASSERT_NE(dynamic_cast<LOCKivOuterCTPObject *>(overseas.get()), nullptr);
    for (LOCCTPObjectBase *adapter : {domestic.get(), overseas.get()}) {
        EXPECT_EQ(adapter->getOrderInsertInterval(), 50);
        EXPECT_EQ(adapter->getQueryInterval(), 100);
    }
}

} // namespace
