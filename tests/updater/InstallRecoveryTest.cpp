#include "InstallProbeProcess.h"
#include "InstallationFiles.h"
#include "PackageInstaller.h"

#include "platform/FileLock.h"

#include "support/TestZipArchive.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace InstallationFiles;

namespace {

// The installation a package finds: a program, a file in a folder, a file
// the package leaves alone and a folder where a failing package puts a file.
bool writeOldInstallation(const QString &installDir)
{
    return writeFile(installDir + QStringLiteral("/VorbekClient"), "old client", kOwnerRwx)
            && writeFile(installDir + QStringLiteral("/resources/readme.txt"), "old readme")
            && writeFile(installDir + QStringLiteral("/keep.txt"), "not in the package")
            && writeFile(installDir + QStringLiteral("/blocked/inner.txt"), "a folder");
}

// Replaces two files, adds one in two new folders and one at the top; the
// failing package then meets a folder where its last file goes.
QByteArray package(bool failing)
{
    TestZipArchive zip;
    zip.addFile("VorbekClient", "new client");
    zip.addFile("resources/readme.txt", "new readme");
    zip.addFile("plugins/deep/plugin.txt", "new plugin");
    zip.addFile("new.txt", "new file");
    if (failing)
        zip.addFile("blocked", "cannot replace a folder");
    return zip.build();
}

// The probe takes the installation's lock first: its file is opened, then
// locked.
constexpr int kLockCheckpoints = 2;

QMap<QString, QString> withoutStaging(QMap<QString, QString> files)
{
    for (auto it = files.begin(); it != files.end();)
        it = it.key().startsWith(QLatin1String(".update-")) ? files.erase(it) : std::next(it);
    return files;
}

} // namespace

// An installation killed at each of its checkpoints (the lock's file made,
// the lock taken, after every journal record is on disk, after every step of
// a rollback), then what the next start of the Updater runs: it takes the
// lock, whatever the kill left, and its recovery leaves the installation
// byte for byte the old one or the new one, and no staging folder.
TEST(InstallRecoveryTest, AKillAtAnyStepIsFinishedOrPutBackAtTheNextStart)
{
    struct Case
    {
        const char *name;
        bool failing;
        int uninterruptedExit;
    };
    const Case cases[] = {
        {"installation that succeeds", false, 0},
        {"installation that fails and is put back", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString packageFile = root.filePath(QStringLiteral("update.zip"));
        ASSERT_TRUE(writeFile(packageFile, package(c.failing)));

        const QString reference = root.filePath(QStringLiteral("reference"));
        ASSERT_TRUE(writeOldInstallation(reference));
        const QMap<QString, QString> oldFiles = snapshot(reference);
        const InstallProbeProcess::Outcome whole = InstallProbeProcess::run(reference, packageFile, 0);
        ASSERT_EQ(whole.exitCode, c.uninterruptedExit) << whole.errors.toStdString();
        const QMap<QString, QString> newFiles = snapshot(reference);
        ASSERT_EQ(readFile(reference + QStringLiteral("/VorbekClient")), c.failing ? "old client" : "new client");
        ASSERT_GT(whole.checkpoints, kLockCheckpoints + 8);

        int mixed = 0;
        for (int checkpoint = 1; checkpoint <= whole.checkpoints; ++checkpoint) {
            SCOPED_TRACE(checkpoint);
            const QString installDir = root.filePath(QStringLiteral("install%1").arg(checkpoint));
            ASSERT_TRUE(writeOldInstallation(installDir));
            const InstallProbeProcess::Outcome killed = InstallProbeProcess::run(installDir, packageFile, checkpoint);
            ASSERT_TRUE(killed.killed) << killed.errors.toStdString();
            // Killed while it took the lock, it had made nothing else.
            ASSERT_EQ(stagingFolders(installDir).isEmpty(), checkpoint <= kLockCheckpoints);
            const QMap<QString, QString> left = withoutStaging(snapshot(installDir));
            mixed += left != oldFiles && left != newFiles ? 1 : 0;

            FileLock nextStart;
            QString error;
            ASSERT_EQ(nextStart.tryLock(installDir + QStringLiteral("/.update.lock"), &error), FileLock::Result::Locked)
                << error.toStdString();
            const PackageInstaller::Recovery recovery = PackageInstaller::recoverInterrupted(installDir);
            EXPECT_TRUE(recovery.ok()) << recovery.errorText.toStdString();
            // The last checkpoint is the commit: only then is the new one whole.
            const bool committed = !c.failing && checkpoint == whole.checkpoints;
            EXPECT_EQ(snapshot(installDir), committed ? newFiles : oldFiles);
            EXPECT_TRUE(stagingFolders(installDir).isEmpty());
        }
        // Kills in the middle left neither installation, so the recovery had
        // something to put right.
        EXPECT_GT(mixed, whole.checkpoints / 2);
    }
}
