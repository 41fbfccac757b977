#include "InstallationFiles.h"
#include "PackageInstaller.h"
#include "SessionRun.h"
#include "UpdateSession.h"
#include "Updater.h"

#include "support/HostileHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/TestZipArchive.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using Result = UpdateSession::Result;
using Shape = HostileHttpServer::Shape;

namespace {

const QString kSignaturePath = QStringLiteral("/deduroradize/download/programsig/vorbek");
const QString kPackagePath = QStringLiteral("/deduroradize/download/program/vorbek");

// The Updater against a server of the test's choosing, installing into a
// temporary folder with an old client in it.
class UpdateDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(installDir.isValid());
        ASSERT_TRUE(InstallationFiles::writeFile(installDir.filePath(QStringLiteral("VorbekClient")), "old client"));
        TestZipArchive zip;
        zip.addFile("VorbekClient", "new client");
        package = zip.build();
    }

    // A run to its end; the log then holds its lines only.
    Result run(const std::function<void(UpdateSession &)> &configure = nullptr)
    {
        QFile::remove(QDir(installDir.path()).filePath(PackageInstaller::logFileName()));
        UpdateSession session(server.url(QStringLiteral("/deduroradize/")), QStringLiteral("vorbek"), installDir.path(),
                              key.publicKeyPem());
        session.pauseMs = 0;
        // The outcome is the last stage: what is left then is left while the
        // window stays open.
        session.onStage = [this](const QString &text) {
            stages.append(text);
            stagingAtLastStage = InstallationFiles::stagingFolders(installDir.path());
        };
        session.onWarning = [this](const QString &, const QString &text) { warnings.append(text); };
        if (configure)
            configure(session);
        return SessionRun::toEnd(session);
    }

    // A file of the one staging folder there is, its path ("" without one).
    QString stagedFile(const QString &name) const
    {
        const QStringList folders = InstallationFiles::stagingFolders(installDir.path());
        return folders.size() == 1 ? installDir.filePath(folders.first() + QLatin1Char('/') + name) : QString();
    }

    // The package file as a piece of an answer to the package's request
    // arrived: the bytes of that answer so far, and the file's.
    struct Seen
    {
        qint64 received;
        qint64 size;
        bool ownerOnly;
    };
    std::function<void(qint64, qint64)> packageFileWatch(QList<Seen> *seen) const
    {
        return [this, seen](qint64 received, qint64) {
            const QFileInfo file(stagedFile(QStringLiteral("update.zip.download")));
            seen->append({received, file.isFile() && !file.isSymLink() ? file.size() : -1,
                          file.permissions() == kOwnerOnly});
        };
    }

    // Every piece from the first given on in a file of the staging folder
    // that is the Updater's alone and holds every byte that came.
    static QString notHeld(const QList<Seen> &seen, int from = 0)
    {
        QString wrong;
        for (int i = from; i < seen.size(); ++i) {
            if (seen[i].size != seen[i].received || !seen[i].ownerOnly)
                wrong += QStringLiteral("at %1 bytes the file had %2, owner only %3\n")
                             .arg(seen[i].received)
                             .arg(seen[i].size)
                             .arg(seen[i].ownerOnly);
        }
        return wrong;
    }

    QString log() const
    {
        return QString::fromUtf8(
            InstallationFiles::readFile(QDir(installDir.path()).filePath(PackageInstaller::logFileName())));
    }

    static constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                     | QFile::WriteUser;

    HostileHttpServer server;
    QTemporaryDir installDir;
    TestSigningKey key;
    QByteArray package;
    QStringList stages;
    QStringList stagingAtLastStage;
    QStringList warnings;
};

} // namespace

// A signature that cannot be one (not base64, not 64 bytes) ends the run
// before the package is asked for; one of the right form that does not hold
// is judged after it.
TEST_F(UpdateDownloadTest, ASignatureWithoutItsFormFetchesNoPackage)
{
    struct Case
    {
        const char *name;
        QByteArray signature;
        int packageRequests;
        Result result;
        const char *logged;
    };
    const Case cases[] = {
        {"four bytes", "AAAA", 0, Result::BadSignature, "签名长度3字节，应为64字节，未下载更新包"},
        {"empty", "", 0, Result::BadSignature, "签名长度0字节，应为64字节，未下载更新包"},
        {"not base64", "!!!!", 0, Result::BadSignature, "签名不是base64格式，未下载更新包"},
        {"65 bytes", QByteArray(65, 's').toBase64(), 0, Result::BadSignature, "签名长度65字节，应为64字节，未下载更新包"},
        {"64 bytes that do not hold", QByteArray(64, 's').toBase64() + "\n", 1, Result::BadSignature, "签名与数据不符"},
        {"the package's own", key.sign(package).toBase64(), 1, Result::Installed, "更新包签名有效"},
    };
    server.route(kPackagePath, HostileHttpServer::plain(package));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kSignaturePath, HostileHttpServer::plain(c.signature));
        const int before = server.requestCount(kPackagePath);
        stages.clear();
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(server.requestCount(kPackagePath) - before, c.packageRequests);
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        if (c.result == Result::Installed) {
            ASSERT_TRUE(InstallationFiles::writeFile(installDir.filePath(QStringLiteral("VorbekClient")), "old client"));
        }
    }
}

// A download that does not come, or comes too slowly, ends within its
// deadline (the package's also at its low-speed limit), its redirects
// included, and the window and the log name the stage and the cause: a
// package slow on the connection the signature came on is too slow, as on
// a new one, not a connection never made.
TEST_F(UpdateDownloadTest, EachDownloadEndsWithinItsDeadlineAndNamesItsStage)
{
    struct Case
    {
        const char *name;
        QString path;
        Shape shape;
        // Redirects before the answer, each after this delay.
        int hopDelayMs;
        // The signature's connection is kept open for the package.
        bool kept;
        Result result;
        // A pattern of what the log says after "<address>的".
        const char *logged;
    };
    const Case cases[] = {
        {"silent signature", kSignaturePath, Shape::Silent, 0, false, Result::SignatureDownloadTimedOut,
         "应答超时：1000毫秒内未完成"},
        {"trickling signature", kSignaturePath, Shape::Trickling, 0, false, Result::SignatureDownloadTimedOut,
         "应答超时：1000毫秒内未完成"},
        {"silent package", kPackagePath, Shape::Silent, 0, false, Result::DownloadTimedOut,
         "应答过慢：连续1秒平均每秒不到1024字节"},
        {"trickling package", kPackagePath, Shape::Trickling, 0, false, Result::DownloadTimedOut,
         "应答过慢：连续1秒平均每秒不到1024字节"},
        {"silent package on the signature's connection", kPackagePath, Shape::Silent, 0, true,
         Result::DownloadTimedOut, "应答过慢：连续1秒平均每秒不到1024字节"},
        {"trickling package on the signature's connection", kPackagePath, Shape::Trickling, 0, true,
         Result::DownloadTimedOut, "应答过慢：连续1秒平均每秒不到1024字节"},
        // Interim answers bring nothing: waiting, as silence is.
        {"interim answers for the signature", kSignaturePath, Shape::Processing, 0, false,
         Result::SignatureDownloadTimedOut, "应答超时：1000毫秒内未完成"},
        {"interim answers for the package", kPackagePath, Shape::Processing, 0, false, Result::DownloadTimedOut,
         "应答过慢：连续1秒平均每秒不到1024字节"},
        // Five hops in time each, not all together: whichever hop the
        // deadline ends in, waiting for its connection or its answer.
        {"slow redirects of the signature", kSignaturePath, Shape::Plain, 300, false,
         Result::SignatureDownloadTimedOut, "(应答|连接)超时："},
    };
    const QByteArray signature = key.sign(package).toBase64();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer::Answer signatureAnswer = HostileHttpServer::plain(signature);
        signatureAnswer.keepOpen = c.kept;
        server.route(kSignaturePath, signatureAnswer);
        server.route(kPackagePath, HostileHttpServer::plain(package));
        HostileHttpServer::Answer answer = HostileHttpServer::shaped(c.shape);
        answer.body = signature;
        QString path = c.path;
        for (int hop = 1; c.hopDelayMs > 0 && hop <= UpdateSession::kMaxRedirects; ++hop) {
            const QString next = c.path + QStringLiteral("/hop%1").arg(hop);
            HostileHttpServer::Answer moved = HostileHttpServer::shaped(Shape::Redirect);
            moved.location = next.toUtf8();
            moved.delayMs = c.hopDelayMs;
            server.route(path, moved);
            path = next;
        }
        server.route(path, answer);
        stages.clear();
        const int connectionsBefore = server.connectionCount();
        const Result result = run([](UpdateSession &session) {
            session.signatureLimits.deadlineMs = 1000;
            session.packageLimits = {1024 * 1024, 10000, 1024, 1};
        });
        EXPECT_EQ(result, c.result);
        if (c.kept) {
            EXPECT_EQ(server.connectionCount() - connectionsBefore, 1);
        }
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        const QRegularExpression line(QRegularExpression::escape(UpdateSession::resultText(c.result) + QStringLiteral(": ")
                                                                  + server.url(c.path).toString())
                                      + QStringLiteral("(/hop\\d)?的") + QString::fromUtf8(c.logged));
        EXPECT_TRUE(line.match(log()).hasMatch()) << log().toStdString();
        EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "old client");
    }
}

// The package goes to a file of its own in the staging folder as it arrives
// (the Updater's alone, holding every byte that came and nothing of a
// redirect's body), is kept there as "update.zip", and what is installed is
// what that file holds: a byte of it changed on disk after the last piece
// came is a signature that does not hold. The staging folder goes at the end.
TEST_F(UpdateDownloadTest, ThePackageIsWrittenToItsOwnFileAndInstalledFromIt)
{
    struct Case
    {
        const char *name;
        bool changedOnDisk;
        Result result;
    };
    HostileHttpServer::Answer moved = HostileHttpServer::plain("<html>the package has moved</html>");
    moved.status = 302;
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/deduroradize/moved/vorbek")));
    // Stored, for pieces enough to see the file grow (four of the largest a
    // file is given at the least).
    const QByteArray filler(1024 * 1024, 'f');
    TestZipArchive zip;
    zip.addFile("VorbekClient", "new client");
    zip.addFile("resources/filler.bin", filler, false);
    package = zip.build();
    server.route(kSignaturePath, HostileHttpServer::plain(key.sign(package).toBase64()));
    server.route(kPackagePath, moved);
    server.route(QStringLiteral("/deduroradize/moved/vorbek"), HostileHttpServer::plain(package));
    for (const Case &c : {Case{"as it came", false, Result::Installed},
                          Case{"a byte changed on disk after it came", true, Result::BadSignature}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(InstallationFiles::writeFile(installDir.filePath(QStringLiteral("VorbekClient")), "old client"));
        QList<Seen> seen;
        QByteArray kept;
        QFile::Permissions keptMode;
        bool downloadFileLeft = true;
        const auto watch = packageFileWatch(&seen);
        const Result result = run([&](UpdateSession &session) {
            session.onProgress = [&](qint64 received, qint64 total) {
                watch(received, total);
                QFile file(stagedFile(QStringLiteral("update.zip.download")));
                if (c.changedOnDisk && received == package.size() && file.open(QIODevice::ReadWrite)) {
                    file.seek(package.size() / 2);
                    file.write("!");
                }
            };
            // Once unpacked, before anything is installed.
            session.onInstallCheckpoint = [&] {
                if (!kept.isEmpty())
                    return;
                kept = InstallationFiles::readFile(stagedFile(QStringLiteral("update.zip")));
                keptMode = QFileInfo(stagedFile(QStringLiteral("update.zip"))).permissions();
                downloadFileLeft = QFileInfo::exists(stagedFile(QStringLiteral("update.zip.download")));
            };
        });
        EXPECT_EQ(result, c.result);
        // The redirect's body counted, and dropped.
        ASSERT_GT(seen.size(), 3);
        EXPECT_EQ(seen.first().received, moved.body.size());
        EXPECT_EQ(seen.first().size, 0);
        EXPECT_EQ(notHeld(seen, 1), QString());
        EXPECT_EQ(seen.last().size, package.size());
        EXPECT_TRUE(stagingAtLastStage.isEmpty()) << stagingAtLastStage.join(' ').toStdString();
        if (c.result == Result::Installed) {
            EXPECT_EQ(kept, package);
            EXPECT_EQ(keptMode, kOwnerOnly);
            EXPECT_FALSE(downloadFileLeft);
            EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "new client");
            EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("resources/filler.bin"))), filler);
        } else {
            EXPECT_TRUE(log().contains(QStringLiteral("签名与数据不符"))) << log().toStdString();
            EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "old client");
        }
    }
}

// Whatever ends the package's download short of an installation (its cap,
// a transfer cut short, a signature that does not hold, a disk that fills
// up or a file that cannot be made) removes the package file with its
// staging folder, and the installation stays as it was. A file that cannot
// be written is a failed download that says which file and why, in the log
// and in a message.
TEST_F(UpdateDownloadTest, ThePackageFileGoesWithEveryRefusal)
{
    struct Case
    {
        const char *name;
        HostileHttpServer::Answer answer;
        // The n-th write of the package file (its making is the first)
        // fails with this error; 0: none does.
        int failingWrite;
        int error;
        Result result;
        const char *logged;
        bool warned;
    };
    TestZipArchive other;
    other.addFile("VorbekClient", "a client nobody signed");
    const HostileHttpServer::Answer endless = HostileHttpServer::shaped(Shape::EndlessChunkedBody);
    const Case cases[] = {
        {"endless body", endless, 0, 0, Result::DownloadFailed, "应答已拒绝：超过1048576字节", false},
        {"chunked without its last chunk", HostileHttpServer::shaped(Shape::ChunkedWithoutLastChunk), 0, 0,
         Result::DownloadFailed, "应答不完整", false},
        {"Content-Length 252 with 126 bytes", HostileHttpServer::shaped(Shape::LengthLongerThanBody), 0, 0,
         Result::DownloadFailed, "应答不完整", false},
        {"a package the signature is not for", HostileHttpServer::plain(other.build()), 0, 0, Result::BadSignature,
         "签名与数据不符", false},
        {"a disk full after the first piece", endless, 3, ENOSPC, Result::DownloadFailed,
         "的应答无法保存：无法写入%1:%2", true},
        {"a file that cannot be made", HostileHttpServer::plain(package), 1, EACCES, Result::DownloadFailed,
         "无法创建%1:%2", true},
    };
    server.route(kSignaturePath, HostileHttpServer::plain(key.sign(package).toBase64()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kPackagePath, c.answer);
        stages.clear();
        warnings.clear();
        QList<Seen> seen;
        QString packageFile;
        int writes = 0;
        const auto watch = packageFileWatch(&seen);
        const int requestsBefore = server.requestCount(kPackagePath);
        const Result result = run([&](UpdateSession &session) {
            session.packageLimits.maxBodyBytes = 1024 * 1024;
            session.onProgress = watch;
            session.fileFaultsForTests = [&](const char *call, const QString &file) {
                if (QByteArray(call) != "write" || !file.endsWith(QLatin1String("/update.zip.download")))
                    return 0;
                packageFile = installDir.filePath(file);
                return ++writes == c.failingWrite ? c.error : 0;
            };
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        const QString logged = c.error == 0 ? QString::fromUtf8(c.logged)
                                            : QString::fromUtf8(c.logged).arg(packageFile,
                                                                              QString::fromLocal8Bit(std::strerror(c.error)));
        EXPECT_TRUE(log().contains(logged)) << logged.toStdString() << "\n" << log().toStdString();
        EXPECT_EQ(warnings.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_TRUE(warnings.value(0).contains(QDir::toNativeSeparators(packageFile)))
                << warnings.value(0).toStdString();
        }
        // A package with nowhere to go is not asked for.
        EXPECT_EQ(server.requestCount(kPackagePath) - requestsBefore, c.failingWrite == 1 ? 0 : 1);
        EXPECT_EQ(seen.isEmpty(), c.failingWrite == 1);
        EXPECT_EQ(notHeld(seen), QString());
        EXPECT_TRUE(stagingAtLastStage.isEmpty()) << stagingAtLastStage.join(' ').toStdString();
        EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "old client");
    }
}

// What is installed is the Updater's own copy of the bytes whose signature
// it checked: a package file changed on disk (overwritten by a same-size zip
// nobody signed, cut short, unreadable) at any point before the unpacking
// ends the run with its name, installs nothing, never takes the Updater down
// (a cut file read through a mapping is a SIGBUS) and leaves no staging
// folder.
TEST_F(UpdateDownloadTest, ThePackageFileChangedOnDiskIsNeverInstalled)
{
    enum class When { LastPieceCame, SignatureChecked };
    struct Case
    {
        const char *name;
        When when;
        // Done to the package file then; empty: a read that fails.
        std::function<bool(const QString &file)> spoil;
        Result result;
        const char *logged;
    };
    // Stored, so that the unsigned package is as long as the signed one;
    // pages past the cut, so that a mapping of the cut file would fault.
    const QByteArray filler(64 * 1024, 'f');
    TestZipArchive signedZip;
    signedZip.addFile("VorbekClient", "new client", false);
    signedZip.addFile("resources/filler.bin", filler, false);
    package = signedZip.build();
    TestZipArchive unsignedZip;
    unsignedZip.addFile("VorbekClient", "bad client", false);
    unsignedZip.addFile("resources/filler.bin", filler, false);
    const QByteArray unsignedPackage = unsignedZip.build();
    ASSERT_EQ(unsignedPackage.size(), package.size());
    const auto overwrite = [unsignedPackage](const QString &file) {
        QFile out(file);
        return out.open(QIODevice::ReadWrite) && out.write(unsignedPackage) == unsignedPackage.size();
    };
    const auto truncate = [](const QString &file) { return QFile::resize(file, 40); };
    const Case cases[] = {
        {"overwritten after its check", When::SignatureChecked, overwrite, Result::PackageChanged,
         "更新包文件已被改动："},
        {"cut short after its check", When::SignatureChecked, truncate, Result::PackageChanged, "更新包文件已被改动："},
        {"overwritten before it is read", When::LastPieceCame, overwrite, Result::BadSignature, "签名与数据不符"},
        {"cut short before it is read", When::LastPieceCame, truncate, Result::PackageChanged, "现有40字节"},
        {"unreadable", When::LastPieceCame, nullptr, Result::PackageUnreadable, "无法读取"},
    };
    server.route(kSignaturePath, HostileHttpServer::plain(key.sign(package).toBase64()));
    server.route(kPackagePath, HostileHttpServer::plain(package));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stages.clear();
        bool spoiled = false;
        const auto spoil = [&](When when) {
            if (c.when != when || spoiled || !c.spoil)
                return;
            spoiled = c.spoil(stagedFile(QStringLiteral("update.zip.download")));
            EXPECT_TRUE(spoiled);
        };
        const Result result = run([&](UpdateSession &session) {
            session.onProgress = [&](qint64 received, qint64) {
                if (received == package.size())
                    spoil(When::LastPieceCame);
            };
            const auto showStage = session.onStage;
            session.onStage = [&, showStage](const QString &text) {
                if (text == QStringLiteral("正在写入临时文件"))
                    spoil(When::SignatureChecked);
                showStage(text);
            };
            session.fileFaultsForTests = [&c](const char *call, const QString &file) {
                return !c.spoil && QByteArray(call) == "read" && file.endsWith(QLatin1String("/update.zip.download"))
                           ? EIO
                           : 0;
            };
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "old client");
        EXPECT_TRUE(stagingAtLastStage.isEmpty()) << stagingAtLastStage.join(' ').toStdString();
        EXPECT_FALSE(stages.contains(UpdateSession::resultText(Result::Installed)));
    }
}

// A package is given up as soon as the rest it announced cannot come before
// the deadline at the pace of the last low-speed window, however far above
// the low-speed limit it trickles. One without a length (chunked, or ended
// by a close) announces no rest: at a steady pace above the limit it comes
// whole, however many windows it takes (its cap taken for its rest had
// given up every such package slower than the cap over the deadline), and
// only the deadline ends one that never ends; below the limit it ends
// within its window.
TEST_F(UpdateDownloadTest, OnlyAnAnnouncedRestIsJudgedByTheTimeLeft)
{
    struct Case
    {
        const char *name;
        Shape shape;
        bool chunked;
        // Sent (announced with TricklingWithLength); empty: filler, 100 MB
        // of it with a length.
        QByteArray body;
        int trickleBytes;
        int deadlineMs;
        Result result;
        const char *logged;
    };
    TestZipArchive zip;
    zip.addFile("VorbekClient", "new client");
    zip.addFile("resources/filler.bin", QByteArray(30 * 1024, 'f'), false);
    package = zip.build();
    // 11 KB a second, a piece each tenth of a second: the package takes
    // three low-speed windows. Pieces that small and that close keep a late
    // wake-up of the server's (half a second and more on a busy machine)
    // from leaving a whole window without a byte.
    constexpr int kPieceMs = 100;
    constexpr int kSteady = 1120;
    const Case cases[] = {
        {"100 MB at 11 KB a second", Shape::TricklingWithLength, false, QByteArray(), kSteady, 60000,
         Result::DownloadTooSlow, "应答过慢：最近1秒平均每秒"},
        {"30 KB at 11 KB a second", Shape::TricklingWithLength, false, package, kSteady, 60000, Result::Installed,
         "更新包签名有效"},
        {"no length at 11 KB a second, ended by a close", Shape::TricklingWithoutLength, false, package, kSteady,
         60000, Result::Installed, "更新包签名有效"},
        {"no length at 11 KB a second, chunked", Shape::TricklingWithoutLength, true, package, kSteady, 60000,
         Result::Installed, "更新包签名有效"},
        {"no length at full speed, ended by a close", Shape::UntilClose, false, package, kSteady, 60000,
         Result::Installed, "更新包签名有效"},
        {"no length at full speed, chunked", Shape::Chunked, false, package, kSteady, 60000, Result::Installed,
         "更新包签名有效"},
        {"no length at 11 KB a second without end", Shape::Trickling, true, QByteArray(), kSteady, 3000,
         Result::DownloadTimedOut, "应答超时："},
        {"no length at 1 KB a second", Shape::Trickling, false, QByteArray(), 100, 60000, Result::DownloadTimedOut,
         "应答过慢：连续1秒平均每秒不到1024字节"},
    };
    server.route(kSignaturePath, HostileHttpServer::plain(key.sign(package).toBase64()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(InstallationFiles::writeFile(installDir.filePath(QStringLiteral("VorbekClient")), "old client"));
        HostileHttpServer::Answer trickle = HostileHttpServer::shaped(c.shape);
        trickle.body = c.body;
        trickle.size = 100LL * 1000 * 1000;
        trickle.trickleBytes = c.trickleBytes;
        trickle.trickleIntervalMs = kPieceMs;
        trickle.trickleChunked = c.chunked;
        server.route(kPackagePath, trickle);
        // The case before ended its trickle as its client closed: the count
        // from here on is this case's alone.
        ASSERT_TRUE(waitFor([&] { return server.tricklesRunning() == 0; }));
        const qint64 before = server.trickledBytes();
        stages.clear();
        const Result result = run([&c](UpdateSession &session) {
            // The low-speed window's second.
            session.packageLimits = {200LL * 1000 * 1000, c.deadlineMs, 1024, 1, true};
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(stages.last(), UpdateSession::resultText(c.result));
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
        if (c.result == Result::Installed) {
            EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "new client");
        } else {
            // Ended within a few windows of its end, not at the minute: no
            // more than ten seconds of the trickle came.
            EXPECT_LT(server.trickledBytes() - before, 10 * (1000 / kPieceMs) * c.trickleBytes);
            EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "old client");
        }
        EXPECT_TRUE(stagingAtLastStage.isEmpty()) << stagingAtLastStage.join(' ').toStdString();
    }
}

// A package slower than its low-speed limit on average over the window ends
// within about a window of its start, however it comes: in bursts that lift
// a few seconds' pace above the limit now and then (a package just below
// 1 KiB a second had run for 209-263 s against a window of 60), or steadily.
TEST_F(UpdateDownloadTest, APackageBelowItsLowSpeedLimitEndsWithinItsWindow)
{
    struct Case
    {
        const char *name;
        int trickleBytes;
        int trickleIntervalMs;
    };
    const Case cases[] = {
        {"4,000 bytes every 4 s", 4000, 4000},
        {"500 bytes every half second", 500, 500},
    };
    server.route(kSignaturePath, HostileHttpServer::plain(key.sign(package).toBase64()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer::Answer trickle = HostileHttpServer::shaped(Shape::Trickling);
        trickle.trickleBytes = c.trickleBytes;
        trickle.trickleIntervalMs = c.trickleIntervalMs;
        server.route(kPackagePath, trickle);
        // The case before ended its trickle as its client closed: the count
        // from here on is this case's alone.
        ASSERT_TRUE(waitFor([&] { return server.tricklesRunning() == 0; }));
        const qint64 before = server.trickledBytes();
        stages.clear();
        const Result result = run([](UpdateSession &session) {
            // The low-speed rule alone.
            session.packageLimits = {1024 * 1024, 120000, 1024, 8, false};
        });
        EXPECT_EQ(result, Result::DownloadTimedOut);
        EXPECT_TRUE(log().contains(QStringLiteral("应答过慢：连续8秒平均每秒不到1024字节"))) << log().toStdString();
        // Ended before the 12th second (the window, the second or two it may
        // take to be seen, a burst at its end): 12,000 bytes at most came.
        EXPECT_LE(server.trickledBytes() - before, 12 * 1000);
        EXPECT_EQ(InstallationFiles::readFile(installDir.filePath(QStringLiteral("VorbekClient"))), "old client");
    }
}

// "取消更新", clicked while the package trickles in, ends the run at once:
// nothing installed, no staging folder, the outcome in the window and the
// log, and "更新完毕" to leave. Once the installation begins it can no longer
// be clicked.
TEST_F(UpdateDownloadTest, ACancelClickedDuringTheDownloadLeavesTheInstallationAsItWas)
{
    server.route(kSignaturePath, HostileHttpServer::plain(key.sign(package).toBase64()));
    HostileHttpServer::Answer trickle = HostileHttpServer::shaped(Shape::TricklingWithLength);
    trickle.size = 100LL * 1000 * 1000;
    trickle.trickleBytes = 64 * 1024;
    trickle.trickleIntervalMs = 200;
    server.route(kPackagePath, trickle);
    const QMap<QString, QString> before = InstallationFiles::snapshot(installDir.path());
    {
        UpdateSession session(server.url(QStringLiteral("/deduroradize/")), QStringLiteral("vorbek"), installDir.path(),
                              key.publicKeyPem());
        session.pauseMs = 0;
        Updater window(&session);
        window.show();
        auto *cancel = window.findChild<QPushButton *>(QStringLiteral("btnCancelUpdate"));
        ASSERT_TRUE(cancel);
        EXPECT_TRUE(cancel->isEnabled());
        EXPECT_EQ(cancel->text(), QStringLiteral("取消更新"));
        window.startDownload();
        ASSERT_TRUE(waitFor([&] { return window.progressValue() > 0 || server.trickledBytes() > 128 * 1024; }));
        QTest::mouseClick(cancel, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return window.canFinish(); }));
        EXPECT_EQ(window.currentProcessText(), UpdateSession::resultText(Result::Cancelled));
        EXPECT_FALSE(cancel->isEnabled());
        EXPECT_FALSE(window.canCancel());
        EXPECT_TRUE(log().contains(UpdateSession::resultText(Result::Cancelled))) << log().toStdString();
        EXPECT_TRUE(InstallationFiles::stagingFolders(installDir.path()).isEmpty());
        EXPECT_EQ(InstallationFiles::snapshot(installDir.path()), before);
    }

    // Cancelled after the check, in the pause before the unpacking: the
    // unpacking due then never comes.
    server.route(kPackagePath, HostileHttpServer::plain(package));
    {
        UpdateSession checked(server.url(QStringLiteral("/deduroradize/")), QStringLiteral("vorbek"),
                              installDir.path(), key.publicKeyPem());
        checked.pauseMs = 0;
        bool installingStarted = false;
        checked.onInstalling = [&] { installingStarted = true; };
        checked.onStage = [&](const QString &text) {
            if (text == QStringLiteral("正在写入临时文件")) {
                EXPECT_TRUE(checked.cancel());
            }
        };
        EXPECT_EQ(SessionRun::toEnd(checked), Result::Cancelled);
        bool later = false;
        QTimer::singleShot(50, [&] { later = true; });
        ASSERT_TRUE(waitFor([&] { return later; }));
        EXPECT_FALSE(installingStarted);
        EXPECT_EQ(InstallationFiles::snapshot(installDir.path()), before);
    }

    // A run that reached its installation offers no cancel any more.
    UpdateSession installing(server.url(QStringLiteral("/deduroradize/")), QStringLiteral("vorbek"),
                             installDir.path(), key.publicKeyPem());
    installing.pauseMs = 0;
    Updater second(&installing);
    bool cancellableWhileInstalling = true;
    const auto showStage = installing.onStage;
    installing.onStage = [&](const QString &text) {
        if (text == QStringLiteral("正在解压缩"))
            cancellableWhileInstalling = second.canCancel() || installing.canCancel();
        showStage(text);
    };
    second.startDownload();
    ASSERT_TRUE(waitFor([&] { return second.canFinish(); }));
    EXPECT_FALSE(cancellableWhileInstalling);
    EXPECT_FALSE(installing.cancel());
    EXPECT_EQ(second.currentProcessText(), UpdateSession::resultText(Result::Installed));
}

// An address is written into the log as it is, whatever it holds: a "%2" of
// a percent-encoded address is no place for the next value.
TEST_F(UpdateDownloadTest, AddressesReachTheLogWhole)
{
    struct Case
    {
        const char *name;
        HostileHttpServer::Answer answer;
        Result result;
        const char *logged;
    };
    const QByteArray looping = "/deduroradize/download/programsig/a%2Fb";
    HostileHttpServer::Answer loop = HostileHttpServer::shaped(Shape::Redirect);
    loop.location = looping;
    HostileHttpServer::Answer missing = HostileHttpServer::plain("gone");
    missing.status = 404;
    const Case cases[] = {
        {"too many redirects", loop, Result::TooManyRedirects, "a%2Fb 第6次重定向"},
        {"a status", missing, Result::SignatureDownloadFailed, "a%2Fb status:404"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer::Answer first = HostileHttpServer::shaped(Shape::Redirect);
        first.location = looping;
        server.route(kSignaturePath, first);
        server.route(QString::fromLatin1(looping), c.answer);
        EXPECT_EQ(run(), c.result);
        EXPECT_TRUE(log().contains(QString::fromUtf8(c.logged))) << log().toStdString();
    }
}
