#pragma once

#include "db/StoreRetryPace.h"
#include "localCondOrder/manager/EngineInbox.h"
#include "localCondOrder/manager/FiringJournal.h"
#include "localCondOrder/manager/UnstoredFirings.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

class QTimer;

// The database side of the firing step: the marks and settled rows of the
// firings (FiringJournal), and every other write of the engine's orders
// after them, so that an order's later state wins.
//
// What the database refuses is kept and written again until it is stored:
// with the next write of the engine, by a retry at the pace of
// StoreRetryPace, and once more as the engine's thread ends. While it
// refuses, the marks are not even tried before the pace allows, so a
// stream of firings does not fill the log with the database's errors. The
// log view says once when the database began to refuse and once when it
// took the rows again. The orders whose firing began without their state
// stored are noted beside the database (UnstoredFirings) until a row of
// theirs is stored.
//
// Order is the engine's record. Threads: the engine's thread only.
template <class Order>
class CondOrderFiringStore
{
public:
    using Rows = QList<Order>;

    struct Setup
    {
        // The engine's inbox: runs the store's tasks, and its thread the
        // retry's timer.
        EngineInbox *inbox = nullptr;
        // Milliseconds of the engine's clock, which paces the tries.
        std::function<qint64()> clockMs;
        StoreRetryPace::Pauses pauses;
    };

    explicit CondOrderFiringStore(Setup setup);

    // Reads the notes of the last run for the database of that name (the
    // engine's start; UnstoredFirings::prepare).
    UnstoredFirings::Found prepare(const std::optional<QString> &database) { return m_notes.prepare(database); }
    const QString &notesPath() const { return m_notes.path(); }
    // Where the notes of another database, or of none, were set aside.
    const QString &notesAside() const { return m_notes.asidePath(); }
    // The notes of the last run could not be read: none is written.
    bool notesUnread() const { return m_notes.unread(); }
    // The notes read are this database's: they may delete an order.
    bool notesProven() const { return m_notes.proven(); }
    // The database got its name (UnstoredFirings::named).
    void named(const QString &database) { m_notes.named(database); }
    qint64 nowMs() const { return m_setup.clockMs(); }
    // Whether the database may be tried now: it took the last write, or
    // the pause after its refusal has passed.
    bool mayTry() const { return m_pace.due(nowMs()); }
    // Stores the kept rows and then the marks in one transaction, unless
    // the database refuses writes and its pause has not passed; false when
    // the marks were not stored (and not kept).
    bool storeMarks(const Rows &marks);
    // Keeps the order's latest row (in place of what was kept of it) to
    // store soon: by a task of the engine's, or by the retry while the
    // database refuses.
    void keep(const Order &row);
    // A write of one of the engine's orders, after the kept rows.
    bool write(const Order &row);
    // Notes the order as begun without its state stored, with what a start
    // is to do with it; false when the note could not be written to disk.
    bool note(int id, UnstoredFirings::Note note) { return m_notes.note(id, note); }
    // The order's note, none when it has none.
    const UnstoredFirings::Note *noted(int id) const { return m_notes.noteOf(id); }
    // Forgets the notes of the orders not among ids.
    void keepNotesOf(const QSet<int> &ids);
    // The engine's thread ends: the kept rows are written once more, the
    // retry's timer ends there, and a notes file left with no note goes.
    void threadEnding();

private:
    // Stores the kept rows; false when they stay kept.
    bool flush();
    void refused();
    // Rows of these orders were stored.
    void stored(const QSet<int> &ids);
    void retryLater();

    Setup m_setup;
    FiringJournal<Order> m_journal;
    StoreRetryPace m_pace;
    UnstoredFirings m_notes;
    QTimer *m_retry = nullptr;
    // The kept rows whose refusal was logged.
    QSet<int> m_toldUnstored;
};
