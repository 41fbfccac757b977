/*
 * Crosses two writers with four kinds of target name and runs each of the eight pairs in a
 * temporary folder of its own. A pair plants the name, records its lstat data, calls the writer
 * through a std::function, then compares the name and an outside file with what they were before.
 * One writer is an UpdateSession run to its end on the test's event loop, the other is
 * UpgradeCommUtil::updateDefaultConfig fed by a local HTTP server. The server, the signing key and
 * the signed package are set up once and shared by the runs.
 */
#include "PackageInstaller.h"
#include "UpdateSession.h"
#include "upgrade/UpgradeCommUtil.h"

#include "support/LocalHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/TestZipArchive.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSegment = QStringLiteral("vorbek");

// A file that cannot be opened reads as empty, so comparing the result with non-empty text also
// fails when the file is missing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

struct stat statOf(const QString &path)
{
    // lstat describes the name itself, not what a link points to. If the call fails the struct
    // stays zeroed, so a vanished name shows up as a changed inode number.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace

// The files the Updater and the configuration refresh write into a folder
// whatever it holds: the Updater's log and a configuration file. A name there
// that is a symbolic link (to a read-only file elsewhere, or to nothing) or a
// second name of a file elsewhere is never written through, made writable or
// followed to make a file; the link stays as it is. A plain file is written.
TEST(LinkedTargetsTest, TheLogAndTheConfigurationAreNeverWrittenThroughALink)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.start());
    TestSigningKey key;
    TestZipArchive archive;
    archive.addFile("BrokerConfig.ini", "12\n");
    const QByteArray package = archive.build();
    LocalHttpServer::CannedResponse packageAnswer;
    packageAnswer.body = package;
    server.route(QStringLiteral("/deduroradize/download/setting/") + kSegment, packageAnswer);
    LocalHttpServer::CannedResponse signatureAnswer;
    // The signature covers the exact bytes served as the package and travels as base64 text.
    signatureAnswer.body = key.sign(package).toBase64();
    server.route(QStringLiteral("/deduroradize/download/settingsig/") + kSegment, signatureAnswer);

    struct Target
    {
        const char *name;
        QString fileName;
        // Writes into the folder; whether the writer said it succeeded.
        std::function<bool(const QString &folder)> write;
        // What a plain file holds afterwards.
        std::function<bool(const QByteArray &content)> written;
        // The writer fails when the name is a link (the Updater goes on
        // without its log).
        bool failsOnLinks;
    };
    const Target targets[] = {
        {"the Updater's log", PackageInstaller::logFileName(),
         [&](const QString &folder) {
             // This run is meant to fail: it is pointed at closedPort() and has to end in
             // SignatureDownloadFailed. That is enough here, since what matters is the log written
             // on the way.
             UpdateSession session(QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/")
                                            .arg(LocalHttpServer::closedPort())),
                                   kSegment, folder, QByteArray());
             session.pauseMs = 0;
             std::optional<UpdateSession::Result> result;
             // Set before start(), so that a result reported early is not lost.
             session.onFinished = [&result](UpdateSession::Result r) { result = r; };
             session.start();
             EXPECT_TRUE(waitFor([&result] { return result.has_value(); }));
             // An empty optional equals no result, so a session that never finishes makes the
             // writer return false.
             return result == UpdateSession::Result::SignatureDownloadFailed;
         },
         [](const QByteArray &content) {
             // The log is appended to: the planted "old\n" must still come first, with the failure
             // text somewhere after it.
             const QString failed = UpdateSession::resultText(UpdateSession::Result::SignatureDownloadFailed);
             return content.startsWith("old\n") && content.contains(failed.toUtf8());
         },
         false},
        {"a configuration file", QStringLiteral("BrokerConfig.ini"),
         [&](const QString &folder) {
             return UpgradeCommUtil::updateDefaultConfig(server.url(QStringLiteral("/deduroradize/")), kSegment,
                                                         folder, key.publicKeyPem());
         },
         [](const QByteArray &content) { return content == "12\n"; }, true},
    };
    enum class Shape { PlainFile, SymbolicLink, HardLink, DanglingLink };
    const std::pair<const char *, Shape> shapes[] = {
        {"a plain file", Shape::PlainFile},
        {"a symbolic link", Shape::SymbolicLink},
        {"a hard link", Shape::HardLink},
        {"a dangling symbolic link", Shape::DanglingLink},
    };
    for (const Target &target : targets) {
        for (const auto &[shapeName, shape] : shapes) {
            SCOPED_TRACE(std::string(target.name) + " as " + shapeName);
            QTemporaryDir root;
            ASSERT_TRUE(root.isValid());
            const QString folder = root.filePath(QStringLiteral("app"));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString name = folder + QLatin1Char('/') + target.fileName;
            // Beside the app folder, not in it, so a change here means a writer left its folder.
            const QString victim = root.filePath(QStringLiteral("victim"));
            ASSERT_TRUE(writeFile(victim, "outside"));
            // Done after the content is written, because the owner could not normally open the
            // file for writing any more. A hard link shares these permissions, as they belong to
            // the inode.
            ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            const QString nowhere = root.filePath(QStringLiteral("nowhere"));
            switch (shape) {
            case Shape::PlainFile:
                ASSERT_TRUE(writeFile(name, "old\n"));
                break;
            case Shape::SymbolicLink:
                ASSERT_TRUE(QFile::link(victim, name));
                break;
            case Shape::HardLink:
                // The victim's inode now has two names, so its link count is 2.
                ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(name).constData()), 0);
                break;
            case Shape::DanglingLink:
                // Succeeds although the target does not exist; a symbolic link merely stores a
                // path.
                ASSERT_TRUE(QFile::link(nowhere, name));
                break;
            }
            const struct stat planted = statOf(name);

            // With failsOnLinks false the log writer must report success for each shape. The
            // configuration writer must do so for the plain file and report failure for the three
            // links.
            EXPECT_EQ(target.write(folder), shape == Shape::PlainFile || !target.failsOnLinks);
            EXPECT_EQ(readFile(victim), "outside");
            // The mask drops the file type bits and leaves the permissions, to be compared with
            // the 0444 set above.
            EXPECT_EQ(statOf(victim).st_mode & 07777, 0444u);
            EXPECT_FALSE(QFileInfo::exists(nowhere));
            const struct stat after = statOf(name);
            if (shape == Shape::PlainFile) {
                EXPECT_TRUE(target.written(readFile(name))) << readFile(name).toStdString();
            } else {
                // The very link that was planted, untouched.
                EXPECT_EQ(after.st_ino, planted.st_ino);
                // Replacing a hard link by a new file would change the inode and drop the count
                // from 2 to 1; a chmod through it would show in the mode.
                EXPECT_EQ(after.st_mode, planted.st_mode);
                EXPECT_EQ(after.st_nlink, planted.st_nlink);
            }
        }
    }
}
