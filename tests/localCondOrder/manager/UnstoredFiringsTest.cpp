#include "localCondOrder/manager/UnstoredFirings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// The notes outlive the run that wrote them, in a file that keeps its size
// from the start, so that a note written on a full disk needs no room.
TEST(UnstoredFiringsTest, NotesOutliveTheRunInAFileOfFixedSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
    {
        UnstoredFirings notes(path);
        ASSERT_TRUE(notes.prepare());
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
        EXPECT_TRUE(notes.note(12));
        EXPECT_TRUE(notes.note(7));
        EXPECT_TRUE(notes.note(30));
        notes.clear({30, 99});
    }
    EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
    EXPECT_TRUE(bytesOf(path).startsWith("7\n12\n "));
    UnstoredFirings next(path);
    ASSERT_TRUE(next.prepare());
    EXPECT_EQ(next.ids(), (QSet<int>{7, 12}));
    EXPECT_TRUE(next.holds(7));
    EXPECT_FALSE(next.holds(30));
}

// What a damaged file holds besides ids is left out (and said), a file
// grown beyond its size is cut back, and notes beyond the file's room are
// refused, never written in part.
TEST(UnstoredFiringsTest, DamagedFilesAndABoundOnTheNotes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalTimeCond.unstored"));
    const struct
    {
        const char *name;
        QByteArray text;
        QSet<int> ids;
    } cases[] = {
        {"words among the ids", "5\nabc\n-3\n0\n8 ", {5, 8}},
        {"no line ends", "5 6\t7", {5, 6, 7}},
        {"longer than the file's size", "9\n" + QByteArray(UnstoredFirings::fileSize * 2, ' '), {9}},
        {"empty", QByteArray(), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        UnstoredFirings notes(path);
        ASSERT_TRUE(notes.prepare());
        EXPECT_EQ(notes.ids(), c.ids);
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
    }
    UnstoredFirings notes(path);
    ASSERT_TRUE(notes.prepare());
    int noted = 0;
    for (int id = 1000000; id < 1001000 && notes.note(id); ++id)
        ++noted;
    // Eight characters a line: 512 fit.
    EXPECT_EQ(noted, UnstoredFirings::fileSize / 8);
    EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
    UnstoredFirings reread(path);
    ASSERT_TRUE(reread.prepare());
    EXPECT_EQ(reread.ids().size(), noted);
}
