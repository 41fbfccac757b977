/*
 * Drives the vendors' adapters through connecting without a front that answers. The failure test
 * swaps the library or flow folder through a traits override, so that the same adapter template
 * meets a missing library, a missing factory, a factory that returns nothing, and folders that
 * cannot be made. The success test keeps the vendor's own traits and points at ports where nobody
 * listens, so the API is created but no login follows. Both rely on one rule: an adapter takes a
 * single connect, and a second one is refused by its state even when the first failed.
 */
#include "NoPublicIpLookup.h"
#include "VendorExpectations.h"
#include "localctp/chuangyida/LOCCYDCTPObject.h"
#include "localctp/family/LOCCTPSpi.h"
#include "localctp/jieyisi/LOCJieYiSiCTPObject.h"
#include "localctp/quanshang/LOCQuanShangCTPObject.h"
#include "localctp/ronghang/LOCRongHangCTPObject.h"
#include "localctp/velkrantoouter/LOCKivOuterCTPObject.h"
#include "localctp/wenhua/LOCWenHuaCTPObject.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Named arrays rather than literals at the point of use, because a string literal cannot be a
// template argument.
constexpr char kAbsent[] = "absentvendor";
constexpr char kNoFactory[] = "nofactory";
constexpr char kNullFactory[] = "nullfactory";
constexpr char kOwnFlowFolder[] = "";
constexpr char kBlockedFlowFolder[] = "BLOCKEDDIR";

// A vendor's adapter pointed at vendor folders that hold broken libraries
// (built next to the test program) or none at all, or at a flow folder that
// cannot be made.
template <class Vendor, const char *Folder, const char *FlowFolder = kOwnFlowFolder>
struct BrokenLibraryTraits : Vendor
{
    // These two hide the vendor's members of the same name; the rest of the traits is inherited
    // unchanged.
    static constexpr const char *vendorFolder = Folder;
    // A non-zero first character selects the given folder; otherwise the vendor's own stays in
    // use.
    static constexpr const char *flowFolder = FlowFolder[0] ? FlowFolder : Vendor::flowFolder;
    using Spi = LOCCTPSpi<BrokenLibraryTraits>;
};

using Make = std::function<std::unique_ptr<LOCCTPAdapterBase>()>;

// Returns a function, not an adapter, so that a table row's adapter is built only when its turn
// comes, after that row's log capture has begun.
template <class Vendor, const char *Folder, const char *FlowFolder = kOwnFlowFolder>
Make maker()
{
    return [] { return std::make_unique<LOCCTPAdapter<BrokenLibraryTraits<Vendor, Folder, FlowFolder>>>(nullptr); };
}

QString appDir()
{
    return QCoreApplication::applicationDirPath();
}

// Opening for writing creates the file or empties an old one, so a rerun finds the same obstacle;
// the destructor closes it.
bool makePlainFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

template <class Vendor>
class LOCCTPAdapterLoadTest : public ::testing::Test
{
protected:
    using Expect = VendorExpectations<Vendor>;
    QString flowDir() const { return appDir() + "/" + Expect::flowFolder; }
    NoPublicIpLookup noIpLookup;
};

using Vendors = ::testing::Types<LOCKivOuterTraits, LOCCYDTraits, LOCJieYiSiTraits, LOCQuanShangTraits,
                                 LOCRongHangTraits, LOCWenHuaTraits>;
TYPED_TEST_SUITE(LOCCTPAdapterLoadTest, Vendors);

// Whatever step fails, connect must return false, log the text of that step once and stay in the
// logging-in state.
TYPED_TEST(LOCCTPAdapterLoadTest, FailedConnectLogsItsTextAndStaysRefused)
{
    using Expect = VendorExpectations<TypeParam>;
    this->noIpLookup.use();
    // Plain files where the user's flow folder, and where a whole flow
    // folder, would go.
    QDir().mkpath(this->flowDir());
    // Without these files the folders could be made, and the rows that expect a folder failure
    // would test nothing.
    ASSERT_TRUE(makePlainFile(this->flowDir() + "/blockeduser"));
    ASSERT_TRUE(makePlainFile(appDir() + "/" + kBlockedFlowFolder));

    struct Case
    {
        const char *name;
        Make make;
        QString userId;
        const char *text;
    };
    // In the folder rows the factory would return nothing as well, so getting the folder's text
    // shows that the folders are dealt with before a missing API object is reported.
    const Case cases[] = {
        {"library missing", maker<TypeParam, kAbsent>(), "loaduser1", Expect::libraryMissing},
        {"factory missing", maker<TypeParam, kNoFactory>(), "loaduser2", Expect::factoryMissing},
        {"factory makes nothing", maker<TypeParam, kNullFactory>(), "loaduser3", Expect::libraryMissing},
        {"user id leaves the folder", maker<TypeParam, kNullFactory>(), "../escapeduser",
         Expect::userFolderFailed},
        {"empty user id", maker<TypeParam, kNullFactory>(), "", Expect::userFolderFailed},
        {"user folder not creatable", maker<TypeParam, kNullFactory>(), "blockeduser",
         Expect::userFolderFailed},
        {"flow folder not creatable", maker<TypeParam, kNullFactory, kBlockedFlowFolder>(), "loaduser4",
         Expect::flowFolderFailed},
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

        // The state alone refuses this one; the log gives it as 1, the number of the logging-in
        // state left by the failed attempt.
        EXPECT_FALSE(adapter->reqConnect("9999", c.userId, "secret-pw", "", "", "", {}));
        EXPECT_EQ(log.count(QString::fromUtf8("状态错误。当前状态为:1")), 1);
        // No API object: every request is refused, none is sent into nothing.
        EXPECT_FALSE(adapter->reqAuthenticate());
        EXPECT_FALSE(adapter->reqQryInvestor());
        EXPECT_FALSE(adapter->reqUserLogin());
        EXPECT_FALSE(adapter->reqQryTradingAccount(QString()));
        // Orders and cancels are refused while logging in, so the ready state is forced here.
        // Otherwise the state guard would answer and the missing API object would not be tested.
        adapter->state = LOCCTPAdapterBase::StateReady;
        EXPECT_FALSE(adapter->reqOrderAction("1|1|000000000001", "rb2405"));
        EXPECT_FALSE(adapter->reqOrderInsert("rb2405", "000000000001", LOCTradeDirectionType_Buy,
                                             LOCTradeOffsetType_Open, 3900, 1,
                                             LOCTradeOrderPriceType_LimitPrice,
                                             LOCTradeHedgeType_Speculation));
        // The same password went into both connects, so this covers the failed attempt and the
        // refused one.
        EXPECT_EQ(log.count("secret-pw"), 0);
        // disconnect has no thread to stop; deleting frees the Spi (checked
        // under AddressSanitizer).
        adapter->disconnect();
        EXPECT_TRUE(adapter->stopRequested.load());
        EXPECT_EQ(adapter->loginThreadState.load(), LOCCTPAdapterBase::LoginThreadNotStarted);
    }
    // A refused user id made no folder at all, inside or outside.
    EXPECT_FALSE(QFileInfo::exists(appDir() + "/escapeduser"));
    EXPECT_FALSE(QFileInfo::exists(appDir() + "/" + kBlockedFlowFolder + "/loaduser4"));
    // A plain user id does get its folder, even though the factory then returns nothing.
    EXPECT_TRUE(QFileInfo(this->flowDir() + "/loaduser3").isDir());
}

// With the vendor's own library, connect succeeds as soon as the API exists; it does not wait for
// a front to answer.
TYPED_TEST(LOCCTPAdapterLoadTest, ConnectMakesTheFlowFoldersAndStartsTheApi)
{
    using Expect = VendorExpectations<TypeParam>;
    using Adapter = LOCCTPAdapter<TypeParam>;
    this->noIpLookup.use();
    const QString user = QStringLiteral("connectuser");
    // A folder left by an earlier run would satisfy the check below. Only the first row proves
    // that the folder is made, as later rows find it there.
    QDir(this->flowDir() + "/" + user).removeRecursively();
    struct Case
    {
        const char *name;
        QStringList fronts;
    };
    // Nothing listens on port 1: the library keeps trying, no login follows.
    const Case cases[] = {
        {"address and port", {"127.0.0.1:1"}},
        {"with scheme", {"tcp://127.0.0.1:1"}},
        {"two fronts", {"127.0.0.1:1", "tcp://127.0.0.1:2"}},
        {"no front: Init all the same", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Adapter adapter(nullptr);
        EXPECT_EQ(adapter.loginResult.load(), 0);
        ASSERT_TRUE(adapter.reqConnect("A,8888", user, "pw", "app", "auth", "info", c.fronts));
        EXPECT_EQ(adapter.state.load(), LOCCTPAdapterBase::StateLoggingIn);
        EXPECT_EQ(adapter.loginResult.load(), LOCCTPAdapterBase::kLoginResultPending);
        EXPECT_FALSE(adapter.stopRequested.load());
        EXPECT_NE(adapter.api, nullptr);
        // Both forms are kept: the configured text as it was given, and the id after the comma.
        EXPECT_EQ(adapter.brokerRaw, "A,8888");
        EXPECT_EQ(adapter.brokerId, "8888");
        EXPECT_EQ(adapter.fronts, c.fronts);
        EXPECT_TRUE(QFileInfo(this->flowDir() + "/" + user).isDir());
        EXPECT_EQ(log.count(QString::fromUtf8("状态错误")), 0);

        // The first connection stays as it is.
        auto *const api = adapter.api;
        // Another user and front, so that a refused connect that still overwrote something would
        // show below.
        EXPECT_FALSE(adapter.reqConnect("9999", "other", "pw", "", "", "", {"127.0.0.1:3"}));
        EXPECT_EQ(log.count(QString::fromUtf8("状态错误。当前状态为:1")), 1);
        EXPECT_EQ(adapter.api, api);
        EXPECT_EQ(adapter.userId, user);
        // Ids start at 100, and neither the accepted connect nor the refused one has used any.
        EXPECT_EQ(adapter.requestId.load(), 100);
    }
    Adapter adapter(nullptr);
    EXPECT_EQ(adapter.getOrderInsertInterval(), Expect::orderInsertInterval);
    EXPECT_EQ(adapter.getQueryInterval(), Expect::queryInterval);
}

// One vendor is enough here, as the adapter never gets as far as its library or folders.
TEST(LOCCTPAdapterLoadTest, DisconnectBeforeConnectOnlyMarksTheStop)
{
    // The first pair of parentheses yields the maker, the second the adapter.
    auto adapter = maker<LOCCYDTraits, kAbsent>()();
    adapter->disconnect();
    EXPECT_TRUE(adapter->stopRequested.load());
    EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateIdle);
    // It stays at not started, as after a failed connect; a disconnect that follows a successful
    // connect marks the thread as cancelled instead.
    EXPECT_EQ(adapter->loginThreadState.load(), LOCCTPAdapterBase::LoginThreadNotStarted);
}

} // namespace
