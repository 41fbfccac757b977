#include "InstallationFiles.h"
#include "PackageInstaller.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace InstallationFiles;

// Journals planted in a staging folder as a run cut short could leave them
// (or as no run would): the recovery acts on complete, well-formed records
// only, and keeps a folder whose journal it cannot trust.
TEST(InstallJournalTest, OnlyCompleteWellFormedRecordsAreActedOn)
{
    struct Case
    {
        const char *name;
        QByteArray journal;
        bool trusted;
    };
    const Case cases[] = {
        // "new.txt" is the user's own file: the record naming it never ended,
        // so its step never began.
        {"record cut short", "mkdir plugins\nplace plugins%2Fa.txt\nplace new.txt", true},
        {"unknown step", "mkdir plugins\nplace plugins%2Fa.txt\nmove new.txt\n", false},
        {"name out of the installation", "mkdir plugins\nplace ..%2Fnew.txt\n", false},
        {"commit with a name", "mkdir plugins\ncommit now\n", false},
        // Read up to the NUL, the name would be the user's new.txt.
        {"name with a NUL", "mkdir plugins\nplace new.txt%00.part\n", false},
        {"name not UTF-8", "mkdir plugins\nplace new.txt%FF\n", false},
        // The Updater's own names: no installation places them.
        {"the Updater's lock", "mkdir plugins\nplace .update.lock\n", false},
        {"the Updater's log", "mkdir plugins\nplace update.txt\n", false},
        {"a staging folder", "mkdir plugins\nmkdir .update-other\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString installDir = root.filePath(QStringLiteral("install"));
        ASSERT_TRUE(writeFile(installDir + QStringLiteral("/new.txt"), "the user's own"));
        ASSERT_TRUE(writeFile(root.filePath(QStringLiteral("new.txt")), "outside"));
        // The run cut short had made "plugins" and moved a.txt into it.
        ASSERT_TRUE(writeFile(installDir + QStringLiteral("/plugins/a.txt"), "new"));
        const QString staging = installDir + QStringLiteral("/.update-cut");
        ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/temp")));
        ASSERT_TRUE(writeFile(staging + QStringLiteral("/journal"), c.journal));

        const PackageInstaller::Recovery recovery = PackageInstaller::recoverInterrupted(installDir);
        EXPECT_EQ(recovery.ok(), c.trusted) << recovery.errorText.toStdString();
        EXPECT_EQ(readFile(installDir + QStringLiteral("/new.txt")), "the user's own");
        EXPECT_EQ(readFile(root.filePath(QStringLiteral("new.txt"))), "outside");
        EXPECT_EQ(QDir(installDir + QStringLiteral("/plugins")).exists(), !c.trusted);
        EXPECT_EQ(stagingFolders(installDir).isEmpty(), c.trusted);
        if (!c.trusted) {
            EXPECT_TRUE(recovery.errorText.contains(QStringLiteral("已损坏"))) << recovery.errorText.toStdString();
            EXPECT_EQ(recovery.backupFolder, staging + QStringLiteral("/backup"));
        }
    }
}

// A folder the journal says was made holds what the installer did not put
// there (it was there already, or something came into it since): the
// rollback leaves it and succeeds, and every later start goes on. An empty
// one it made goes.
TEST(InstallJournalTest, AMadeFolderThatHoldsMoreIsLeftAndTheRollbackSucceeds)
{
    QTemporaryDir root;
    const QString installDir = root.filePath(QStringLiteral("install"));
    ASSERT_TRUE(writeFile(installDir + QStringLiteral("/lib/own.txt"), "the user's own"));
    ASSERT_TRUE(QDir().mkpath(installDir + QStringLiteral("/plugins")));
    const QString staging = installDir + QStringLiteral("/.update-cut");
    ASSERT_TRUE(QDir().mkpath(staging + QStringLiteral("/temp")));
    ASSERT_TRUE(writeFile(staging + QStringLiteral("/journal"), "mkdir lib\nmkdir plugins\n"));

    const PackageInstaller::Recovery recovery = PackageInstaller::recoverInterrupted(installDir);
    EXPECT_TRUE(recovery.ok()) << recovery.errorText.toStdString();
    EXPECT_EQ(readFile(installDir + QStringLiteral("/lib/own.txt")), "the user's own");
    EXPECT_FALSE(QDir(installDir + QStringLiteral("/plugins")).exists());
    EXPECT_TRUE(stagingFolders(installDir).isEmpty());
}
