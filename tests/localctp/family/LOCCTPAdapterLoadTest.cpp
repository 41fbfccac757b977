#include "NoPublicIpLookup.h"
#include "localctp/family/LOCCTPSpi.h"
#include "localctp/velkrantoouter/LOCKivOuterTraits.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The overseas adapter pointed at vendor folders that hold broken libraries
// (built next to the test program) or none at all.
template <const char *Folder>
struct BrokenLibraryTraits : LOCKivOuterTraits
{
    static constexpr const char *vendorFolder = Folder;
    using Spi = LOCCTPSpi<BrokenLibraryTraits>;
};

constexpr char kAbsent[] = "absentvendor";
constexpr char kNoFactory[] = "nofactory";
constexpr char kNullFactory[] = "nullfactory";

using Make = std::function<std::unique_ptr<LOCCTPAdapterBase>()>;

template <const char *Folder>
Make maker()
{
    return [] { return std::make_unique<LOCCTPAdapter<BrokenLibraryTraits<Folder>>>(nullptr); };
}

QString appDir()
{
    return QCoreApplication::applicationDirPath();
}

struct Case
{
    const char *name;
    Make make;
    QString userId;
    const char *text;
};

TEST(LOCCTPAdapterLoadTest, FailedConnectLogsItsTextAndStaysRefused)
{
    NoPublicIpLookup noIpLookup;
    noIpLookup.use();
    // A plain file where the user's flow folder would go.
    QDir().mkpath(appDir() + "/KIVDIR");
    QFile blocker(appDir() + "/KIVDIR/blockeduser");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const Case cases[] = {
        {"library missing", maker<kAbsent>(), "loaduser1", "VelkrantoCTP的dll加载失败"},
        {"factory missing", maker<kNoFactory>(), "loaduser2", "VelkrantoCTP的调用地址获取失败"},
        {"factory makes nothing", maker<kNullFactory>(), "loaduser3", "VelkrantoCTP的dll加载失败"},
        {"user id leaves the folder", maker<kNullFactory>(), "../escapeduser",
         "Velkranto的用户信息文件夹创建失败"},
        {"empty user id", maker<kNullFactory>(), "", "Velkranto的用户信息文件夹创建失败"},
        {"flow folder not creatable", maker<kNullFactory>(), "blockeduser",
         "Velkranto的用户信息文件夹创建失败"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::unique_ptr<LOCCTPAdapterBase> adapter = c.make();
        EXPECT_FALSE(adapter->reqConnect("9999", c.userId, "secret-pw", "app", "auth", "info",
                                         {"127.0.0.1:1"}));
        EXPECT_EQ(log.count(QString::fromUtf8(c.text)), 1);
        EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateLoggingIn);
        EXPECT_EQ(adapter->loginResult.load(), LOCCTPAdapterBase::kLoginResultPending);

        EXPECT_FALSE(adapter->reqConnect("9999", c.userId, "secret-pw", "", "", "", {}));
        EXPECT_EQ(log.count(QString::fromUtf8("状态错误。当前状态为:1")), 1);
        // No API object: requests are refused, not sent into nothing.
        EXPECT_FALSE(adapter->reqAuthenticate());
        EXPECT_FALSE(adapter->reqQryTradingAccount(QString()));
        EXPECT_EQ(log.count("secret-pw"), 0);
        // disconnect has no thread to stop; deleting frees the Spi (checked
        // under AddressSanitizer).
        adapter->disconnect();
        EXPECT_TRUE(adapter->stopRequested.load());
    }
    EXPECT_FALSE(QFileInfo::exists(appDir() + "/escapeduser"));
    EXPECT_TRUE(QFileInfo(appDir() + "/KIVDIR/loaduser3").isDir());
}

TEST(LOCCTPAdapterLoadTest, DisconnectBeforeConnectOnlyMarksTheStop)
{
    auto adapter = maker<kAbsent>()();
    adapter->disconnect();
    EXPECT_TRUE(adapter->stopRequested.load());
    EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateIdle);
    EXPECT_EQ(adapter->loginThreadState.load(), LOCCTPAdapterBase::LoginThreadNotStarted);
}

} // namespace
