#include "util/PrivateFile.h"

#include "support/FolderEvents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/inotify.h>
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

// Owner-only from its making, before its first byte, whatever the umask:
// when it is made it holds no byte, its bits are 0600 and nothing changed
// them since the system made it (inotify saw its making and no change of
// its attributes), and so it stays.
TEST_F(PrivateFileTest, ANewFileIsItsOwnersFromItsFirstByte)
{
    const QString folder = path(QStringLiteral("in/a/folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    FolderEvents events(folder, IN_CREATE | IN_ATTRIB | IN_MODIFY);
    ASSERT_TRUE(events.isValid());
    QStringList seen;
    QFile::Permissions atRename;
    PrivateFile file(folder + QStringLiteral("/secrets"), 1024, [&](const char *call, const QString &name) {
        struct stat info {};
        if (qstrcmp(call, "made") == 0 && ::stat(QFile::encodeName(folder + '/' + name).constData(), &info) == 0) {
            seen << QStringLiteral("%1 %2 bytes").arg(info.st_mode & 07777, 0, 8).arg(info.st_size);
            for (const FolderEvents::Event &event : events.take()) {
                const QString kind = event.mask & IN_CREATE ? QStringLiteral("create")
                                     : event.mask & IN_ATTRIB ? QStringLiteral("attrib")
                                                              : QStringLiteral("modify");
                seen << kind + QLatin1Char(' ') + (event.name == name ? QStringLiteral("<made>") : event.name);
            }
        }
        if (qstrcmp(call, "rename") == 0)
            atRename = QFile::permissions(folder + '/' + name);
        return 0;
    });
    const mode_t umask = ::umask(0);
    QString error;
    const bool replaced = file.replace("a=1\n", &error);
    ::umask(umask);
    ASSERT_TRUE(replaced) << error.toStdString();
    EXPECT_EQ(seen.join(QStringLiteral("; ")).toStdString(), "600 0 bytes; create <made>");
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    EXPECT_EQ(atRename, owner);
    EXPECT_EQ(QFile::permissions(file.path()), owner);
    QByteArray read;
    EXPECT_EQ(file.read(&read, &error), PrivateFile::Read::Found);
    EXPECT_EQ(read, "a=1\n");
}

// Two replacements at once (two processes) each write a temporary of its
// own: neither removes nor renames the other's, and both land whole.
TEST_F(PrivateFileTest, ReplacementsAtOnceUseTemporariesOfTheirOwn)
{
    QString error;
    QString secondError;
    bool second = false;
    PrivateFile first(path(QStringLiteral("secrets")), 1024, [&](const char *call, const QString &) {
        // The other replacement runs whole while this one's temporary waits.
        if (qstrcmp(call, "rename") == 0 && !second)
            second = PrivateFile(path(QStringLiteral("secrets")), 1024).replace("second\n", &secondError);
        return 0;
    });
    EXPECT_TRUE(first.replace("first\n", &error)) << error.toStdString();
    EXPECT_TRUE(second) << secondError.toStdString();
    EXPECT_EQ(text(QStringLiteral("secrets")), "first\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("secrets")});
}

// Read, a file others may read or write is made its owner's alone; a link
// is neither followed nor is its target changed.
TEST_F(PrivateFileTest, AFileOthersMayReadIsMadeOwnerOnlyWhenRead)
{
    QString error;
    ASSERT_TRUE(PrivateFile(path(QStringLiteral("secrets")), 100).replace("a=1\n", &error));
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    const QFile::Permissions wide = owner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("secrets")), wide));
    PrivateFile file(path(QStringLiteral("secrets")), 100);
    QByteArray read;
    bool narrowed = false;
    EXPECT_EQ(file.readOwnerOnly(&read, &error, &narrowed), PrivateFile::Read::Found);
    EXPECT_TRUE(narrowed);
    EXPECT_EQ(read, "a=1\n");
    EXPECT_EQ(QFile::permissions(file.path()), owner);
    EXPECT_EQ(file.readOwnerOnly(&read, &error, &narrowed), PrivateFile::Read::Found);
    EXPECT_FALSE(narrowed);

    ASSERT_TRUE(QFile::setPermissions(file.path(), wide));
    ASSERT_TRUE(QFile::link(file.path(), path(QStringLiteral("link"))));
    PrivateFile link(path(QStringLiteral("link")), 100);
    EXPECT_EQ(link.readOwnerOnly(&read, &error, &narrowed), PrivateFile::Read::Unreadable);
    EXPECT_FALSE(narrowed);
    EXPECT_EQ(QFile::permissions(file.path()), wide);
}

// A copy kept is a new file, owner-only, of the bytes given, under a name of
// its own beside the file, never over another.
TEST_F(PrivateFileTest, ACopyIsKeptBesideNeverOverAnother)
{
    QString error;
    PrivateFile file(path(QStringLiteral("settings.ini")), 100);
    ASSERT_TRUE(file.replace("now\n", &error));
    QStringList copies;
    for (const QByteArray &bytes : {QByteArray("first"), QByteArray("second")}) {
        QString copy;
        ASSERT_TRUE(file.keepCopy(bytes, QStringLiteral("copy"), &copy, &error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QLatin1String("settings.ini.copy-")));
        EXPECT_EQ(QFile::permissions(copy), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        copies << copy;
    }
    EXPECT_NE(copies.at(0), copies.at(1));
    EXPECT_EQ(text(QFileInfo(copies.at(0)).fileName()), "first");
    EXPECT_EQ(text(QFileInfo(copies.at(1)).fileName()), "second");
    EXPECT_EQ(text(QStringLiteral("settings.ini")), "now\n");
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
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("secrets")});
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
