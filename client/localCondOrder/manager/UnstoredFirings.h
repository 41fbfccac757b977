#pragma once

#include <QHash>
#include <QSet>
#include <QString>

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
// The file keeps a fixed size, made when the engine starts, and every note
// overwrites it in place and forces it to disk: on a disk that has since
// filled up, rewriting its blocks needs no room. Its text is one note a
// line, padded with spaces: "12:s" (a request sent), "7:n" (never sent),
// "9:h5" (the other half of order 5, held), "9:d5" (the other half of
// order 5, deleted). A plain id, the form older versions wrote, is a
// request sent; so is a note of a kind not known. A file read whole at its
// size is left as it is until the notes change. prepare says when the
// file held more than notes (it is written over with the notes read), or
// could not be read (open or read failed): the last run's notes are then
// not known, and the file is left as it is for a start that reads it. No
// note is written to it in that run (note returns false, the note kept in
// memory only), as writing it would forget the last run's.
//
// Threads: the owning engine's thread.
class UnstoredFirings
{
public:
    // Room for 455 notes of orders of six-digit ids (256 of the halves'
    // kinds, which name the partner too).
    static constexpr int fileSize = 4096;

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
        // deleted, both named.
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
    };

    explicit UnstoredFirings(QString path);

    // Reads the notes left by the last run, and makes the file at its full
    // size when there is none, or writes it over when it held more than
    // notes or was not at its size (a failure logged).
    Found prepare();
    const QString &path() const { return m_path; }
    // The file could not be read at prepare: it is left as it is.
    bool unread() const { return m_unread; }
    // The file holds what the notes hold.
    bool onDisk() const { return m_onDisk; }
    QSet<int> ids() const;
    const Note *noteOf(int id) const;
    bool holds(int id) const { return noteOf(id) != nullptr; }
    // False when the note could not be written to disk (kept in memory, and
    // written with the next change, but never while the file is unread).
    bool note(int id, Note note);
    void clear(const QSet<int> &ids);

private:
    // The note's line in the file ("12:s").
    static QByteArray textOf(int id, const Note &note);
    bool write();
    Found read();
    // Parses one note of the file; false when the token names no order.
    static bool parse(const QByteArray &token, int *id, Note *note, bool *damaged);

    QString m_path;
    QHash<int, Note> m_notes;
    // The file holds what m_notes holds.
    bool m_onDisk = false;
    bool m_unread = false;
};
