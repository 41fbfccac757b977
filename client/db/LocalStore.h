#pragma once

#include "db/StoreRetryPace.h"
#include "db/StoredListRead.h"
#include "db/StoredReadRetry.h"
#include "util/PostedCalls.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

// The thread that waits on the local database in the GUI thread's stead. A
// statement may wait the busy time (SqlDatabase::busyTimeoutMs) for another
// program's lock, and a window that stands still meanwhile cannot cancel or
// close: the GUI thread runs none. The lists the GUI shows and changes (the
// accounts, the brokers, the risk settings, the grid orders, the watch list)
// and the start's schema post their reads and writes here; each runs after
// everything posted before it, and its answer goes back to the poster's
// thread through the poster's own PostedCalls.
//
// One trader action costs one busy wait at most: the changes of one action
// (a grid for each account chosen) are refused at once, with the same
// words, once the database refused one of them, and the tries of the reads
// a start could not make wait while the trader's changes are posted.
//
// What it is waiting on, and for how long, is kept for the start's splash.
// Work posted before its stop runs before the thread ends (an exit keeps
// what the trader stored) until the database refuses one piece of it: the
// exit then waits no more, and the changes not yet run are named in the log
// as not stored. Work posted after the stop is dropped.
//
// Threads: post, change, runAndWait, waiting, mark, passed and counts
// from any thread; the work runs on the store thread; stop from the owner
// (the exit order).
class LocalStore
{
public:
    // Created and started on first use; the exit order stops it (running
    // what was posted) before any manager is deleted.
    static LocalStore *instance();

    LocalStore();
    ~LocalStore();
    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    // An object living on the store thread: the context of what is timed
    // there (the tries of a refused read).
    QObject *context() const { return m_context; }

    // Runs work on the store thread after everything posted before it.
    // what names what is stored or read ("交易账户") for the splash; which
    // names a change as the log names it ("加入自选合约rb2405"), empty for a
    // read. False, the work dropped, once the store stopped.
    bool post(const QString &what, std::function<void()> work, const QString &which = QString());
    // What a change of a stored list the store thread made answers its
    // poster: whether it was stored, the trader's words of why not (the
    // owner's refusal, or what held a write the database refused:
    // StoreRefusal; empty when not known, logged), and the id of what it
    // stored.
    struct Change
    {
        bool stored = false;
        QString words;
        qint64 id = 0;
    };
    // One change: whether it was stored, *refusal and *id set as above.
    using ChangeBody = std::function<bool(QString *refusal, qint64 *id)>;
    // One trader action that stores several changes. Made by its poster;
    // the store thread alone reads and writes what it holds.
    class Action
    {
        friend class LocalStore;
        // What held the change of it the database refused.
        QString m_refused;
    };
    static std::shared_ptr<Action> newAction() { return std::make_shared<Action>(); }
    // What a change is.
    struct Changing
    {
        // The list it changes, for the splash ("交易账户").
        QString what;
        // The change as the log and the refusals name it ("新增账户880009").
        QString which;
        // The list as its owner read it: while it is not read, the change is
        // refused at once, not behind what was posted before it.
        const StoredListRead *list = nullptr;
        // The trader's action it is part of: refused at once, with the same
        // words, once the database refused a change of the action.
        std::shared_ptr<Action> action = nullptr;
    };
    // Runs body on the store thread and hands its change to answer through
    // back (the poster's thread; dropped when that has gone).
    bool change(const Changing &changing, ChangeBody body, PostedCalls::Poster back,
                std::function<void(const Change &)> answer);
    // The tries of a read a start could not make, timed on the store
    // thread; each waits while work is posted or the store stops.
    StoredReadRetry::Setup retrySetup(StoreRetryPace::Pauses pauses, std::function<qint64()> clockMs = {});
    // Runs work on the store thread after everything posted before it and
    // waits for it; at once on the store thread, and after the thread ended
    // once the store stopped. For an owner that goes while the store runs:
    // what it posted, and its tries, end first.
    void runAndWait(std::function<void()> work);

    struct Waiting
    {
        // Empty while idle.
        QString what;
        qint64 forMs = 0;
    };
    // The work running now and how long it has run.
    Waiting waiting() const;
    // The work posted so far: passed(mark) once all of it ran (or was
    // dropped at the stop).
    quint64 mark() const;
    bool passed(quint64 mark) const;

    struct Counts
    {
        // Pieces of work a statement of which the database refused.
        quint64 refused = 0;
        // Changes refused without a try: their action's or the exit's.
        quint64 refusedUntried = 0;
    };
    Counts counts() const;

    // Runs what was posted, then ends the thread; once the database
    // refused a piece of it, the changes after it are not tried (each named
    // in the log). Later posts are dropped.
    void stop();

private:
    // Whether the work may run (store thread): a change not once the exit
    // met a refusal, and it is named in the log then.
    bool mayRun(const QString &which);
    void begin(const QString &what);
    // refused: what held a statement of the work, empty when none was.
    void end(const QString &refused);
    // Whether posted work waits to run.
    bool workWaiting() const;

    QThread m_thread;
    QObject *m_context = nullptr;
    PostedCalls *m_calls = nullptr;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    QString m_doing;
    qint64 m_since = 0;
    quint64 m_posted = 0;
    quint64 m_done = 0;
    bool m_running = false;
    Counts m_counts;
    bool m_stopped = false;
    // What held the first refused work of the exit's.
    QString m_exitRefused;
};
