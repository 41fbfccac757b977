#pragma once

#include "util/PostedCalls.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>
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
// What it is waiting on, and for how long, is kept for the start's splash.
// Work posted before its stop runs before the thread ends (an exit keeps
// what the trader stored); work posted after is dropped.
//
// Threads: post, ask, runAndWait, waiting, mark and passed from any thread;
// the work runs on the store thread; stop from the owner (the exit order).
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
    // what names what is stored or read ("交易账户") for the splash. False,
    // the work dropped, once the store stopped.
    bool post(const QString &what, std::function<void()> work);
    // Runs work there and hands its result to answer through back (the
    // poster's thread; dropped when that has gone).
    template <class Result>
    bool ask(const QString &what, std::function<Result()> work, PostedCalls::Poster back,
             std::function<void(Result)> answer)
    {
        return post(what, [work = std::move(work), back = std::move(back), answer = std::move(answer)] {
            const Result result = work();
            back([answer, result] { answer(result); });
        });
    }
    // What a change of a stored list the store thread made answers its
    // poster: whether it was stored, the trader's words of a refusal (empty
    // for a failed write, which the database logged), and the id of what
    // it stored.
    struct Change
    {
        bool stored = false;
        QString words;
        qint64 id = 0;
    };
    // One change: whether it was stored, *refusal and *id set as above.
    using ChangeBody = std::function<bool(QString *refusal, qint64 *id)>;
    // Runs body on the store thread and hands its change to answer through
    // back.
    bool change(const QString &what, ChangeBody body, PostedCalls::Poster back,
                std::function<void(const Change &)> answer);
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

    // Runs what was posted, then ends the thread; later posts are dropped.
    void stop();

private:
    void begin(const QString &what);
    void end();

    QThread m_thread;
    QObject *m_context = nullptr;
    PostedCalls *m_calls = nullptr;
    QElapsedTimer m_clock;
    mutable std::mutex m_mutex;
    QString m_doing;
    qint64 m_since = 0;
    quint64 m_posted = 0;
    quint64 m_done = 0;
    bool m_stopped = false;
};
