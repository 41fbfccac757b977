/*
 * Checks the choice of data directory against real folders in a temporary tree, the copying of
 * shipped files into the user's folder, and the pinning of a relative path. The pinned path
 * belongs to the process and not to a fixture, so each test ends by clearing it. Permissions and
 * the working directory are changed too, and are put back inside the test that changes them.
 */
#include "util/DataDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class DataDirectoryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    void TearDown() override { DataDirectory::setPath(QString()); }

    QString makeDir(const QString &name)
    {
        QDir(root.path()).mkpath(name);
        return root.filePath(name);
    }

    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // A failed assertion here leaves only this helper; the calling test goes on without the
        // file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QTemporaryDir root;
};

TEST_F(DataDirectoryTest, ResolvesToTheApplicationDirectoryWhenWritableElseTheUserDataDirectory)
{
    const QString app = makeDir("app");
    // Not created here: the second case expects this path back although its parent folder is
    // missing as well.
    const QString user = root.filePath("user/data");
    const struct
    {
        const char *name;
        QString applicationDir;
        QString userDataDir;
        QString expected;
    } cases[] = {
        {"writable installation", app, user, app},
        {"installation not writable", root.filePath("missing/app"), user, user},
        {"neither writable", root.filePath("missing/app"), QString(), root.filePath("missing/app")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataDirectory::resolve(c.applicationDir, c.userDataDir), c.expected) << c.name;
}

TEST_F(DataDirectoryTest, ShippedDefaultsAreCopiedOnceAndWritableIntoTheUserDataDirectory)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into a read-only installation";
    const QString app = makeDir("app");
    writeFile(app + "/DefaultConfig.ini", "[Config]\nSegment=shipped\n");
    writeFile(app + "/BrokerConfig.ini", "3\n");
    // A plain file copy takes over its source's permissions, so a read-only source makes the
    // ReadWrite open below prove that the copy was made writable.
    QFile::setPermissions(app + "/DefaultConfig.ini", QFile::ReadOwner);
    // Without write permission no entry can be created in the folder; the execute bit stays so
    // that the files inside can still be reached.
    QFile::setPermissions(app, QFile::ReadOwner | QFile::ExeOwner);
    const QString user = root.filePath("user");
    writeFile((QDir().mkpath(user), user + "/BrokerConfig.ini"), "7\n");

    EXPECT_EQ(DataDirectory::resolve(app, user), user);
    // Removing the temporary tree needs write permission on this folder again.
    QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile copied(user + "/DefaultConfig.ini");
    ASSERT_TRUE(copied.open(QIODevice::ReadWrite));
    EXPECT_EQ(copied.readAll(), "[Config]\nSegment=shipped\n");
    // The user's own file is kept.
    QFile kept(user + "/BrokerConfig.ini");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "7\n");
}

TEST_F(DataDirectoryTest, PathIsAbsoluteAndTheSameFromAnyWorkingDirectory)
{
    const QString data = makeDir("data");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(root.path());
    DataDirectory::setPath("data");
    // Moving away after pinning shows that "data" was resolved against the folder current at
    // setPath, not at filePath.
    QDir::setCurrent(makeDir("elsewhere"));
    EXPECT_EQ(DataDirectory::filePath("client.sqlite"), data + "/client.sqlite");
    QDir::setCurrent(previous);

    // Unpinned, the rule applied to the program's own directory.
    DataDirectory::setPath(QString());
    EXPECT_EQ(DataDirectory::path(),
              DataDirectory::resolve(QCoreApplication::applicationDirPath(),
                                     QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
}

} // namespace
