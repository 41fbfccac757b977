#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

// The orders of one engine whose firing began while its database refused
// to store it: noted in a small file beside the database, each with what it
// holds, so that a start after an exit that could not store them either
// treats them by it instead of arming them again.
//
// A note lasts until a row of its order is stored (its mark, its
// settlement, the pause or deletion it stands for, or the trader's own
// change or deletion), or until a start that read the order table finds
// its order no longer working there (in flight, fired, expired or deleted:
// known to the database). A start that could not read the table forgets
// none; nor does one that could not read this file, which loads none of
// the engine's orders and keeps the file's bytes as they are.
//
// The file names the database its notes are of (its first line, "db:" and
// the database's own name, DatabaseIdentity), as order ids mean something
// only there: a database deleted or replaced numbers its orders again.
// Notes that cannot be proven the database's own (the file names another
// database or none, as older versions wrote none, or the database has no
// name: its row changed or deleted by hand, or the table gone, as in a
// copy an older version made) are set aside whole with their file
// (renamed beside, PrivateFile::moveAside) and a file of the run's own made
// in its place; they are read all the same, for a start to hold the orders
// they name and never to delete one (proven() false): they most likely are
// this database's, and an order they say went out may have traded. A
// database without a name gets one once they were held (named()).
//
// The file keeps a fixed size, made when the engine starts, and every note
// overwrites it in place and forces it to disk: on a disk that has since
// filled up, rewriting its blocks needs no room. Its text is one note a
// line after the database's, padded with spaces: "12:s" (a request sent),
// "7:n" (never sent), "9:h5" (the other half of order 5, held), "9:d5"
// (the other half of order 5, deleted). A plain id, the form older
// versions wrote, is a request sent; so is a note of a kind not known. A
// file of this database read whole at its size is left as it is until the
// notes change. prepare says when the file held more than notes (it is
// written over with the notes read), or could not be read: the last run's
// notes are then not known, and the file is left as it is for a start
// that reads it. No note is written to it in that run (note returns false,
// the note kept in memory only), as writing it would forget the last
// run's. A run that ends with no note left removes the file.
//
// The file is opened as the client's private files are (DurableFiles): a
// link at its path is never followed, and anything but a regular file
// there (a link, a folder, a FIFO, which is never waited on) is a file
// that cannot be read, not a missing one; nothing is written through it.
//
// Threads: the owning engine's thread.
class UnstoredFirings
{
public:
    static constexpr int fileSize = 4096;
    // The line naming the database: "db:", a name of 36 characters (a
    // UUID) and its line end.
    static constexpr int databaseLineSize = 40;
    // Room for 450 notes of orders of six-digit ids ("100000:s", 9 bytes a
    // line), 270 of the halves' kinds, which name the partner too
    // ("100000:d100001", 15).
    static constexpr int roomForNotes = fileSize - databaseLineSize;

    // What a start does with the order when its row is still working in the
    // database. A later note of an order takes the place of an earlier one
    // unless that says more, in the order below (a held-back order never
    // takes the place of a request sent).
    enum class Kind
    {
        // Held back, or paused after it, and never sent: paused, said so.
        NeverSent,
        // Its request went out (a close sent without its mark): held,
        // paused for the trader to check the account's orders.
        Sent,
        // The other half of a stop pair whose partner's fate could not be
        // known: held, its partner named.
        PartnerUnknown,
        // The other half of a stop pair whose partner the broker took:
        // deleted, both named, where the database shows the partner taken.
        PartnerTaken,
    };

    struct Note
    {
        Kind kind = Kind::Sent;
        // The other half's partner; 0 for the other kinds.
        int partner = 0;
    };

    // How the notes of the last run were found.
    enum class Found
    {
        // Read, or there were none.
        Read,
        // Read, but some of the text is not a note: those parts are left out.
        Damaged,
        // Not read: the last run's notes are not known, and the file is
        // neither written over nor written to in this run.
        Unreadable,
        // Notes naming another database: set aside, read to be held only.
        OtherDatabase,
        // Notes that name no database: set aside, read to be held only.
        NoDatabase,
        // Notes of a database that has no name: set aside, read to be held
        // only.
        UnnamedDatabase,
    };

    explicit UnstoredFirings(QString path);

    // Reads the notes left by the last run for the database of that name
    // (empty: it has none, and a file naming none is not proven its own),
    // and makes the file at its full size when there is none, or writes it
    // over when it held more than notes, named no database or another, or
    // was not at its size (a failure logged). Without a name (the
    // database's could not be read) the file is neither read nor written in
    // this run, as one that cannot be read.
    Found prepare(const std::optional<QString> &database);
    const QString &path() const { return m_path; }
    // Where a file of another database, or of none, was set aside; empty
    // when none was.
    const QString &asidePath() const { return m_aside; }
    // The file could not be read at prepare: it is left as it is.
    bool unread() const { return m_unread; }
    // The notes read are of this database: they may delete an order, not
    // only hold it.
    bool proven() const { return m_proven; }
    // The database that had no name at prepare got this one: the file
    // names it from now on (rewritten at once unless it is unread).
    void named(const QString &database);
    // The file holds what the notes hold.
    bool onDisk() const { return m_onDisk; }
    QSet<int> ids() const;
    const Note *noteOf(int id) const;
    bool holds(int id) const { return noteOf(id) != nullptr; }
    // False when the note could not be written to disk (kept in memory, and
    // written with the next change, but never while the file is unread).
    bool note(int id, Note note);
    void clear(const QSet<int> &ids);
    // The run ends: a file of its own that holds no note is removed.
    void end();

private:
    // The note's line in the file ("12:s").
    static QByteArray textOf(int id, const Note &note);
    bool write();
    Found read(const QString &database);
    // Parses one note of the file; false when the token names no order.
    static bool parse(const QByteArray &token, int *id, Note *note, bool *damaged);
    // Renames the file aside; false (logged) when it stays.
    bool setAside();

    QString m_path;
    // The database's name as the file writes it; empty when it has none.
    QByteArray m_database;
    QHash<int, Note> m_notes;
    QString m_aside;
    // The file holds what m_notes holds.
    bool m_onDisk = false;
    // Nothing is written before the file was read.
    bool m_unread = true;
    bool m_proven = true;
};
