#include "util/DataFolderFile.h"

#include "support/PlantedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

// Qt's own calls may open a file of the data folder only where nothing, or
// a regular file with one name, stands at its path; anything else there is
// a file that cannot be read, not a missing one, and says what it is.
TEST(DataFolderFileTest, OnlyNothingOrARegularFileMayBeOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QString why;
    EXPECT_TRUE(DataFolderFile::openable(dir.filePath(QStringLiteral("logs/2026-12-17.log")), &why)) << qPrintable(why);
    EXPECT_TRUE(DataFolderFile::openable(path, &why)) << qPrintable(why);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(DataFolderFile::openable(path, &why)) << qPrintable(why);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(outside).constData()), 0);
    EXPECT_FALSE(DataFolderFile::openable(path, &why));
    EXPECT_EQ(why, QStringLiteral("有2个名字（硬链接）"));
    QFile::remove(outside);

    const struct
    {
        PlantedPath::What what;
        const char *why;
    } said[] = {
        {PlantedPath::LinkToFile, "是链接，不跟随"},
        {PlantedPath::DanglingLink, "是链接，不跟随"},
        {PlantedPath::Fifo, "不是普通文件（管道或设备）"},
        {PlantedPath::Folder, "是文件夹"},
    };
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        ASSERT_TRUE(planted.plant(path, outside, "outside"));
        why.clear();
        EXPECT_FALSE(DataFolderFile::openable(path, &why));
        for (const auto &s : said) {
            if (s.what == planted.what) {
                EXPECT_EQ(why, QString::fromUtf8(s.why));
            }
        }
    }
}

// Qt's calls read and write a file of the data folder where it stands, or,
// while anything else stands there, an empty one of the run's own: a
// setting read there is the default, one written is not kept, what stands
// at the path stays, nothing goes through a link, and no read waits on a
// FIFO.
TEST(DataFolderFileTest, QtsCallsOpenTheFileOrOneOfTheRunsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("DefaultConfig.ini"));
    const QString outside = dir.filePath(QStringLiteral("outside.ini"));
    EXPECT_EQ(DataFolderFile::pathToOpen(path), path);
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        ASSERT_TRUE(planted.plant(path, outside, "[Config]\nSegment=8\n"));
        const QString opened = DataFolderFile::pathToOpen(path);
        EXPECT_NE(opened, path);
        EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("DefaultConfig.ini"));
        {
            QSettings settings(opened, QSettings::IniFormat);
            EXPECT_FALSE(settings.contains(QStringLiteral("Config/Segment")));
            settings.setValue(QStringLiteral("Market/LastInnerIP"), QStringLiteral("10.0.0.1"));
        }
        EXPECT_TRUE(planted.untouched(path, outside, "[Config]\nSegment=8\n"));
        PlantedPath::remove(opened);
    }
    PlantedPath::remove(path);
    EXPECT_EQ(DataFolderFile::pathToOpen(path), path);
}
