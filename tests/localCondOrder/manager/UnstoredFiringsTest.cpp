#include "localCondOrder/manager/UnstoredFirings.h"

#include "support/PlantedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using Kind = UnstoredFirings::Kind;
using Found = UnstoredFirings::Found;

// The names of two databases, as DatabaseIdentity makes them.
const QString kDatabase = QStringLiteral("5f0c2a4e-8d1b-4c7e-9a36-2b7d1e0f4c88");
const QString kOtherDatabase = QStringLiteral("0b9e7d6c-1a2f-4e3d-8c5b-6a7f8e9d0c1b");
const QByteArray kDatabaseLine = "db:" + kDatabase.toLatin1() + '\n';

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

QByteArray sized(const QByteArray &text)
{
    return text + QByteArray(UnstoredFirings::fileSize - text.size(), ' ');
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

// The files beside the notes file's path other than it.
QStringList besides(const QString &path)
{
    const QFileInfo info(path);
    QStringList names = QDir(info.absolutePath()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(info.fileName());
    return names;
}

} // namespace

// The notes outlive the run that wrote them, each with what it holds, in a
// file that names its database and keeps its size from the start, so that
// a note written on a full disk needs no room. A later note of an order
// takes the place of an earlier one, unless a held-back order would take
// the place of a request sent.
TEST(UnstoredFiringsTest, NotesOutliveTheRunInAFileOfFixedSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
    {
        UnstoredFirings notes(path);
        ASSERT_EQ(notes.prepare(kDatabase), Found::Read);
        EXPECT_EQ(bytesOf(path), sized(kDatabaseLine));
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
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
    EXPECT_EQ(bytesOf(path), sized(kDatabaseLine + "7:n\n9:d12\n12:s\n44:d45\n")) << bytesOf(path).left(80).constData();
    UnstoredFirings next(path);
    ASSERT_EQ(next.prepare(kDatabase), Found::Read);
    EXPECT_TRUE(next.proven());
    EXPECT_EQ(described(next), QStringLiteral("7:n 9:d12 12:s 44:d45"));
    EXPECT_TRUE(next.holds(7));
    EXPECT_FALSE(next.holds(30));
    EXPECT_TRUE(besides(path).isEmpty());
}

// A note of a kind not known holds its order as a request sent. What a
// damaged file holds besides notes is left out (and the start told), a
// file grown beyond its size is cut back, and notes beyond the file's room
// are refused, never written in part: the room left by the database's line
// holds 450 notes of six-digit ids, 270 of the halves' kinds.
TEST(UnstoredFiringsTest, DamagedFilesAndABoundOnTheNotes)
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
        {"words and kinds not known among the notes", "5:n\nabc\n-3\n0:s\n8:x\n9:d\n10:h0\n:s", "5:n 8:s 9:s 10:s",
         Found::Damaged},
        {"a second database line", "5:n\ndb:" + kDatabase.toLatin1(), "5:n", Found::Damaged},
        {"no line ends", "5:s 6:n\t7 8:h6", "5:s 6:n 7:s 8:h6", Found::Read},
        {"an order twice: the note that says more", "4:n 4:d3 4:s\n6:s 6:n", "4:d3 6:s", Found::Read},
        {"longer than the file's size", "9:n\n" + QByteArray(UnstoredFirings::fileSize * 4, ' '), "9:n",
         Found::Damaged},
        {"the database's line alone", QByteArray(), "", Found::Read},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, kDatabaseLine + c.text);
        UnstoredFirings notes(path);
        EXPECT_EQ(notes.prepare(kDatabase), c.found);
        EXPECT_EQ(described(notes), QLatin1String(c.notes));
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
        EXPECT_TRUE(bytesOf(path).startsWith(kDatabaseLine));
        EXPECT_TRUE(besides(path).isEmpty());
    }

    EXPECT_EQ(kDatabaseLine.size(), UnstoredFirings::databaseLineSize);
    const struct
    {
        const char *name;
        Kind kind;
        int lineSize;
        int room;
    } bounds[] = {
        {"requests sent", Kind::Sent, 9, 450},
        {"halves deleted, their partners named", Kind::PartnerTaken, 15, 270},
    };
    for (const auto &b : bounds) {
        SCOPED_TRACE(b.name);
        QFile::remove(path);
        UnstoredFirings notes(path);
        ASSERT_EQ(notes.prepare(kDatabase), Found::Read);
        int noted = 0;
        for (int id = 100000; id < 101000 && notes.note(id, {b.kind, b.kind == Kind::Sent ? 0 : id + 1}); ++id)
            ++noted;
        EXPECT_EQ(noted, UnstoredFirings::roomForNotes / b.lineSize);
        EXPECT_EQ(noted, b.room);
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
        UnstoredFirings reread(path);
        ASSERT_EQ(reread.prepare(kDatabase), Found::Read);
        EXPECT_EQ(reread.ids().size(), noted);
    }
}

// The notes name the database they were written for, as order ids mean
// something only there. Notes that cannot be proven this database's (the
// file names another database, or none, as an older version's, or the
// database has no name of its own) are set aside whole with their file and
// a file of this database made in its place; they are read to be held,
// never to delete. A file without notes is written over whatever it named.
// Without the database's name (not read) the file is neither read nor
// written.
TEST(UnstoredFiringsTest, NotesGoOnlyWithTheDatabaseTheyWereWrittenFor)
{
    const struct
    {
        const char *name;
        // The database's name at the start; none when it could not be read.
        std::optional<QString> database;
        QByteArray text;
        Found found;
        const char *notes;
        bool proven;
        bool setAside;
    } cases[] = {
        {"this database's", kDatabase, sized(kDatabaseLine + "5:d4\n"), Found::Read, "5:d4", true, false},
        {"another database's", kDatabase, "db:" + kOtherDatabase.toLatin1() + "\n5:d4\n", Found::OtherDatabase, "5:d4",
         false, true},
        {"another database's, damaged", kDatabase, "db:" + kOtherDatabase.toLatin1() + "\nabc\n", Found::OtherDatabase,
         "", false, true},
        {"another database's, without notes", kDatabase, sized("db:" + kOtherDatabase.toLatin1() + '\n'), Found::Read,
         "", true, false},
        {"an older version's", kDatabase, sized("5\n8:d5\n"), Found::NoDatabase, "5:s 8:d5", false, true},
        {"an older version's, without notes", kDatabase, sized(QByteArray()), Found::Read, "", true, false},
        {"its database's line damaged", kDatabase, "db:5f0c\xff\n5:s\n", Found::NoDatabase, "5:s", false, true},
        {"a database without a name of its own, a file naming one", QString(), kDatabaseLine + "5:s\n",
         Found::UnnamedDatabase, "5:s", false, true},
        {"a database without a name of its own, a file naming none", QString(), "5:s\n", Found::NoDatabase, "5:s",
         false, true},
        {"the database's name not read", std::nullopt, kDatabaseLine + "5:s\n", Found::Unreadable, "", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
        writeFile(path, c.text);
        UnstoredFirings notes(path);
        EXPECT_EQ(notes.prepare(c.database), c.found);
        EXPECT_EQ(described(notes), QLatin1String(c.notes));
        EXPECT_EQ(notes.proven(), c.proven);
        const QStringList aside = besides(path);
        ASSERT_EQ(aside.size(), c.setAside ? 1 : 0);
        ASSERT_EQ(notes.asidePath().isEmpty(), !c.setAside);
        if (c.setAside) {
            EXPECT_EQ(QFileInfo(notes.asidePath()).fileName(), aside.first());
            EXPECT_EQ(bytesOf(notes.asidePath()), c.text);
        }
        if (c.found == Found::Unreadable) {
            EXPECT_EQ(bytesOf(path), c.text);
            EXPECT_FALSE(notes.note(9, {Kind::Sent, 0}));
            EXPECT_EQ(bytesOf(path), c.text);
            continue;
        }
        // A file of this database in its place, holding what was read.
        const QByteArray line = c.database->isEmpty() ? QByteArray() : kDatabaseLine;
        EXPECT_EQ(bytesOf(path).startsWith(line + QByteArray(c.notes).replace(' ', '\n')), true)
            << bytesOf(path).left(60).constData();
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
        EXPECT_TRUE(notes.note(9, {Kind::Sent, 0}));
        UnstoredFirings next(path);
        EXPECT_EQ(next.prepare(c.database), c.database->isEmpty() ? Found::NoDatabase : Found::Read);
        EXPECT_TRUE(next.holds(9));
    }
}

// A database that had no name gets one once the start held what the notes
// name: the file names it from then on, and its notes are this database's
// at the next start. A name is given once; a file that cannot be read is
// not written even then.
TEST(UnstoredFiringsTest, ADatabaseNamedAfterTheStartIsNamedByTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
    writeFile(path, "5:s\n");
    UnstoredFirings notes(path);
    ASSERT_EQ(notes.prepare(QString()), Found::NoDatabase);
    EXPECT_FALSE(bytesOf(path).startsWith("db:"));
    notes.named(kDatabase);
    EXPECT_TRUE(bytesOf(path).startsWith(kDatabaseLine + "5:s\n")) << bytesOf(path).left(60).constData();
    EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
    notes.named(kOtherDatabase);
    EXPECT_TRUE(bytesOf(path).startsWith(kDatabaseLine));
    UnstoredFirings next(path);
    EXPECT_EQ(next.prepare(kDatabase), Found::Read);
    EXPECT_TRUE(next.proven());
    EXPECT_TRUE(next.holds(5));

    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    UnstoredFirings unread(folder);
    ASSERT_EQ(unread.prepare(QString()), Found::Unreadable);
    unread.named(kDatabase);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Whatever stands at the file's path that is not a regular file (a link,
// to a file or to nothing, a FIFO, a folder) is a file that cannot be
// read, not a missing one: none of the stored orders may be armed. It is
// left as it is, never waited on, and nothing is written through it or to
// it in that run, not even once the fault has passed (the thing gone and
// the last run's file back in the run), so a later start reads the last
// run's notes.
TEST(UnstoredFiringsTest, AFileThatCannotBeReadIsNeverWrittenOverNorThrough)
{
    const QByteArray lastRun = sized(kDatabaseLine + "5:s\n");
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(planted.plant(path, outside, lastRun));
        UnstoredFirings notes(path);
        EXPECT_EQ(notes.prepare(kDatabase), Found::Unreadable);
        EXPECT_TRUE(notes.unread());
        EXPECT_TRUE(notes.ids().isEmpty());
        EXPECT_FALSE(notes.note(3, {Kind::Sent, 0}));
        EXPECT_TRUE(planted.untouched(path, outside, lastRun));
        if (planted.what == PlantedPath::Folder) {
            EXPECT_TRUE(QDir(path).isEmpty());
        }

        PlantedPath::remove(path);
        writeFile(path, lastRun);
        EXPECT_FALSE(notes.note(4, {Kind::Sent, 0}));
        EXPECT_FALSE(notes.onDisk());
        // Kept in memory all the same, for the run's own use.
        EXPECT_TRUE(notes.holds(3));
        notes.clear({3});
        notes.end();
        EXPECT_EQ(bytesOf(path), lastRun);

        UnstoredFirings next(path);
        ASSERT_EQ(next.prepare(kDatabase), Found::Read);
        EXPECT_FALSE(next.unread());
        EXPECT_EQ(described(next), QStringLiteral("5:s"));
    }
}

// A thing put at the path in the run, after the start read the file, is
// not written through either: the note is refused (and told by the engine).
TEST(UnstoredFiringsTest, ANoteIsNeverWrittenThroughWhatReplacedTheFile)
{
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        UnstoredFirings notes(path);
        ASSERT_EQ(notes.prepare(kDatabase), Found::Read);
        ASSERT_TRUE(planted.plant(path, outside, "outside"));
        EXPECT_FALSE(notes.note(3, {Kind::Sent, 0}));
        EXPECT_TRUE(planted.untouched(path, outside, "outside"));
        // Nor is it removed at the end, as the notes file would be.
        notes.clear({3});
        notes.end();
        EXPECT_TRUE(planted.standsAt(path));
    }
}

// A start that reads this database's file whole at its size leaves it byte
// for byte (a change writes every note in the current form); one that left
// something out, or found no database's line, writes it over.
TEST(UnstoredFiringsTest, AStartWritesTheFileOnlyWhenItHeldMoreThanNotes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
    const struct
    {
        const char *name;
        QByteArray text;
        bool kept;
    } cases[] = {
        {"notes of the current form", sized(kDatabaseLine + "5:s\n8:n\n"), true},
        {"notes in the older form of plain ids", sized(kDatabaseLine + "5\n8:n\n"), true},
        {"notes and a word that is none", sized(kDatabaseLine + "5:s\nabc\n8:n\n"), false},
        {"shorter than its size", kDatabaseLine + "5:s\n8:n\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        UnstoredFirings notes(path);
        notes.prepare(kDatabase);
        EXPECT_TRUE(notes.onDisk());
        EXPECT_EQ(bytesOf(path) == c.text, c.kept);
        EXPECT_EQ(bytesOf(path).size(), UnstoredFirings::fileSize);
        EXPECT_TRUE(notes.note(9, {Kind::Sent, 0}));
        EXPECT_TRUE(bytesOf(path).startsWith(kDatabaseLine + "5:s\n8:n\n9:s\n ")) << bytesOf(path).left(60).constData();
    }
}

// Notes gone once their rows are stored leave no file behind at the run's
// end; notes still held keep it, as does a run that could not read it.
TEST(UnstoredFiringsTest, ARunThatEndsWithoutNotesRemovesTheFile)
{
    const struct
    {
        const char *name;
        bool noteLeft;
        bool databaseRead;
    } cases[] = {
        {"every note cleared", false, true},
        {"a note left", true, true},
        {"the file not read in the run", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("LocalPriceCond.unstored"));
        writeFile(path, sized(kDatabaseLine + "5:s\n"));
        UnstoredFirings notes(path);
        notes.prepare(c.databaseRead ? std::optional<QString>(kDatabase) : std::nullopt);
        if (!c.noteLeft)
            notes.clear({5});
        notes.end();
        EXPECT_EQ(QFileInfo::exists(path), c.noteLeft || !c.databaseRead);
    }
}
