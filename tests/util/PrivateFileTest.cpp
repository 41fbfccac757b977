#include "util/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace {

class PrivateFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    QByteArray text(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    QTemporaryDir dir;
};

// Owner-only before its first byte whatever the umask, and after.
TEST_F(PrivateFileTest, ANewFileIsItsOwnersFromItsFirstByte)
{
    QFile::Permissions atRename;
    PrivateFile file(path(QStringLiteral("in/a/folder/secrets")), 1024, [&](const char *call, const QString &name) {
        if (qstrcmp(call, "rename") == 0)
            atRename = QFile::permissions(path(QStringLiteral("in/a/folder/")) + name);
        return 0;
    });
    const mode_t umask = ::umask(0);
    QString error;
    const bool replaced = file.replace("a=1\n", &error);
    ::umask(umask);
    ASSERT_TRUE(replaced) << error.toStdString();
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    EXPECT_EQ(atRename, owner);
    EXPECT_EQ(QFile::permissions(file.path()), owner);
    QByteArray read;
    EXPECT_EQ(file.read(&read, &error), PrivateFile::Read::Found);
    EXPECT_EQ(read, "a=1\n");
}

// A replacement that fails on the way leaves the old file as it was and no
// file under the temporary name.
TEST_F(PrivateFileTest, AFailedReplacementLeavesTheOldFile)
{
    for (const char *failing : {"write", "rename"}) {
        SCOPED_TRACE(failing);
        QString error;
        ASSERT_TRUE(PrivateFile(path(QStringLiteral("secrets")), 1024).replace("old\n", &error));
        PrivateFile file(path(QStringLiteral("secrets")), 1024,
                         [failing](const char *call, const QString &) { return qstrcmp(call, failing) == 0 ? ENOSPC : 0; });
        EXPECT_FALSE(file.replace("new\n", &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(text(QStringLiteral("secrets")), "old\n");
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("secrets.new"))));
    }
}

// Nothing there, its folder not made yet included, is Missing; what is not
// a regular file of at most the size reads as Unreadable; a link is never
// followed, neither read through nor written through.
TEST_F(PrivateFileTest, OnlyARegularFileOfItsSizeReads)
{
    QString error;
    QByteArray read;
    EXPECT_EQ(PrivateFile(path(QStringLiteral("none")), 8).read(&read, &error), PrivateFile::Read::Missing);
    EXPECT_EQ(PrivateFile(path(QStringLiteral("no/folder/none")), 8).read(&read, &error), PrivateFile::Read::Missing);
    ASSERT_TRUE(PrivateFile(path(QStringLiteral("large")), 100).replace("123456789", &error));
    EXPECT_EQ(PrivateFile(path(QStringLiteral("large")), 8).read(&read, &error), PrivateFile::Read::Unreadable);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder"))));
    EXPECT_EQ(PrivateFile(path(QStringLiteral("folder")), 8).read(&read, &error), PrivateFile::Read::Unreadable);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("large")), path(QStringLiteral("link"))));
    PrivateFile link(path(QStringLiteral("link")), 100);
    EXPECT_EQ(link.read(&read, &error), PrivateFile::Read::Unreadable);
    ASSERT_TRUE(link.replace("new", &error));
    EXPECT_EQ(text(QStringLiteral("large")), "123456789");
    EXPECT_EQ(text(QStringLiteral("link")), "new");
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("link"))).isSymLink());
}

// Moved aside, a file keeps its bytes under a name of its own, never over
// one moved before.
TEST_F(PrivateFileTest, MovedAsideNeverOverAnother)
{
    QString error;
    QStringList asides;
    for (const QByteArray &bytes : {QByteArray("first"), QByteArray("second")}) {
        PrivateFile file(path(QStringLiteral("secrets")), 100);
        ASSERT_TRUE(file.replace(bytes, &error));
        QString aside;
        ASSERT_TRUE(file.moveAside(&aside, &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QLatin1String("secrets.damaged-")));
        asides << aside;
    }
    ASSERT_EQ(asides.size(), 2);
    EXPECT_NE(asides.at(0), asides.at(1));
    EXPECT_EQ(text(QFileInfo(asides.at(0)).fileName()), "first");
    EXPECT_EQ(text(QFileInfo(asides.at(1)).fileName()), "second");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("secrets"))));
}

} // namespace
