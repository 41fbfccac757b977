#include "platform/DurableFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Group-writable, which a umask of 022 would take away from a plain create.
constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
        | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ExeGroup;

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
        ASSERT_TRUE(DurableFiles::appendSynced(path("file"), "first ", &error)) << error.toStdString();
        ASSERT_TRUE(DurableFiles::appendSynced(path("file"), "second", &error)) << error.toStdString();
        ASSERT_TRUE(QFile::setPermissions(path("file"), kExecutable));
        ASSERT_TRUE(QFile::link(path("file"), path("link")));
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QString error;
};

TEST_F(DurableFilesTest, AppendsAndSyncsFilesAndFolders)
{
    EXPECT_EQ(readFile(path("file")), "first second");
    EXPECT_TRUE(DurableFiles::sync(path("file"), &error)) << error.toStdString();
    EXPECT_TRUE(DurableFiles::sync(dir.path(), &error)) << error.toStdString();
    // Through a link neither appends nor syncs: the link could lead anywhere.
    EXPECT_FALSE(DurableFiles::appendSynced(path("link"), "more", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path("file")), "first second");
}

TEST_F(DurableFilesTest, CopiesKeepPermissionsAndLinksStayLinks)
{
    ASSERT_TRUE(DurableFiles::copy(path("file"), path("copy"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(path("copy")), "first second");
    EXPECT_EQ(QFileInfo(path("copy")).permissions(), kExecutable);
    ASSERT_TRUE(DurableFiles::copy(path("link"), path("link copy"), &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(path("link copy")).symLinkTarget(), path("file"));
    // The copy never writes over what is there.
    EXPECT_FALSE(DurableFiles::copy(path("file"), path("copy"), &error));
}

TEST_F(DurableFilesTest, LinksRenamesAndRemovalsActOnTheNameItself)
{
    ASSERT_TRUE(DurableFiles::link(path("link"), path("second link"), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path("second link")).isSymLink());
    ASSERT_TRUE(DurableFiles::link(path("file"), path("second name"), &error)) << error.toStdString();
    ASSERT_TRUE(DurableFiles::appendSynced(path("new"), "new", &error));
    // A rename replaces the file in one step; the second name keeps the old one.
    ASSERT_TRUE(DurableFiles::rename(path("new"), path("file"), &error)) << error.toStdString();
    EXPECT_EQ(readFile(path("file")), "new");
    EXPECT_EQ(readFile(path("second name")), "first second");
    EXPECT_FALSE(DurableFiles::exists(path("new")));

    ASSERT_TRUE(DurableFiles::remove(path("link"), &error)) << error.toStdString();
    EXPECT_FALSE(DurableFiles::exists(path("link")));
    EXPECT_EQ(readFile(path("file")), "new");
    ASSERT_TRUE(DurableFiles::remove(path("file"), &error));
    // A dangling link still has its name.
    EXPECT_TRUE(DurableFiles::exists(path("second link")));
    EXPECT_FALSE(QFileInfo::exists(path("second link")));
}

TEST_F(DurableFilesTest, FailuresCarryTheSystemsReason)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("full/inner")));
    struct Case { const char *name; std::function<bool()> call; };
    const Case cases[] = {
        {"rename of nothing", [&] { return DurableFiles::rename(path("missing"), path("x"), &error); }},
        {"rename of a file over a folder", [&] { return DurableFiles::rename(path("file"), path("full"), &error); }},
        {"removal of a folder that is not empty", [&] { return DurableFiles::removeFolder(path("full"), &error); }},
        {"removal of nothing", [&] { return DurableFiles::remove(path("missing"), &error); }},
        {"link to a name taken", [&] { return DurableFiles::link(path("file"), path("link"), &error); }},
        {"sync of nothing", [&] { return DurableFiles::sync(path("missing"), &error); }},
    };
    for (const Case &c : cases) {
        error.clear();
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    ASSERT_TRUE(DurableFiles::removeFolder(path("full/inner"), &error)) << error.toStdString();
    EXPECT_FALSE(DurableFiles::exists(path("full/inner")));
}

} // namespace
