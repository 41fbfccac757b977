#pragma once

#include <QSet>
#include <QString>

// The orders of one engine whose firing began while its database refused
// to store it (a request sent without its in-flight mark, an order held
// back or paused for the trader): noted in a small file beside the
// database, so that a start after an exit that could not store them either
// holds them for the trader instead of arming them again. A note lasts
// until a row of its order is stored.
//
// The file keeps a fixed size, made when the engine starts, and every note
// overwrites it in place and forces it to disk: on a disk that has since
// filled up, rewriting its blocks needs no room. Its text is the noted ids,
// one a line, padded with spaces; anything else in it is reported and left
// out.
//
// Threads: the owning engine's thread.
class UnstoredFirings
{
public:
    // Room for about 370 orders.
    static constexpr int fileSize = 4096;

    explicit UnstoredFirings(QString path);

    // Reads the notes left by the last run, and makes the file at its full
    // size when there is none; false (logged) when it cannot be made.
    bool prepare();
    const QSet<int> &ids() const { return m_ids; }
    bool holds(int id) const { return !m_ids.isEmpty() && m_ids.contains(id); }
    // False when the note could not be written to disk (kept in memory, and
    // written with the next change).
    bool note(int id);
    void clear(const QSet<int> &ids);

private:
    bool write();
    void read();

    QString m_path;
    QSet<int> m_ids;
};
