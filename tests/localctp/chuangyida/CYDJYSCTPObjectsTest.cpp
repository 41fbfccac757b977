/*
 * Checks that, once installed, the factory makes the right adapter for two broker kinds, and that
 * each adapter reports its own pacing.
 */
#include "localctp/chuangyida/CYDJYSCTPObjects.h"
#include "localctp/chuangyida/LOCCYDCTPObject.h"
#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"

#include <gtest/gtest.h>

namespace {

TEST(CYDJYSCTPObjectsTest, KindsFiveAndFourAreTheCYDAndJYSAdapters)
{
    installCYDJYSCTPObjects();
    auto cyd = LOCCTPObjectFactory::create(LOCCTPObjectType_CYD, nullptr);
    auto jys = LOCCTPObjectFactory::create(LOCCTPObjectType_JieYiSi, nullptr);
    // Asserted because the interval checks below call through these pointers; a null object also
    // fails the cast and ends the test here.
    ASSERT_NE(dynamic_cast<LOCCYDCTPObject *>(cyd.get()), nullptr);
    ASSERT_NE(dynamic_cast<LOCJieYiSiCTPObject *>(jys.get()), nullptr);
    EXPECT_EQ(cyd->getOrderInsertInterval(), 300);
    EXPECT_EQ(cyd->getQueryInterval(), 300);
    EXPECT_EQ(jys->getOrderInsertInterval(), 300);
    EXPECT_EQ(jys->getQueryInterval(), 1200);
}

} // namespace
