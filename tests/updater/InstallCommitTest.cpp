#include "InstallationFiles.h"
#include "PackageInstaller.h"

#include "support/TestZipArchive.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace InstallationFiles;

namespace {

bool writeOldInstallation(const QString &installDir)
{
    return writeFile(installDir + QStringLiteral("/VorbekClient"), "old client", kOwnerRwx)
           && writeFile(installDir + QStringLiteral("/resources/readme.txt"), "old readme");
}

QByteArray package()
{
    TestZipArchive zip;
    zip.addFile("VorbekClient", "new client");
    zip.addFile("resources/readme.txt", "new readme");
    zip.addFile("plugins/plugin.txt", "new plugin");
    return zip.build();
}

} // namespace

// The commit's record is written but its sync fails, so it may or may not be
// on disk. It is never believed after a rollback: the record is cut off
// again before anything is put back, and when that fails nothing is put back
// (every new file is in place, so the installation is whole either way) and
// the next start goes the way the journal says. Whatever the rollback then
// does, the next start never takes the installation for the new one while
// the old files are half back, nor removes their backup.
TEST(InstallCommitTest, ACommitWhoseSyncFailedIsNeverBelievedAfterARollback)
{
    struct Case
    {
        const char *name;
        bool cutFails;
        bool rollbackFails;
        // What the installation is after the next start.
        bool endsNew;
    };
    const Case cases[] = {
        {"record cut off, rollback succeeds", false, false, false},
        {"record cut off, rollback fails", false, true, false},
        {"record not cut off", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString reference = root.filePath(QStringLiteral("reference"));
        ASSERT_TRUE(writeOldInstallation(reference));
        const QMap<QString, QString> oldFiles = snapshot(reference);
        {
            PackageInstaller whole(reference);
            ASSERT_TRUE(whole.createStaging() && whole.unpack(package()) && whole.install());
        }
        const QMap<QString, QString> newFiles = snapshot(reference);

        const QString installDir = root.filePath(QStringLiteral("install"));
        ASSERT_TRUE(writeOldInstallation(installDir));
        PackageInstaller installer(installDir);
        ASSERT_TRUE(installer.createStaging() && installer.unpack(package()));
        const QString journal = installer.stagingName() + QStringLiteral("/journal");
        bool committing = false;
        installer.setFileFaultsForTests([&](const char *call, const QString &path) {
            const QByteArray what(call);
            if (what == "fsync" && path == journal && readFile(installDir + QLatin1Char('/') + journal).endsWith("commit\n"))
                committing = true;
            if (!committing)
                return 0;
            if (what == "fsync" && path == journal)
                return EIO;
            if (what == "truncate")
                return c.cutFails ? EIO : 0;
            return c.rollbackFails && what == "rename" ? EIO : 0;
        });
        EXPECT_FALSE(installer.install());
        EXPECT_TRUE(committing);
        EXPECT_EQ(installer.keepsBackup(), c.cutFails || c.rollbackFails);
        const QByteArray kept = readFile(installDir + QLatin1Char('/') + journal);
        EXPECT_EQ(kept.endsWith("commit\n"), c.cutFails) << kept.toStdString();
        installer.setFileFaultsForTests(nullptr);
        installer.removeStaging();

        const PackageInstaller::Recovery recovery = PackageInstaller::recoverInterrupted(installDir);
        EXPECT_TRUE(recovery.ok()) << recovery.errorText.toStdString();
        EXPECT_EQ(snapshot(installDir), c.endsNew ? newFiles : oldFiles);
        EXPECT_TRUE(stagingFolders(installDir).isEmpty());
    }
}
