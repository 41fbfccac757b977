#pragma once

#include "util/LogManagerData.h"

#include <QThread>

#include <blockingconcurrentqueue.h>

#include <atomic>

// The in-program log: any thread hands short records to addLog, and the log
// thread re-emits each one as logReceived for the main window's log view.
//
// Threads: addLog and addLogData run on the caller's thread and never block
// (one lock-free implicit producer per thread); run() is the log thread, which
// has no event loop and ends only when it takes the stop record, after
// emitting every record queued before it by any thread. logReceived
// is emitted on the log thread, so GUI receivers get it queued. stopLogThread
// (and so the destructor) is ordered after everything run() did in a form the
// race detector follows, which QThread::wait alone is not.
class LogManager : public QThread
{
    Q_OBJECT

public:
    // The process-wide log, created and started on the first call.
    static LogManager *instance();
    // Exit teardown: ends the log thread (sending the stop record when nobody
    // did) and deletes the process-wide log. Does nothing when it was never made.
    static void releaseInstance();

    explicit LogManager(QObject *parent = nullptr);
    // stopLogThread().
    ~LogManager() override;

    // Sends the stop record when the thread still runs and waits for it; the
    // exit order's thread stop for the log.
    void stopLogThread();
    // Queues the stop record without waiting: the log thread ends after the
    // records queued before it, and later records reach no view.
    void requestStop();

    // Enqueues {current time, level, text, no stop}. A record that the queue
    // cannot allocate is dropped without notice.
    void addLog(int level, const QString &text);
    // Enqueues a record the caller built, the stop record included.
    void addLogData(const LogManagerData &data);

signals:
    void logReceived(LogManagerData data);

protected:
    void run() override;

private:
    // The queue keeps the order of each producer only; the sequence lets the
    // log thread tell which records were queued before the stop record.
    struct QueuedRecord
    {
        quint64 sequence = 0;
        LogManagerData data;
    };

    moodycamel::BlockingConcurrentQueue<QueuedRecord> m_queue;
    std::atomic<quint64> m_nextSequence{0};
    // Stored by run() as it returns, read by stopLogThread once the thread is
    // known to have ended.
    std::atomic<bool> m_runReturned{false};
};
