#include "InstallationFiles.h"
#include "PackageInstaller.h"
#include "SessionRun.h"
#include "UpdateSession.h"

#include "support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace InstallationFiles;

namespace {

using Result = UpdateSession::Result;

// What updater_lock_probe (beside the test program) said: "locked", "held"
// or "failed: <reason>".
QString lockAsTheUpdatersAccount(const QString &lockFile)
{
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/updater_lock_probe"), {lockFile});
    if (!probe.waitForFinished(60000)) {
        probe.kill();
        probe.waitForFinished();
        return QStringLiteral("the probe did not end");
    }
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed()
           + QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
}

// The installation belongs to the account the Updater runs as: "nobody"
// when the test runs as root (the probe becomes it), the test's own
// otherwise. Root's files in it are another account's.
class UpdateLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        installDir = root.filePath(QStringLiteral("install"));
        lockFile = installDir + QLatin1Char('/') + PackageInstaller::lockFileName();
        outside = root.filePath(QStringLiteral("outside"));
        asRoot = ::geteuid() == 0;
        if (asRoot) {
            const passwd *nobody = ::getpwnam("nobody");
            ASSERT_NE(nobody, nullptr) << "the account \"nobody\" is needed";
            account = nobody->pw_uid;
            group = nobody->pw_gid;
        }
    }

    // A fresh installation, and a file outside it that links may lead to.
    void freshInstallation()
    {
        QDir(installDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(installDir));
        // Readable by the Updater's account: only the rules of the lock keep it out.
        ASSERT_TRUE(writeFile(outside, "outside", kOwnerRw | QFile::ReadGroup | QFile::ReadOther));
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        if (asRoot) {
            ASSERT_EQ(::chown(QFile::encodeName(installDir).constData(), account, group), 0);
        }
    }

    // A file of the Updater's account, with the given permissions.
    bool ownFile(mode_t mode) const
    {
        const QByteArray path = QFile::encodeName(lockFile);
        return writeFile(lockFile, QByteArray()) && (!asRoot || ::chown(path.constData(), account, group) == 0)
               && ::chmod(path.constData(), mode) == 0;
    }
    // A file of root's, seen by the Updater's account as another's.
    bool othersFile(mode_t mode) const
    {
        return writeFile(lockFile, QByteArray()) && ::chmod(QFile::encodeName(lockFile).constData(), mode) == 0;
    }

    Result startSession()
    {
        UpdateSession session(QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/")
                                       .arg(LocalHttpServer::closedPort())),
                              QStringLiteral("vorbek"), installDir, QByteArray());
        session.pauseMs = 0;
        session.onStage = [this](const QString &text) { lastStage = text; };
        session.onWarning = [this](const QString &, const QString &text) { warnings.append(text); };
        return SessionRun::toEnd(session);
    }

    QTemporaryDir root;
    QString installDir;
    QString lockFile;
    QString outside;
    bool asRoot = false;
    uid_t account = 0;
    gid_t group = 0;
    QString lastStage;
    QStringList warnings;
};

} // namespace

// flock needs no more than to read the file: a lock file the Updater's
// account may read locks, whoever made it and whatever its mode; one it
// cannot open, or that is not a regular file of its own name, stops the
// update with a message that names it, and nothing it leads to is touched.
TEST_F(UpdateLockTest, EveryStateOfTheLockFileLocksOrNamesIt)
{
    struct Case
    {
        const char *name;
        std::function<bool()> plant;
        bool locks;
        // Refused for root as well, so the Updater's message is seen here too.
        bool refusedForAnyone;
        // Made only by root for another account.
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"missing", [] { return true; }, true, false},
        {"read-only", [&] { return ownFile(0444); }, true, false},
        {"another account's, readable", [&] { return othersFile(0644); }, true, false, true},
        {"another account's, unreadable", [&] { return othersFile(0600); }, false, false, true},
        {"a symbolic link", [&] { return QFile::link(outside, lockFile); }, false, true},
        {"a dangling symbolic link",
         [&] { return QFile::remove(outside) && QFile::link(outside, lockFile); }, false, true},
        {"a hard link", [&] { return ::link(QFile::encodeName(outside), QFile::encodeName(lockFile)) == 0; }, false,
         true},
        {"a folder", [&] { return QDir().mkpath(lockFile); }, false, true},
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(lockFile).constData(), 0644) == 0; }, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !asRoot)
            continue;
        freshInstallation();
        ASSERT_TRUE(c.plant());
        const bool outsideThere = QFileInfo::exists(outside);

        const QString said = lockAsTheUpdatersAccount(lockFile);
        if (c.locks) {
            EXPECT_EQ(said.toStdString(), "locked");
            EXPECT_TRUE(QFileInfo(lockFile).isFile());
        } else {
            EXPECT_TRUE(said.startsWith(QStringLiteral("failed: "))) << said.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(outside), outsideThere);
        if (outsideThere) {
            EXPECT_EQ(readFile(outside), "outside");
        }

        warnings.clear();
        if (c.refusedForAnyone) {
            EXPECT_EQ(startSession(), Result::LockFailed);
            EXPECT_EQ(lastStage, UpdateSession::resultText(Result::LockFailed));
            ASSERT_EQ(warnings.size(), 1);
            EXPECT_TRUE(warnings.first().contains(lockFile)) << warnings.first().toStdString();
            EXPECT_TRUE(QString::fromUtf8(readFile(installDir + QStringLiteral("/update.txt"))).contains(lockFile));
            EXPECT_TRUE(stagingFolders(installDir).isEmpty());
        } else if (c.locks) {
            // Past the lock, the download fails (no service is there).
            EXPECT_EQ(startSession(), Result::SignatureDownloadFailed);
            EXPECT_TRUE(warnings.isEmpty());
        }
        EXPECT_EQ(QFileInfo::exists(outside), outsideThere);
    }
}

// A journal left as if an installation had placed the lock file: put back,
// it would remove the lock the running Updater holds, and the next Updater
// would make another and install beside it. The record is not trusted,
// nothing of it is undone, and the next Updater finds the lock held.
TEST_F(UpdateLockTest, AJournalNamingTheLockCannotLetASecondUpdaterIn)
{
    const QByteArray journals[] = {"place .update.lock\n", "backup .Update.Lock\nplace .Update.Lock\n"};
    for (const QByteArray &journal : journals) {
        SCOPED_TRACE(journal.constData());
        freshInstallation();
        ASSERT_TRUE(writeFile(installDir + QStringLiteral("/.update-cut/journal"), journal));
        ASSERT_TRUE(QDir().mkpath(installDir + QStringLiteral("/.update-cut/temp")));

        UpdateSession first(
            QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/").arg(LocalHttpServer::closedPort())),
            QStringLiteral("vorbek"), installDir, QByteArray());
        first.pauseMs = 0;
        QStringList firstWarnings;
        first.onWarning = [&firstWarnings](const QString &, const QString &text) { firstWarnings.append(text); };
        EXPECT_EQ(SessionRun::toEnd(first), Result::JournalUnreadable);
        EXPECT_TRUE(QFileInfo(lockFile).isFile());
        EXPECT_FALSE(stagingFolders(installDir).isEmpty());

        // The first still holds the lock.
        EXPECT_EQ(startSession(), Result::AlreadyRunning);
        EXPECT_EQ(lockAsTheUpdatersAccount(lockFile).toStdString(), "held");

        EXPECT_EQ(firstWarnings.size(), 1);
        EXPECT_TRUE(firstWarnings.value(0).contains(installDir + QStringLiteral("/.update-cut/journal")))
            << firstWarnings.value(0).toStdString();
    }
}
