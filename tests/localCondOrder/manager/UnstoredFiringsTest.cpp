#include "localCondOrder/manager/UnstoredFirings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Kind = UnstoredFirings::Kind;
using Found = UnstoredFirings::Found;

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

// "5:s 7:n 9:d5", the notes by id, as the file spells them.
QString described(const UnstoredFirings &notes)
{
    const QSet<int> noted = notes.ids();
    std::vector<int> ids(noted.cbegin(), noted.cend());
    std::sort(ids.begin(), ids.end());
    QStringList parts;
    for (int id : ids) {
        const UnstoredFirings::Note *note = notes.noteOf(id);
        const char *kinds[] = {"n", "s", "h", "d"};
        QString part = QStringLiteral("%1:%2").arg(id).arg(QLatin1String(kinds[int(note->kind)]));
        if (note->partner != 0)
            part += QString::number(note->partner);
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The notes outlive the run that wrote them, each with what it holds, in a
// file that keeps its size from the start, so that a note written on a full
// disk needs no room. A later note of an order takes the place of an
// earlier one, unless a held-back order would take the place of a request
// sent.
TEST(UnstoredFiringsTest, NotesOutliveTheRunInAFileOfFixedSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
    {
        UnstoredFirings notes(path);
        ASSERT_EQ(notes.prepare(), Found::Read);
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
        EXPECT_TRUE(notes.note(12, {Kind::Sent, 0}));
        EXPECT_TRUE(notes.note(7, {Kind::NeverSent, 0}));
        EXPECT_TRUE(notes.note(30, {Kind::Sent, 0}));
        EXPECT_TRUE(notes.note(9, {Kind::PartnerUnknown, 12}));
        EXPECT_TRUE(notes.note(44, {Kind::PartnerTaken, 45}));
        // A request sent stays one; the halves' kinds say more.
        EXPECT_TRUE(notes.note(12, {Kind::NeverSent, 0}));
        EXPECT_TRUE(notes.note(9, {Kind::PartnerTaken, 12}));
        notes.clear({30, 99});
    }
    EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
    EXPECT_TRUE(bytesOf(path).startsWith("7:n\n9:d12\n12:s\n44:d45\n ")) << bytesOf(path).left(40).constData();
    UnstoredFirings next(path);
    ASSERT_EQ(next.prepare(), Found::Read);
    EXPECT_EQ(described(next), QStringLiteral("7:n 9:d12 12:s 44:d45"));
    EXPECT_TRUE(next.holds(7));
    EXPECT_FALSE(next.holds(30));
}

// A file of plain ids, as older versions wrote it, holds requests sent; so
// does a note of a kind not known. What a damaged file holds besides notes
// is left out (and the start told), a file grown beyond its size is cut
// back, and notes beyond the file's room are refused, never written in
// part.
TEST(UnstoredFiringsTest, OlderAndDamagedFilesAndABoundOnTheNotes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalTimeCond.unstored"));
    const struct
    {
        const char *name;
        QByteArray text;
        const char *notes;
        Found found;
    } cases[] = {
        {"plain ids, as older versions wrote them", "5\n8\n" + QByteArray(4086, ' '), "5:s 8:s", Found::Read},
        {"words and kinds not known among the notes", "5:n\nabc\n-3\n0:s\n8:x\n9:d\n10:h0\n:s", "5:n 8:s 9:s 10:s",
         Found::Damaged},
        {"no line ends", "5:s 6:n\t7 8:h6", "5:s 6:n 7:s 8:h6", Found::Read},
        {"an order twice: the note that says more", "4:n 4:d3 4:s\n6:s 6:n", "4:d3 6:s", Found::Read},
        {"longer than the file's size", "9:n\n" + QByteArray(UnstoredFirings::fileSize * 4, ' '), "9:n",
         Found::Damaged},
        {"empty", QByteArray(), "", Found::Read},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        UnstoredFirings notes(path);
        EXPECT_EQ(notes.prepare(), c.found);
        EXPECT_EQ(described(notes), QLatin1String(c.notes));
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
    }

    UnstoredFirings notes(path);
    ASSERT_EQ(notes.prepare(), Found::Read);
    int noted = 0;
    for (int id = 100000; id < 101000 && notes.note(id, {Kind::Sent, 0}); ++id)
        ++noted;
    // Nine characters a line ("100000:s\n"): 455 fit.
    EXPECT_EQ(noted, UnstoredFirings::fileSize / 9);
    EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
    UnstoredFirings reread(path);
    ASSERT_EQ(reread.prepare(), Found::Read);
    EXPECT_EQ(reread.ids().size(), noted);
}

// A file that cannot be read holds notes of the last run no one knows: it
// is left as it is, and nothing is written to it in that run, not even
// once the fault has passed (a folder at its path, gone in the run), so a
// later start reads the last run's notes.
TEST(UnstoredFiringsTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
    const QByteArray lastRun = "5:s\n" + QByteArray(UnstoredFirings::fileSize - 4, ' ');
    ASSERT_TRUE(QDir().mkpath(path));
    UnstoredFirings notes(path);
    EXPECT_EQ(notes.prepare(), Found::Unreadable);
    EXPECT_TRUE(notes.unread());
    EXPECT_TRUE(notes.ids().isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).isEmpty());

    ASSERT_TRUE(QDir().rmdir(path));
    writeFile(path, lastRun);
    EXPECT_FALSE(notes.note(3, {Kind::Sent, 0}));
    EXPECT_FALSE(notes.onDisk());
    // Kept in memory all the same, for the run's own use.
    EXPECT_TRUE(notes.holds(3));
    notes.clear({3});
    EXPECT_EQ(bytesOf(path), lastRun);

    UnstoredFirings next(path);
    ASSERT_EQ(next.prepare(), Found::Read);
    EXPECT_FALSE(next.unread());
    EXPECT_EQ(described(next), QStringLiteral("5:s"));
}

// A start that reads the whole file at its size, older form or current,
// leaves it byte for byte (a change writes every note in the current form);
// one that left something out writes it over.
TEST(UnstoredFiringsTest, AStartWritesTheFileOnlyWhenItHeldMoreThanNotes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
    const auto sized = [](const QByteArray &text) { return text + QByteArray(UnstoredFirings::fileSize - text.size(), ' '); };
    const struct
    {
        const char *name;
        QByteArray text;
        bool kept;
    } cases[] = {
        {"notes older versions wrote", sized("5\n8\n"), true},
        {"notes of the current form", sized("5:s\n8:n\n"), true},
        {"notes and a word that is none", sized("5:s\nabc\n8:n\n"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        UnstoredFirings notes(path);
        notes.prepare();
        EXPECT_TRUE(notes.onDisk());
        EXPECT_EQ(bytesOf(path) == c.text, c.kept);
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
        EXPECT_TRUE(notes.note(9, {Kind::Sent, 0}));
        EXPECT_TRUE(bytesOf(path).startsWith("5:s\n8:") && bytesOf(path).contains("\n9:s\n "))
            << bytesOf(path).left(20).constData();
    }
}
