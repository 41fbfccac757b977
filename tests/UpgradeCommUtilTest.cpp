/*
 * Exercises UpgradeCommUtil from its parser up to complete downloads. Literal answers go straight
 * to the parser and small configuration files to the address builder, a local HTTP server records
 * the exact request line, and a simulator process plays the service for queries and package
 * downloads. The last tests pass hand-built archives to the unpacker without a network. The
 * request timeout is static state in UpgradeCommUtil, so the simulator fixture restores it after
 * each test.
 */
#include "UpgradeCommUtil.h"

#include "support/LocalHttpServer.h"
#include "support/SimulatorProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSegment = QStringLiteral("vorbek");

// A missing or unreadable file gives an empty array, which fails the startsWith checks below.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(UpgradeCommUtilTest, ParsesUpgradeInformationAnswers)
{
    // One answer of the service, as status and body, followed by the fields expected from it.
    struct Case
    {
        const char *name;
        int status;
        const char *body;
        int code;
        const char *message;
        const char *programVersion;
        const char *memo;
        const char *forceUpgrade;
        const char *settingVersion;
    };
    const Case cases[] = {
        {"complete answer", 200,
         R"({"code":0,"message":"ok","data":{"program":{"segment":"vorbek","version":"1.2.3.4","memo":"<b>新</b>","forceUpgrade":"1"},"setting":{"segment":"vorbek","version":"12"}}})",
         0, "ok", "1.2.3.4", "<b>新</b>", "1", "12"},
        {"code missing counts as success", 200,
         R"({"data":{"program":{"segment":"vorbek","version":"1.0.0.2"},"setting":{"segment":"vorbek","version":"3"}}})",
         0, "", "1.0.0.2", "", "", "3"},
        {"numeric string code", 200,
         R"({"code":"0","data":{"setting":{"segment":"vorbek","version":"5"}}})", 0, "", "", "", "", "5"},
        {"numbers taken as text", 200,
         R"({"code":0,"data":{"program":{"segment":"vorbek","version":2,"forceUpgrade":1},"setting":{"segment":"vorbek","version":12}}})",
         0, "", "2", "", "1", "12"},
        {"service error keeps its message, data ignored", 200,
         R"({"code":3,"message":"无此分段","data":{"setting":{"segment":"vorbek","version":"9"}}})",
         3, "无此分段", "", "", "", ""},
        {"code that is no number", 200, R"({"code":"x","message":"m"})", -1, "m", "", "", "", ""},
        {"program of another segment, setting of ours", 200,
         R"({"code":0,"data":{"program":{"segment":"other","version":"9.9.9.9","forceUpgrade":"1"},"setting":{"segment":"vorbek","version":"13"}}})",
         0, "", "", "", "", "13"},
        {"segment missing", 200,
         R"({"code":0,"data":{"program":{"version":"9.9.9.9"},"setting":{"version":"13"}}})", 0, "", "", "", "", ""},
        {"broken JSON", 200, R"({"code":0,"data":)", -1, "无法解析服务器返回的数据", "", "", "", ""},
        {"JSON array", 200, "[1,2]", -1, "未能收到服务器端的响应", "", "", "", ""},
        {"empty body", 200, "", -1, "未能收到服务器端的响应", "", "", "", ""},
        {"status other than 200 is not read", 404, R"({"code":0})", -1, "", "", "", "", ""},
        {"no status", 0, "", -1, "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const UpgradeInfo info = UpgradeCommUtil::parseUpgradeInfo(c.status, QByteArray(c.body), kSegment);
        SCOPED_TRACE(c.name);
        // The status is handed back unchanged, even where the body is not read.
        EXPECT_EQ(info.httpStatus, c.status);
        EXPECT_EQ(info.code, c.code);
        // The literals are UTF-8. An expected "" also matches a null QString, so the test does not
        // tell an empty field from one never set.
        EXPECT_EQ(info.message, QString::fromUtf8(c.message));
        EXPECT_EQ(info.programVersion, QString::fromUtf8(c.programVersion));
        EXPECT_EQ(info.memo, QString::fromUtf8(c.memo));
        EXPECT_EQ(info.forceUpgrade, QString::fromUtf8(c.forceUpgrade));
        EXPECT_EQ(info.settingVersion, QString::fromUtf8(c.settingVersion));
    }
}

TEST(UpgradeCommUtilTest, ServiceAddressComesFromDefaultConfig)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DefaultConfig.ini"));
    // The file does not exist yet, so this is the built-in default address.
    EXPECT_EQ(UpgradeCommUtil::upgradeServiceUrl(path).toString(),
              QStringLiteral("http://127.0.0.1:7500/deduroradize/"));
    {
        // The block ends the life of the QSettings object, which writes its values to disk on
        // destruction. Without it the second query could still read the old state.
        QSettings config(path, QSettings::IniFormat);
        config.setValue(QStringLiteral("Service/UpgradeHost"), QStringLiteral("upgrade.example"));
        config.setValue(QStringLiteral("Service/UpgradePort"), 8123);
    }
    EXPECT_EQ(UpgradeCommUtil::upgradeServiceUrl(path).toString(),
              QStringLiteral("http://upgrade.example:8123/deduroradize/"));
}

TEST(UpgradeCommUtilTest, ShippedDefaultConfigPointsAtLocalService)
{
    // VK_SOURCE_DIR is a string literal set by the build and joined to the path at compile time,
    // so the file is read from the source tree.
    EXPECT_EQ(UpgradeCommUtil::upgradeServiceUrl(QStringLiteral(VK_SOURCE_DIR "/resources/DefaultConfig.ini"))
                      .toString(),
              QStringLiteral("http://127.0.0.1:7500/deduroradize/"));
}

TEST(UpgradeCommUtilTest, SegmentCannotChangeTheRequestPath)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.start());
    const QUrl serviceUrl = server.url(QStringLiteral("/deduroradize/"));
    // The segment holds a parent step, slashes and a question mark. It must stay one path
    // component: slashes become %2F and the question mark %3F, while the dots remain as they are.
    // Just the request is examined, so the answer is ignored.
    UpgradeCommUtil::getUpgradeInfo(serviceUrl, QStringLiteral("../a/b?c"));
    // Must hold before requests()[0] is read.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, QByteArray("/deduroradize/getupgradeinfo/..%2Fa%2Fb%3Fc"));
    EXPECT_EQ(server.requests()[0].method, QByteArray("GET"));
}

// Gives each test a simulator and an empty app folder of its own, so scenarios and written files
// do not carry over.
class UpgradeCommUtilSimTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running. The app folder is made one level
    // below the temporary root, so that an entry climbing out with ".." still lands where a test
    // can look.
    void SetUp() override
    {
        ASSERT_TRUE(target.isValid());
        ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
        appDir = target.filePath(QStringLiteral("app"));
        ASSERT_TRUE(QDir().mkpath(appDir));
    }

    // The timeout outlives the fixture object; without this the 300 ms set by one test would apply
    // to those after it.
    void TearDown() override { UpgradeCommUtil::setTimeoutMs(40000); }

    QTemporaryDir target;
    QString appDir;
    SimulatorProcess sim;
};

TEST_F(UpgradeCommUtilSimTest, GetsUpgradeInformation)
{
    const UpgradeInfo info = UpgradeCommUtil::getUpgradeInfo(sim.upgradeServiceUrl(), kSegment);
    EXPECT_EQ(info.httpStatus, 200);
    EXPECT_EQ(info.code, 0);
    EXPECT_EQ(info.programVersion, QStringLiteral("1.0.0.1"));
    EXPECT_EQ(info.settingVersion, QStringLiteral("12"));
    EXPECT_EQ(info.forceUpgrade, QStringLiteral("0"));
    // Compares the whole list, so a repeated or additional request fails too.
    EXPECT_EQ(sim.requestPaths(QStringLiteral("upgrade")),
              QStringList{QStringLiteral("/deduroradize/getupgradeinfo/vorbek")});
}

TEST_F(UpgradeCommUtilSimTest, SlowServiceTimesOutAsStatus500)
{
    // The answer is held back for 3 seconds against a limit of 300 ms, so the client gives up long
    // before it comes.
    ASSERT_TRUE(sim.setScenario(QStringLiteral("slow"), QJsonObject{{"delaySeconds", 3}}));
    UpgradeCommUtil::setTimeoutMs(300);
    const UpgradeInfo info = UpgradeCommUtil::getUpgradeInfo(sim.upgradeServiceUrl(), kSegment);
    // No answer has arrived by then, so this status comes from the client's own handling of the
    // timeout.
    EXPECT_EQ(info.httpStatus, 500);
    EXPECT_EQ(info.code, -1);
}

TEST_F(UpgradeCommUtilSimTest, UnpacksThePackage)
{
    EXPECT_TRUE(UpgradeCommUtil::updateDefaultConfig(sim.upgradeServiceUrl(), kSegment, appDir));
    const QString broker = appDir + QStringLiteral("/BrokerConfig.ini");
    EXPECT_TRUE(readFile(broker).startsWith("12\n[Broker]\n"));
    // Neither group nor others may read or write the file. Execute bits are outside the mask and
    // are not checked.
    EXPECT_EQ(QFile::permissions(broker) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup
                                             | QFile::WriteGroup),
              QFile::Permissions());
    EXPECT_TRUE(QFile::permissions(broker) & QFile::WriteOwner);
}

TEST_F(UpgradeCommUtilSimTest, OverwritesReadOnlyConfiguration)
{
    const QString broker = appDir + QStringLiteral("/BrokerConfig.ini");
    {
        // Scoped so that the file is flushed and closed before its permissions are changed.
        QFile file(broker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("3\n");
    }
    // Takes away even the owner's right to write, so opening the old file for writing would
    // normally fail. The update still has to replace "3" by "12".
    ASSERT_TRUE(QFile::setPermissions(broker, QFile::ReadOwner));
    EXPECT_TRUE(UpgradeCommUtil::updateDefaultConfig(sim.upgradeServiceUrl(), kSegment, appDir));
    EXPECT_TRUE(readFile(broker).startsWith("12\n"));
}

TEST_F(UpgradeCommUtilSimTest, RefusesEntriesOutsideTheTarget)
{
    // A file left by an earlier run would make the check for this path fail although nothing was
    // unpacked there.
    QFile::remove(QStringLiteral("/tmp/vorbek_sim_absolute.txt"));
    ASSERT_TRUE(sim.setScenario(QStringLiteral("zip-slip")));

    // Refused entries do not make the call fail; the result is still true.
    EXPECT_TRUE(UpgradeCommUtil::updateDefaultConfig(sim.upgradeServiceUrl(), kSegment, appDir));

    // The temporary root is the parent of appDir, where a name with one ".." would end up.
    EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("escaped2.txt"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/vorbek_sim_absolute.txt")));
    // The reader's cleaned-up names must not sneak them in either.
    EXPECT_FALSE(QFile::exists(appDir + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFile::exists(appDir + QStringLiteral("/tmp/vorbek_sim_absolute.txt")));
    // The safe entry is still unpacked.
    EXPECT_TRUE(QFile::exists(appDir + QStringLiteral("/BrokerConfig.ini")));
}

TEST_F(UpgradeCommUtilSimTest, FailedDownloadsReturnFalse)
{
    const char *const scenarios[] = {"non-zip", "status-500"};
    for (const char *scenario : scenarios) {
        ASSERT_TRUE(sim.setScenario(QString::fromLatin1(scenario)));
        EXPECT_FALSE(UpgradeCommUtil::updateDefaultConfig(sim.upgradeServiceUrl(), kSegment, appDir))
                << scenario;
    }
    // Checked once after both scenarios, since the folder is shared and neither may leave anything
    // in it.
    EXPECT_TRUE(QDir(appDir).isEmpty());
}

TEST_F(UpgradeCommUtilSimTest, UnwritableTargetReturnsFalse)
{
    // A folder where the package has a file cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(appDir + QStringLiteral("/BrokerConfig.ini")));
    EXPECT_FALSE(UpgradeCommUtil::updateDefaultConfig(sim.upgradeServiceUrl(), kSegment, appDir));
}

TEST(UpgradeCommUtilPackageTest, DataThatIsNoZipArchiveIsRefused)
{
    QTemporaryDir dir;
    const QByteArray bodies[] = {QByteArray(), QByteArray("PK\x03\x04 truncated", 16),
                                 QByteArray("<html>maintenance</html>")};
    for (const QByteArray &body : bodies)
        EXPECT_FALSE(UpgradeCommUtil::unpackConfigPackage(body, dir.path())) << body.constData();
    // One check after the loop covers the three bodies: a refused package leaves no file behind.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Little-endian number of `bytes` bytes at `offset`.
void put(QByteArray &data, int offset, quint32 value, int bytes)
{
    // The lowest byte goes first: 0x02014b50 in 4 bytes becomes 50 4b 01 02. Bytes are overwritten
    // in place, so the array must already be long enough.
    for (int i = 0; i < bytes; ++i)
        data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A central directory of one entry that claims the given uncompressed size,
// without any data behind it.
QByteArray archiveClaimingSize(quint32 size)
{
    // 46 bytes is the fixed part of a central directory header; fields not set below stay zero.
    QByteArray central(46, '\0');
    put(central, 0, 0x02014b50, 4);
    put(central, 24, size, 4);
    // The length of the name appended next. It must stay 5 as long as the name is "a.txt".
    put(central, 28, 5, 2);
    central += "a.txt";
    QByteArray end(22, '\0');
    put(end, 0, 0x06054b50, 4);
    // The entry count is stored twice, once for this disk and once for the whole archive, and both
    // must say 1.
    put(end, 8, 1, 2);
    put(end, 10, 1, 2);
    // 46 + 5 = 51 bytes of directory. Its offset field stays 0 because the directory opens the
    // archive.
    put(end, 12, static_cast<quint32>(central.size()), 4);
    return central + end;
}

TEST(UpgradeCommUtilPackageTest, OversizedPackageIsRefused)
{
    QTemporaryDir dir;
    // Claims 4294967280 bytes, just under 4 GiB, in an archive of 51 + 22 = 73 bytes.
    EXPECT_FALSE(UpgradeCommUtil::unpackConfigPackage(archiveClaimingSize(0xfffffff0u), dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(UpgradeCommUtilPackageTest, EmptyArchiveUnpacksNothing)
{
    QTemporaryDir dir;
    // An end record alone: the 4-byte signature and 18 zero bytes. The length is passed because
    // the text would otherwise end at the first zero.
    const QByteArray emptyArchive("PK\x05\x06" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    // An archive without entries is valid and counts as success, unlike the empty body refused
    // above.
    EXPECT_TRUE(UpgradeCommUtil::unpackConfigPackage(emptyArchive, dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
