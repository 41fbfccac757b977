/*
 * Checks that installing the two adapters makes the factory build the right class for each kind,
 * and that one of them loads its library independently of the working directory.
 */
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/quanshang/LOCQuanShangCTPObject.h"
#include "localctp/quanshang/QSRHCTPObjects.h"
#include "localctp/ronghang/LOCRongHangCTPObject.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(QSRHCTPObjectsTest, KindsTwoAndThreeAreTheQSAndRHAdapters)
{
    installQSRHCTPObjects();
    auto qs = LOCCTPObjectFactory::create(LOCCTPObjectType_QuanShang, nullptr);
    auto rh = LOCCTPObjectFactory::create(LOCCTPObjectType_RongHang, nullptr);
    ASSERT_NE(dynamic_cast<LOCQuanShangCTPObject *>(qs.get()), nullptr);
    ASSERT_NE(dynamic_cast<LOCRongHangCTPObject *>(rh.get()), nullptr);
    for (LOCCTPObjectBase *adapter : {qs.get(), rh.get()}) {
        EXPECT_EQ(adapter->getOrderInsertInterval(), 300);
        EXPECT_EQ(adapter->getQueryInterval(), 1200);
    }
    // The factory's table outlives the test, so both kinds are taken out again for the tests that
    // follow.
    LOCCTPObjectFactory::install(LOCCTPObjectType_QuanShang, nullptr);
    LOCCTPObjectFactory::install(LOCCTPObjectType_RongHang, nullptr);
}

TEST(QSRHCTPObjectsTest, RHLoadsItsLibraryFromTheApplicationDirectoryWhateverTheWorkingDirectory)
{
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    LogCapture log;
    {
        // The inner scope destroys the adapter before the working directory changes back and the
        // log is read.
        LOCRongHangCTPObject adapter(nullptr);
        // A front nobody listens on: the library loads and starts all the
        // same.
        EXPECT_TRUE(adapter.reqConnect("9999", "rhcwduser", "pw", "app", "auth", "info", {"127.0.0.1:1"}));
        adapter.disconnect();
    }
    // The working directory belongs to the whole process and the temporary one is deleted when the
    // test ends, so it is put back first.
    QDir::setCurrent(before);
    EXPECT_EQ(log.count(QString::fromUtf8("融航CTP的dll加载失败")), 0);
    // Nothing may have been written to the working directory either.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

} // namespace
