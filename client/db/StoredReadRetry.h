#pragma once

#include "db/StoreRetryPace.h"

#include <QPointer>
#include <QTimer>
#include <QtGlobal>

#include <functional>

class QObject;

// A read at a start that failed (the table locked by another program past
// the database's busy wait, missing, damaged: not an empty table), or a
// schema update another program's lock refused, tried again at the pace of
// the database's retries (StoreRetryPace) until it succeeds. What is stored
// is then taken on in this run, once the database reads, rather than never,
// or at a restart that would interrupt whatever runs meanwhile. Each try
// that fails writes the database's error line, and on a lock waits its busy
// time, hence the pace.
//
// Threads: the context's; its timer runs the tries there.
class StoredReadRetry
{
public:
    struct Setup
    {
        // The object whose thread runs the tries.
        QObject *context = nullptr;
        // A monotonic clock when empty.
        std::function<qint64()> clockMs;
        StoreRetryPace::Pauses pauses;
        // Whether a try due now waits for other work of the context's
        // thread first (a try may wait out a held database's busy time,
        // and the trader's changes would wait behind it); none when empty.
        std::function<bool()> putOff = nullptr;
    };
    // One try of the read: true when it read (and took on what it read).
    using Read = std::function<bool()>;

    StoredReadRetry(Setup setup, Read read);
    ~StoredReadRetry();
    StoredReadRetry(const StoredReadRetry &) = delete;
    StoredReadRetry &operator=(const StoredReadRetry &) = delete;

    // The read failed: tried again, after each failure, until a try reads.
    void failed();
    // Whether a read failed and none read since.
    bool waiting() const { return m_pace.refusing(); }
    // How long the reads have failed, in seconds (while waiting).
    qint64 failingSecs() const;
    // No more tries (the context's thread ends).
    void stop();

private:
    void tryAgain();

    Setup m_setup;
    Read m_read;
    StoreRetryPace m_pace;
    qint64 m_since = 0;
    // A child of the context, which may end it first (the store's stop).
    QPointer<QTimer> m_timer;
};
