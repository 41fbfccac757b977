/*
 * Exercises DurableFiles on a temporary folder: appending, reading, copying, linking, renaming and
 * removing by paths relative to that folder. The fixture prepares a file, a link to it, and a link
 * that leads to a second folder outside, which the tests use to show that calls do not pass
 * through links. Failures are checked by return value, error text and lastErrorNumber(). System
 * call errors that are hard to provoke come from the faultForTests hook, which a test sets and
 * replaces between calls.
 */
#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <unistd.h>

namespace {

// Group-writable, which a umask of 022 would take away from a plain create.
constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ExeGroup;

// A file that cannot be opened gives a marker text, so a missing file is not mistaken for an empty
// one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class DurableFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(outside.isValid());
        // The first append also creates the file; the second shows that existing contents stay,
        // leaving the 12 bytes "first second".
        ASSERT_TRUE(files.appendSynced("file", "first ", &error)) << error.toStdString();
        ASSERT_TRUE(files.appendSynced("file", "second", &error)) << error.toStdString();
        ASSERT_TRUE(QFile::setPermissions(path("file"), kExecutable));
        ASSERT_TRUE(QFile::link(path("file"), path("link")));
        ASSERT_TRUE(QDir(outside.path()).mkdir(QStringLiteral("inner")));
        QFile outsideFile(outside.filePath(QStringLiteral("inner/kept.txt")));
        ASSERT_TRUE(outsideFile.open(QIODevice::WriteOnly) && outsideFile.write("outside") == 7);
        // Closing flushes the text to the file before a test reads it by name.
        outsideFile.close();
        ASSERT_TRUE(QFile::link(outside.path(), path("away")));
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QTemporaryDir outside;
    // Built from dir.path(), so it must stay declared after dir: members are initialised in the
    // order of their declaration.
    DurableFiles files{dir.path()};
    QString error;
};

TEST_F(DurableFilesTest, AppendsAndSyncsFilesAndFolders)
{
    EXPECT_EQ(readFile(path("file")), "first second");
    EXPECT_TRUE(files.sync("file", &error)) << error.toStdString();
    // An empty path stands for the root folder itself.
    EXPECT_TRUE(files.sync(QString(), &error)) << error.toStdString();
    // Through a link neither appends nor syncs: the link could lead anywhere.
    EXPECT_FALSE(files.appendSynced("link", "more", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path("file")), "first second");
    QByteArray read;
    ASSERT_TRUE(files.read("file", 100, &read, &error)) << error.toStdString();
    EXPECT_EQ(read, "first second");
    // The limit refuses rather than shortens: 12 bytes do not fit into 5, so the read fails
    // instead of returning "first".
    EXPECT_FALSE(files.read("file", 5, &read, &error));
    ASSERT_TRUE(files.truncateSynced("file", 5, &error)) << error.toStdString();
    EXPECT_EQ(readFile(path("file")), "first");
}

TEST_F(DurableFilesTest, CopiesKeepPermissionsAndLinksStayLinks)
{
    ASSERT_TRUE(files.copy("file", "copy", &error)) << error.toStdString();
    EXPECT_EQ(readFile(path("copy")), "first second");
    // The group's write permission is what shows that the umask did not cut the copy's mode.
    EXPECT_EQ(QFileInfo(path("copy")).permissions(), kExecutable);
    ASSERT_TRUE(files.copy("link", "link copy", &error)) << error.toStdString();
    // The copy is a link to the same target, not a second file with the target's contents.
    EXPECT_EQ(QFileInfo(path("link copy")).symLinkTarget(), path("file"));
    // The copy never writes over what is there.
    EXPECT_FALSE(files.copy("file", "copy", &error));
    ASSERT_TRUE(files.writeNew("new", "new", 0640, &error)) << error.toStdString();
    // Qt reports the rights of the owner twice when this process owns the file, as Owner and as
    // User, so 0640 comes out as five flags.
    EXPECT_EQ(QFileInfo(path("new")).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
    EXPECT_FALSE(files.writeNew("new", "again", 0640, &error));
    EXPECT_EQ(readFile(path("new")), "new");
}

// A file made to be written piece by piece has the permissions asked for,
// whatever the umask; a name already taken (a file, a link) is never opened;
// a fault for "write" fails the piece and nothing of it is written.
TEST_F(DurableFilesTest, FilesMadeNewAreWrittenPieceByPiece)
{
    // Success returns an open descriptor that the caller has to close; a negative number means
    // failure.
    const int fd = files.createNew("pieces", 0660, &error);
    ASSERT_GE(fd, 0) << error.toStdString();
    EXPECT_EQ(QFileInfo(path("pieces")).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                                           | QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup);
    EXPECT_TRUE(files.writeTo(fd, "pieces", "one ", 4, &error)) << error.toStdString();
    // The hook gets the name of the system call and the path, and returns the error number to fail
    // with, or 0 to let the call go ahead.
    files.faultForTests = [](const char *call, const QString &) { return QByteArray(call) == "write" ? ENOSPC : 0; };
    EXPECT_FALSE(files.writeTo(fd, "pieces", "lost ", 5, &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(DurableFiles::lastErrorNumber(), ENOSPC);
    files.faultForTests = nullptr;
    // The descriptor stays usable after the failed piece, and the next one follows directly on the
    // last that succeeded: "one " and "two" make "one two".
    EXPECT_TRUE(files.writeTo(fd, "pieces", "two", 3, &error)) << error.toStdString();
    ::close(fd);
    EXPECT_EQ(readFile(path("pieces")), "one two");
    for (const char *taken : {"file", "link", "pieces"}) {
        const int again = files.createNew(QString::fromLatin1(taken), 0600, &error);
        EXPECT_LT(again, 0) << taken;
        if (again >= 0)
            ::close(again);
    }
    EXPECT_EQ(readFile(path("file")), "first second");
    EXPECT_EQ(readFile(path("pieces")), "one two");
}

TEST_F(DurableFilesTest, LinksRenamesAndRemovalsActOnTheNameItself)
{
    // The new name belongs to the link itself, not to the file it points at.
    ASSERT_TRUE(files.link("link", "second link", &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path("second link")).isSymLink());
    // A second name for the same file contents, which is why the rename below cannot take them
    // away from it.
    ASSERT_TRUE(files.link("file", "second name", &error)) << error.toStdString();
    ASSERT_TRUE(files.appendSynced("new", "new", &error));
    // A rename replaces the file in one step; the second name keeps the old one.
    ASSERT_TRUE(files.rename("new", "file", &error)) << error.toStdString();
    EXPECT_EQ(readFile(path("file")), "new");
    EXPECT_EQ(readFile(path("second name")), "first second");
    DurableFiles::Entry entry;
    // A missing name is an answer, not a failure: stat returns true and the entry says Missing.
    ASSERT_TRUE(files.stat("new", &entry, &error));
    EXPECT_EQ(entry.kind, DurableFiles::Kind::Missing);

    ASSERT_TRUE(files.remove("link", &error)) << error.toStdString();
    ASSERT_TRUE(files.stat("link", &entry, &error));
    EXPECT_EQ(entry.kind, DurableFiles::Kind::Missing);
    EXPECT_EQ(readFile(path("file")), "new");
    ASSERT_TRUE(files.remove("file", &error));
    // A dangling link still has its name.
    ASSERT_TRUE(files.stat("second link", &entry, &error));
    EXPECT_EQ(entry.kind, DurableFiles::Kind::Link);
    // QFileInfo::exists follows the link and so reports false for a dangling one, whereas the stat
    // above still sees the name.
    EXPECT_FALSE(QFileInfo::exists(path("second link")));
}

TEST_F(DurableFilesTest, FailuresCarryTheSystemsReason)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("full/inner")));
    // With the error number each leaves (none for a path refused as such).
    struct Case { const char *name; std::function<bool()> call; int errorNumber; };
    // The error number separates the system's failures from paths turned down by their form: ".."
    // and an empty name between slashes leave 0.
    const Case cases[] = {
        {"rename of nothing", [&] { return files.rename("missing", "x", &error); }, ENOENT},
        {"a path with ..", [&] { return files.remove("full/../file", &error); }, 0},
        {"rename of a file over a folder", [&] { return files.rename("file", "full", &error); }, EISDIR},
        {"removal of a folder that is not empty", [&] { return files.removeFolder("full", &error); }, ENOTEMPTY},
        {"removal of nothing", [&] { return files.remove("missing", &error); }, ENOENT},
        {"a path with an empty name", [&] { return files.remove("full//inner", &error); }, 0},
        {"link to a name taken", [&] { return files.link("file", "link", &error); }, EEXIST},
        {"sync of nothing", [&] { return files.sync("missing", &error); }, ENOENT},
    };
    for (const Case &c : cases) {
        // Cleared each time, so a text found afterwards must come from this call.
        error.clear();
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        EXPECT_EQ(DurableFiles::lastErrorNumber(), c.errorNumber) << c.name;
    }
    bool notEmpty = false;
    // The optional last argument tells a caller that the folder still has contents, without
    // comparing error numbers.
    EXPECT_FALSE(files.removeFolder("full", &error, &notEmpty));
    EXPECT_TRUE(notEmpty);
    ASSERT_TRUE(files.removeFolder("full/inner", &error, &notEmpty)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("full/inner")));
}

// "away" is a link to a folder outside: no call reaches through it, whatever
// it would do there, and each says the link is why.
TEST_F(DurableFilesTest, NoCallFollowsALinkOnItsWay)
{
    const QString kept = outside.filePath(QStringLiteral("inner/kept.txt"));
    DurableFiles::Entry entry;
    QByteArray data;
    struct Case { const char *name; std::function<bool()> call; };
    // The paths all start at "away" except for the source of a rename, link or copy, so the link
    // is met on the way to the name and not as the last part.
    const Case cases[] = {
        {"stat", [&] { return files.stat("away/inner/kept.txt", &entry, &error); }},
        {"read", [&] { return files.read("away/inner/kept.txt", 100, &data, &error); }},
        {"append", [&] { return files.appendSynced("away/inner/kept.txt", "x", &error); }},
        {"truncate", [&] { return files.truncateSynced("away/inner/kept.txt", 0, &error); }},
        {"write", [&] { return files.writeNew("away/inner/new.txt", "x", 0644, &error); }},
        {"create", [&] { return files.createNew("away/inner/new.txt", 0600, &error) >= 0; }},
        {"remove", [&] { return files.remove("away/inner/kept.txt", &error); }},
        {"rename out", [&] { return files.rename("away/inner/kept.txt", "taken", &error); }},
        {"rename in", [&] { return files.rename("file", "away/inner/kept.txt", &error); }},
        {"link", [&] { return files.link("file", "away/inner/new.txt", &error); }},
        {"copy", [&] { return files.copy("file", "away/inner/new.txt", &error); }},
        {"make folders", [&] { return files.makeFolders("away/inner/new", 0755, &error); }},
        {"remove folder", [&] { return files.removeFolder("away/inner", &error); }},
        {"remove tree", [&] { return files.removeTree("away/inner", &error); }},
        {"permissions", [&] { return files.setPermissions("away/inner/kept.txt", 0777, &error); }},
        {"sync", [&] { return files.sync("away/inner", &error); }},
    };
    const QFile::Permissions before = QFileInfo(kept).permissions();
    for (const Case &c : cases) {
        // An error number left by the call before is not taken for this one's.
        EXPECT_FALSE(files.remove("missing", &error));
        // The remove above left both a text and ENOENT behind. The text is cleared by hand, but
        // the number has to be reset to 0 by the call under test.
        error.clear();
        EXPECT_FALSE(c.call()) << c.name;
        // The message names the link that stopped the call, with its full path, and not the longer
        // path that was asked for.
        EXPECT_EQ(error, QStringLiteral("%1是链接，不跟随").arg(path("away"))) << c.name;
        EXPECT_EQ(DurableFiles::lastErrorNumber(), 0) << c.name;
    }
    EXPECT_EQ(readFile(kept), "outside");
    EXPECT_EQ(QFileInfo(kept).permissions(), before);
    // Neither new.txt nor a folder named new has appeared outside, and kept.txt has not been
    // renamed away.
    EXPECT_EQ(QDir(outside.filePath(QStringLiteral("inner"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kept.txt")});

    // The link itself is a name like any other: removing the tree that holds
    // it takes the link, never what it leads to.
    ASSERT_TRUE(files.makeFolders("tree/deep", 0700, &error)) << error.toStdString();
    // Put two levels down, so removeTree meets the link while descending and not as its argument.
    ASSERT_TRUE(QFile::link(outside.path(), path("tree/deep/away")));
    ASSERT_TRUE(files.removeTree("tree", &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("tree")));
    EXPECT_EQ(readFile(kept), "outside");
}

// A fault injected for a call fails it with that error, after what comes
// before it (the data, for a sync after an append).
TEST_F(DurableFilesTest, InjectedFaultsFailTheirCall)
{
    // Only the sync of "file" fails; the hook sees the path relative to the root folder.
    files.faultForTests = [](const char *call, const QString &path) {
        return QByteArray(call) == "fsync" && path == QLatin1String("file") ? EIO : 0;
    };
    EXPECT_FALSE(files.appendSynced("file", " third", &error));
    // The text is in the file although the append returned false, so a caller must not take the
    // failure to mean that nothing was written and simply append again.
    EXPECT_EQ(readFile(path("file")), "first second third");
    // Another path passes the same hook untouched.
    EXPECT_TRUE(files.appendSynced("other", "x", &error)) << error.toStdString();
    // Replaces the earlier hook, so syncs work again and only the removal fails.
    files.faultForTests = [](const char *call, const QString &) { return QByteArray(call) == "unlink" ? EBUSY : 0; };
    EXPECT_FALSE(files.remove("other", &error));
    EXPECT_TRUE(QFileInfo::exists(path("other")));
}

} // namespace
