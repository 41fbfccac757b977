/*
 * Tests how upgrade information is fetched and parsed and how a signed configuration package gets
 * from the service into the application directory. The table tests call the parser or unpacker
 * directly; the fixtures run the whole path over HTTP, one against the simulator process and one
 * against a local server whose packages are signed by a key made in the test. Refusals are judged
 * by what is left on disk as well as by the return value, so the application directory sits inside
 * a temporary parent where files that climb out of it can be noticed.
 */
#include "upgrade/UpgradeCommUtil.h"

#include "util/PackageSignatureVerifier.h"

#include "support/LocalHttpServer.h"
#include "support/SimulatorProcess.h"
#include "support/TestPaths.h"
#include "support/TestSigningKey.h"
#include "support/TestZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

const QString kSegment = QStringLiteral("vorbek");

// An unreadable file, a missing one and a folder all give the same empty result as an empty file,
// so callers that must tell them apart need a further check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(UpgradeCommUtilTest, ParsesUpgradeInformationAnswers)
{
    // Expected values for one answer. An empty string stands for a field that was absent or
    // dropped, since an empty and a null QString compare equal.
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
        {"repeated key", 200,
         R"({"code":0,"data":{"program":{"segment":"vorbek","version":"1.0.0.1","version":"9.9.9.9"}}})",
         -1, "服务器返回的数据含有重复的键", "", "", "", ""},
        {"repeated key in an escaped spelling", 200, R"({"code":1,"\u0063ode":0})",
         -1, "服务器返回的数据含有重复的键", "", "", "", ""},
        {"JSON array", 200, "[1,2]", -1, "未能收到服务器端的响应", "", "", "", ""},
        {"empty body", 200, "", -1, "未能收到服务器端的响应", "", "", "", ""},
        {"status other than 200 is not read", 404, R"({"code":0})", -1, "", "", "", "", ""},
        {"no status", 0, "", -1, "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        const UpgradeInfo info = UpgradeCommUtil::parseUpgradeInfo(c.status, QByteArray(c.body), kSegment);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(info.httpStatus, c.status);
        EXPECT_EQ(info.code, c.code);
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
    // The file does not exist yet, so this address is made of the built-in host and port.
    EXPECT_EQ(UpgradeCommUtil::upgradeServiceUrl(path).toString(),
              QStringLiteral("http://127.0.0.1:7500/deduroradize/"));
    {
        // QSettings may hold its changes back until it is destroyed; the inner block ends its life
        // so that the values are in the file before the address is read again.
        QSettings config(path, QSettings::IniFormat);
        config.setValue(QStringLiteral("Service/UpgradeHost"), QStringLiteral("upgrade.example"));
        config.setValue(QStringLiteral("Service/UpgradePort"), 8123);
    }
    EXPECT_EQ(UpgradeCommUtil::upgradeServiceUrl(path).toString(),
              QStringLiteral("http://upgrade.example:8123/deduroradize/"));
}

TEST(UpgradeCommUtilTest, ShippedDefaultConfigPointsAtLocalService)
{
    EXPECT_EQ(UpgradeCommUtil::upgradeServiceUrl(TestPaths::sourceDir() + QStringLiteral("/resources/DefaultConfig.ini"))
                      .toString(),
              QStringLiteral("http://127.0.0.1:7500/deduroradize/"));
}

TEST(UpgradeCommUtilTest, SegmentCannotChangeTheRequestPath)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.start());
    const QUrl serviceUrl = server.url(QStringLiteral("/deduroradize/"));
    // The slashes and the question mark must arrive as %2F and %3F. Left as they are, "../" could
    // climb out of getupgradeinfo and "?c" would become a query. The result is ignored, because
    // only the recorded request matters here.
    UpgradeCommUtil::getUpgradeInfo(serviceUrl, QStringLiteral("../a/b?c"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, QByteArray("/deduroradize/getupgradeinfo/..%2Fa%2Fb%3Fc"));
    EXPECT_EQ(server.requests()[0].method, QByteArray("GET"));
}

// Starts a simulator of its own for each test, so a scenario set in one test does not carry over
// to the next. A fatal failure in SetUp keeps the test body from running.
class UpgradeCommUtilSimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.isValid());
        ASSERT_TRUE(sim.start()) << sim.errorText().toStdString();
        // One level below the temporary directory, so that an entry such as "../escaped.txt" would
        // land in `target`, where a test can look for it.
        appDir = target.filePath(QStringLiteral("app"));
        ASSERT_TRUE(QDir().mkpath(appDir));
    }

    // The timeout is set through a static call and outlives the fixture; without this reset the
    // 300 ms of the timeout test would apply to the tests after it.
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
    EXPECT_EQ(sim.requestPaths(QStringLiteral("upgrade")),
              QStringList{QStringLiteral("/deduroradize/getupgradeinfo/vorbek")});
}

TEST_F(UpgradeCommUtilSimTest, SlowServiceTimesOutAsStatus500)
{
    ASSERT_TRUE(sim.setScenario(QStringLiteral("slow"), QJsonObject{{"delaySeconds", 3}}));
    // The wait ends after 300 ms, well before the answer delayed by 3 seconds. The caller then
    // sees status 500 and code -1, although the service itself sent no such status.
    UpgradeCommUtil::setTimeoutMs(300);
    const UpgradeInfo info = UpgradeCommUtil::getUpgradeInfo(sim.upgradeServiceUrl(), kSegment);
    EXPECT_EQ(info.httpStatus, 500);
    EXPECT_EQ(info.code, -1);
}

// The simulator signs its packages with the key pair scripts/setup made,
// whose public half is built into the client.
TEST_F(UpgradeCommUtilSimTest, UnpacksSignedPackageFromSimulator)
{
    if (!sim.signsPackages(kSegment))
        GTEST_SKIP() << "the simulator serves no package signature";
    EXPECT_TRUE(UpgradeCommUtil::updateDefaultConfig(sim.upgradeServiceUrl(), kSegment, appDir,
                                                     PackageSignatureVerifier::builtInPublicKey()));
    EXPECT_TRUE(readFile(appDir + QStringLiteral("/BrokerConfig.ini")).startsWith("12\n[Broker]\n"));
}

TEST_F(UpgradeCommUtilSimTest, RefusesSimulatorPackagesThatAreNotSignedOrNotAllowed)
{
    if (!sim.signsPackages(kSegment))
        GTEST_SKIP() << "the simulator serves no package signature";
    // The scenarios run one after another against the same directory, which is examined once at
    // the end; a file left by one of them fails the test, but without saying which scenario wrote
    // it.
    const char *const scenarios[] = {"no-signature", "bad-signature", "disallowed-entry", "zip-slip",
                                     "non-zip"};
    for (const char *scenario : scenarios) {
        ASSERT_TRUE(sim.setScenario(QString::fromLatin1(scenario))) << scenario;
        EXPECT_FALSE(UpgradeCommUtil::updateDefaultConfig(sim.upgradeServiceUrl(), kSegment, appDir,
                                                          PackageSignatureVerifier::builtInPublicKey()))
                << scenario;
    }
    EXPECT_TRUE(QDir(appDir).isEmpty());
    EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("escaped.txt"))));
}

// The upgrade service as a local server that hands out packages signed (or
// not) in the test.
class ConfigPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.isValid());
        ASSERT_TRUE(server.start());
        appDir = target.filePath(QStringLiteral("app"));
        ASSERT_TRUE(QDir().mkpath(appDir));
    }

    // Tests call this again for the same path and count on the latest response being the one that
    // is served.
    void serve(const QByteArray &package, int status = 200)
    {
        LocalHttpServer::CannedResponse response;
        response.status = status;
        response.body = package;
        server.route(QStringLiteral("/deduroradize/download/setting/vorbek"), response);
    }

    void serveSignature(const QByteArray &body, int status = 200)
    {
        LocalHttpServer::CannedResponse response;
        response.status = status;
        response.body = body;
        server.route(QStringLiteral("/deduroradize/download/settingsig/vorbek"), response);
    }

    // The signature covers the raw bytes of the package and travels as base64 text under a path of
    // its own.
    void serveSigned(const QByteArray &package)
    {
        serve(package);
        serveSignature(key.sign(package).toBase64());
    }

    // Passes the public half of the fixture's key, so a package signed by a different
    // TestSigningKey has to fail here.
    bool update()
    {
        return UpgradeCommUtil::updateDefaultConfig(server.url(QStringLiteral("/deduroradize/")),
                                                    kSegment, appDir, key.publicKeyPem());
    }

    // Every file and folder under the application directory with its bytes.
    QMap<QString, QByteArray> appFiles() const
    {
        QMap<QString, QByteArray> files;
        // Hidden and System keep dot files and special files in the listing. Folders are listed
        // too, with empty bytes because readFile cannot read them, so a stray folder changes the
        // map as a stray file does.
        QDirIterator it(appDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(appDir).relativeFilePath(path), readFile(path));
        }
        return files;
    }

    void writeAppFile(const QString &name, const QByteArray &data)
    {
        QFile file(appDir + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    // Takes a list of pairs instead of a map, so that the order of entries is kept and the same
    // name can be put in twice.
    static QByteArray package(const QList<QPair<QByteArray, QByteArray>> &files)
    {
        TestZipArchive archive;
        for (const auto &file : files)
            archive.addFile(file.first, file.second);
        return archive.build();
    }

    QTemporaryDir target;
    QString appDir;
    LocalHttpServer server;
    TestSigningKey key;
};

TEST_F(ConfigPackageTest, SignedPackageRefreshesTheConfigurationFiles)
{
    const QMap<QString, QByteArray> expected{{"BrokerConfig.ini", "12\n[Broker]\n"},
                                             {"DefaultConfig.ini", "[Config]\nSegment=vorbek\n"},
                                             {"config.ini", "[Strategy]\n"}};
    serveSigned(package({{"BrokerConfig.ini", "12\n[Broker]\n"},
                         {"DefaultConfig.ini", "[Config]\nSegment=vorbek\n"},
                         {"config.ini", "[Strategy]\n"}}));
    EXPECT_TRUE(update());

    EXPECT_EQ(appFiles(), expected);
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const QFile::Permissions permissions = QFile::permissions(appDir + QLatin1Char('/') + it.key());
        // Group and others may neither read nor write: mode 0600 passes, while 0644 fails on
        // ReadGroup and ReadOther. Execute bits are not looked at.
        EXPECT_EQ(permissions & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                  QFile::Permissions())
                << it.key().toStdString();
        EXPECT_TRUE(permissions & QFile::WriteOwner);
    }
    // The signature must be asked for before the package. This order is what lets an unusable
    // signature end the update without a package download.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].target, QByteArray("/deduroradize/download/settingsig/vorbek"));
    EXPECT_EQ(server.requests()[1].target, QByteArray("/deduroradize/download/setting/vorbek"));
}

TEST_F(ConfigPackageTest, OverwritesReadOnlyConfiguration)
{
    writeAppFile(QStringLiteral("BrokerConfig.ini"), "3\n");
    const QString broker = appDir + QStringLiteral("/BrokerConfig.ini");
    // With mode 0400 an ordinary account cannot open the file for writing, so the update has to
    // get past the permission and not merely write into the file.
    ASSERT_TRUE(QFile::setPermissions(broker, QFile::ReadOwner));
    serveSigned(package({{"BrokerConfig.ini", "12\n"}}));
    EXPECT_TRUE(update());
    EXPECT_EQ(readFile(broker), QByteArray("12\n"));
}

TEST_F(ConfigPackageTest, UnwritableTargetReturnsFalse)
{
    // A folder where the package has a file cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(appDir + QStringLiteral("/BrokerConfig.ini")));
    serveSigned(package({{"BrokerConfig.ini", "12\n"}, {"config.ini", "[Strategy]\n"}}));
    // One target that fails makes the whole result false, yet the remaining files are still
    // written: config.ini arrives although BrokerConfig.ini could not be replaced. False therefore
    // does not mean that nothing changed.
    EXPECT_FALSE(update());
    EXPECT_EQ(readFile(appDir + QStringLiteral("/config.ini")), QByteArray("[Strategy]\n"));
}

// Every refused package leaves the application directory as it was; a
// signature that cannot be one (no base64 of 64 bytes) costs no package.
TEST_F(ConfigPackageTest, RefusedPackagesChangeNothing)
{
    const QByteArray good = package({{"BrokerConfig.ini", "12\n"}});
    QByteArray tampered = good;
    // Flips the lowest bit of the middle byte. The size stays the same, and goodSignature, which
    // belongs to the unchanged package, no longer fits.
    tampered[tampered.size() / 2] = char(tampered.at(tampered.size() / 2) ^ 1);
    TestSigningKey otherKey;

    auto zip = [](const std::function<void(TestZipArchive &)> &fill) {
        TestZipArchive archive;
        fill(archive);
        return archive.build();
    };
    // One entry that claims `claimed` bytes but inflates to `inflated` zeros.
    auto bomb = [](qint64 claimed, qint64 inflated) {
        TestZipArchive archive;
        TestZipArchive::Entry entry;
        entry.name = "BrokerConfig.ini";
        entry.payload = TestZipArchive::deflatedZeros(inflated);
        // Replaces only the claimed size; the payload keeps its real length. Deflate can shrink
        // zeros by roughly 1000 to 1, so a package of a few megabytes can ask for gigabytes, and
        // the unpacker must limit what it really produces as well as check the claim.
        entry.size = quint32(claimed);
        archive.addEntry(entry);
        return archive.build();
    };
    struct Case
    {
        // A std::string because the name is also looked up in the set of cases that must not fetch
        // a package.
        std::string name;
        QByteArray package;
        // Empty: a valid signature of the package by the test's key.
        QByteArray signatureBody;
        int signatureStatus;
    };
    const QByteArray goodSignature = key.sign(good).toBase64();
    // The blank signature is one space, since an empty body would make the loop sign the package.
    // Qt's lenient base64 decoding would skip "!!" and find the good signature behind it, so that
    // case demands strict decoding. The name with a NUL is given its length of 22 (17 + 1 + 4);
    // read as a C string it would end after the allowed "DefaultConfig.ini". The stored entry
    // holds the 3 bytes "12\n" but claims 2.
    const Case cases[] = {
        {"no signature", good, "not found", 404},
        {"blank signature", good, " ", 200},
        {"signature that is no base64", good, "!!" + goodSignature, 200},
        {"signature cut short", good, key.sign(good).left(63).toBase64(), 200},
        {"package changed after signing", tampered, goodSignature, 200},
        {"signature by another key", good, otherKey.sign(good).toBase64(), 200},
        {"no zip archive", "<html>maintenance</html>", {}, 200},
        {"file not on the list", package({{"BrokerConfig.ini", "12\n"}, {"skins/notice.txt", "x"}}), {}, 200},
        {"name in another case", package({{"brokerconfig.ini", "12\n"}}), {}, 200},
        {"allowed name, a NUL and more",
         zip([](TestZipArchive &a) { a.addFile(QByteArray("DefaultConfig.ini\0.exe", 22), "[Config]\n"); }), {}, 200},
        {"folder entry", zip([](TestZipArchive &a) { a.addDirectory("skins/"); a.addFile("BrokerConfig.ini", "12\n"); }), {}, 200},
        {"parent path", package({{"BrokerConfig.ini", "12\n"}, {"../escaped.txt", "x"}}), {}, 200},
        {"allowed name behind a parent path", package({{"../BrokerConfig.ini", "12\n"}}), {}, 200},
        {"absolute path", package({{"/tmp/vorbek_sim_absolute.txt", "x"}}), {}, 200},
        {"symbolic link", zip([](TestZipArchive &a) { a.addSymLink("config.ini", "/etc/passwd"); }), {}, 200},
        {"same name twice", package({{"BrokerConfig.ini", "12\n"}, {"BrokerConfig.ini", "13\n"}}), {}, 200},
        {"damaged CRC", zip([](TestZipArchive &a) { a.addFile("BrokerConfig.ini", "12\n"); a.entries()[0].crc32 ^= 1; }), {}, 200},
        {"stored entry longer than claimed", zip([](TestZipArchive &a) { a.addFile("BrokerConfig.ini", "12\n", false); a.entries()[0].size = 2; }), {}, 200},
        {"claims 10 bytes, inflates to 3 GiB", bomb(10, 3LL << 30), {}, 200},
        {"claims 1 MB, inflates to 1 GiB", bomb(1000000, 1LL << 30), {}, 200},
        {"claims more than the cap", bomb(UpgradeCommUtil::kMaxPackageContentSize + 1, 1024), {}, 200},
        {"package larger than the download cap", QByteArray(int(UpgradeCommUtil::kMaxPackageBytes) + 1, 'P'), {}, 200},
    };
    // Existing content makes an overwrite visible: a refused package that was written anyway would
    // turn "3" into "12", and one that cleared the old file first would leave it missing.
    writeAppFile(QStringLiteral("BrokerConfig.ini"), "3\n");
    const QMap<QString, QByteArray> before = appFiles();
    // The server's list of requests grows through the whole loop, so each case compares the count
    // before and after its own update.
    const auto packageRequests = [this] {
        int count = 0;
        for (const LocalHttpServer::RecordedRequest &request : server.requests())
            count += request.target == "/deduroradize/download/setting/vorbek" ? 1 : 0;
        return count;
    };
    // These names must match the table exactly; a name that differs would make the loop expect one
    // package request. Tampered packages and foreign keys are not listed, because their signatures
    // are well formed and can be checked only with the package at hand.
    const std::set<std::string> noPackageAsked{"no signature", "blank signature", "signature that is no base64",
                                               "signature cut short"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.package);
        serveSignature(c.signatureBody.isEmpty() ? key.sign(c.package).toBase64() : c.signatureBody,
                       c.signatureStatus);
        const int asked = packageRequests();
        EXPECT_FALSE(update());
        EXPECT_EQ(appFiles(), before);
        EXPECT_EQ(packageRequests() - asked, noPackageAsked.count(c.name) ? 0 : 1);
    }
    // Both paths lie outside the application directory, where appFiles() would not see them.
    EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/vorbek_sim_absolute.txt")));
}

TEST_F(ConfigPackageTest, FailedDownloadsReturnFalse)
{
    // Fails at the first step, the signature. The second half serves a valid signature and then
    // replaces the package response with a 500, so the failure moves to the download itself.
    serveSignature("ignored", 500);
    EXPECT_FALSE(update());
    serveSigned(package({{"BrokerConfig.ini", "12\n"}}));
    serve("internal error", 500);
    EXPECT_FALSE(update());
    EXPECT_TRUE(QDir(appDir).isEmpty());
}

TEST_F(ConfigPackageTest, UpgradeInformationBeyondItsCapIsNotRead)
{
    LocalHttpServer::CannedResponse response;
    // The filler alone is as long as the cap, and the JSON around it adds 23 bytes. The answer is
    // otherwise valid with code 0 and is served without an error, so a client that read it would
    // report success and fail both checks below.
    response.body = "{\"code\":0,\"message\":\"" + QByteArray(int(UpgradeCommUtil::kMaxUpgradeInfoBytes), 'm') + "\"}";
    server.route(QStringLiteral("/deduroradize/getupgradeinfo/vorbek"), response);
    const UpgradeInfo info = UpgradeCommUtil::getUpgradeInfo(server.url(QStringLiteral("/deduroradize/")), kSegment);
    EXPECT_NE(info.httpStatus, 200);
    EXPECT_NE(info.code, 0);
}

TEST(UpgradeCommUtilPackageTest, DataThatIsNoZipArchiveIsRefused)
{
    QTemporaryDir dir;
    // The second body begins like a local file header but has no end record, so recognising the
    // first four bytes is not enough to accept an archive.
    const QByteArray bodies[] = {QByteArray(), QByteArray("PK\x03\x04 truncated"),
                                 QByteArray("<html>maintenance</html>")};
    for (const QByteArray &body : bodies)
        EXPECT_FALSE(UpgradeCommUtil::unpackConfigPackage(body, dir.path())) << body.constData();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Little-endian number of `bytes` bytes at `offset`.
void put(QByteArray &data, int offset, quint32 value, int bytes)
{
    // Lowest byte first: 0x02014b50 is stored as 50 4b 01 02, which begins with "PK". The range
    // written must already lie within the data.
    for (int i = 0; i < bytes; ++i)
        data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// A central directory of one entry that claims the given uncompressed size,
// without any data behind it.
QByteArray archiveClaimingSize(quint32 size)
{
    // 46 bytes are the fixed part of a central directory header. The uncompressed size is at
    // offset 24 and the name length at 28, here 5 for "a.txt", which makes 51 bytes in all.
    QByteArray central(46, '\0');
    put(central, 0, 0x02014b50, 4);
    put(central, 24, size, 4);
    put(central, 28, 5, 2);
    central += "a.txt";
    // The end record gives the number of entries twice, at 8 for this disk and at 10 in total,
    // then the directory's size of 51 at 12. The directory's offset at 16 stays 0, because the
    // directory is the first thing in the archive.
    QByteArray end(22, '\0');
    put(end, 0, 0x06054b50, 4);
    put(end, 8, 1, 2);
    put(end, 10, 1, 2);
    put(end, 12, static_cast<quint32>(central.size()), 4);
    return central + end;
}

TEST(UpgradeCommUtilPackageTest, OversizedPackageIsRefused)
{
    QTemporaryDir dir;
    // Just below 0xffffffff, which ZIP64 reserves as a marker, so the value counts as a plain size
    // of nearly 4 GiB. The refusal has to come from the claim, as there is no data to inflate.
    EXPECT_FALSE(UpgradeCommUtil::unpackConfigPackage(archiveClaimingSize(0xfffffff0u), dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(UpgradeCommUtilPackageTest, EmptyArchiveUnpacksNothing)
{
    QTemporaryDir dir;
    // An end record alone is a valid archive without entries, so unpacking succeeds and writes
    // nothing. The length is given because the text constructor would stop at the first NUL and
    // keep only 4 of the 22 bytes.
    const QByteArray emptyArchive("PK\x05\x06" "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    EXPECT_TRUE(UpgradeCommUtil::unpackConfigPackage(emptyArchive, dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace
