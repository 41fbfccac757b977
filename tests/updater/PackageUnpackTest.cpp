#include "InstallationFiles.h"
#include "PackageInstaller.h"
#include "SessionRun.h"
#include "UpdateSession.h"

#include "support/HostileHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/TestZipArchive.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

using Result = UpdateSession::Result;

namespace {

// The unpacking of a package whose signature held: the Updater against a
// local server that serves one signed package, installing into a temporary
// folder with an old client in it.
class PackageUnpackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(installDir.isValid());
        ASSERT_TRUE(InstallationFiles::writeFile(file(QStringLiteral("VorbekClient")), "old client"));
        before = InstallationFiles::snapshot(installDir.path());
    }

    void serve(const QByteArray &package)
    {
        server.route(QStringLiteral("/deduroradize/download/programsig/vorbek"),
                     HostileHttpServer::plain(key.sign(package).toBase64()));
        server.route(QStringLiteral("/deduroradize/download/program/vorbek"), HostileHttpServer::plain(package));
    }

    Result run(const std::function<void(UpdateSession &)> &configure)
    {
        stages.clear();
        warnings.clear();
        UpdateSession session(server.url(QStringLiteral("/deduroradize/")), QStringLiteral("vorbek"), installDir.path(),
                              key.publicKeyPem());
        session.pauseMs = 0;
        session.onStage = [this](const QString &text) { stages.append(text); };
        session.onWarning = [this](const QString &, const QString &text) { warnings.append(text); };
        configure(session);
        return SessionRun::toEnd(session);
    }

    QString file(const QString &relative) const { return installDir.filePath(relative); }

    QString log() const { return QString::fromUtf8(InstallationFiles::readFile(file(PackageInstaller::logFileName()))); }

    // The one staging folder's file, "" without exactly one.
    QString stagedFile(const QString &name) const
    {
        const QStringList folders = InstallationFiles::stagingFolders(installDir.path());
        return folders.size() == 1 ? file(folders.first() + QLatin1Char('/') + name) : QString();
    }

    HostileHttpServer server;
    QTemporaryDir installDir;
    TestSigningKey key;
    QMap<QString, QString> before;
    QStringList stages;
    QStringList warnings;
};

} // namespace

// What is unpacked is the Updater's own copy of the bytes whose signature
// held, never the file on disk: the file overwritten with a same-size package
// nobody signed after its last comparison with the copy (which the unpacking
// would not see again) still installs the signed client.
TEST_F(PackageUnpackTest, TheCheckedCopyIsWhatIsUnpacked)
{
    TestZipArchive signedZip;
    signedZip.addFile("VorbekClient", "new client", false);
    const QByteArray package = signedZip.build();
    TestZipArchive unsignedZip;
    unsignedZip.addFile("VorbekClient", "bad client", false);
    const QByteArray unsignedPackage = unsignedZip.build();
    ASSERT_EQ(unsignedPackage.size(), package.size());
    serve(package);

    bool spoiled = false;
    QByteArray keptOnDisk;
    const Result result = run([&](UpdateSession &session) {
        session.onPackageCompared = [&] {
            spoiled = InstallationFiles::writeFile(stagedFile(QStringLiteral("update.zip.download")), unsignedPackage);
        };
        // Once everything is unpacked, before anything is installed.
        session.onInstallCheckpoint = [&] {
            if (keptOnDisk.isEmpty())
                keptOnDisk = InstallationFiles::readFile(stagedFile(QStringLiteral("update.zip")));
        };
    });

    EXPECT_EQ(result, Result::Installed);
    ASSERT_TRUE(spoiled);
    // The file the package was kept in holds the unsigned bytes by then.
    EXPECT_EQ(keptOnDisk, unsignedPackage);
    EXPECT_EQ(InstallationFiles::readFile(file(QStringLiteral("VorbekClient"))).toStdString(), "new client");
}

// A package that cannot be unpacked into the staging folder for want of room
// (a full disk, a quota used up) is sound: the window says the disk is full
// and a message names the file and why, as a download that cannot be stored
// does; another write failure says the files could not be written; neither
// reads as a package with bad content, which stays what a refused package
// says. The installation stays as it was and no staging folder is left.
TEST_F(PackageUnpackTest, AFullDiskWhileUnpackingIsSaidAsSuch)
{
    struct Case
    {
        const char *name;
        // The call on the staging folder's "temp" that fails, the path it
        // ends with, and the error; no call: a package with an unsafe path.
        const char *call;
        const char *path;
        int error;
        Result result;
        const char *logged;
    };
    const Case cases[] = {
        {"a file with the disk full", "write", "/temp/VorbekClient", ENOSPC, Result::UnpackDiskFull, "无法写入临时文件"},
        {"a folder with the quota used up", "mkdir", "/temp/resources", EDQUOT, Result::UnpackDiskFull,
         "无法创建临时文件夹"},
        {"a file with an I/O error", "write", "/temp/VorbekClient", EIO, Result::UnpackNotWritten, "无法写入临时文件"},
        {"a package with an unsafe path", nullptr, nullptr, 0, Result::BadPackage, "更新包含有不安全的路径"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestZipArchive zip;
        zip.addFile("VorbekClient", "new client");
        zip.addFile("resources/readme.txt", "程序包");
        if (!c.call)
            zip.addFile("../escaped.txt", "outside");
        serve(zip.build());
        QString failedPath;
        const Result result = run([&](UpdateSession &session) {
            session.fileFaultsForTests = [&](const char *call, const QString &path) {
                if (!c.call || QByteArray(call) != c.call || !path.endsWith(QLatin1String(c.path)))
                    return 0;
                failedPath = file(path);
                return c.error;
            };
        });

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stages.last().toStdString(), UpdateSession::resultText(c.result).toStdString());
        EXPECT_FALSE(stages.contains(UpdateSession::resultText(Result::Installed)));
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        if (c.call) {
            const QString reason = QStringLiteral("%1:%2").arg(failedPath, QString::fromLocal8Bit(std::strerror(c.error)));
            EXPECT_TRUE(log().contains(reason)) << reason.toStdString() << "\n" << log().toStdString();
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings.first().contains(QDir::toNativeSeparators(reason))) << warnings.first().toStdString();
            EXPECT_EQ(warnings.first().contains(QStringLiteral("磁盘空间不足")), c.result == Result::UnpackDiskFull)
                << warnings.first().toStdString();
        } else {
            EXPECT_EQ(warnings, QStringList());
        }
        EXPECT_EQ(InstallationFiles::snapshot(installDir.path()), before);
        EXPECT_EQ(InstallationFiles::stagingFolders(installDir.path()), QStringList());
    }
}
