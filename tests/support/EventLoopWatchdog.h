#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

// Notes the longest time the event loop of the thread that made it went
// without running a timer that asks every 10 ms: how long a window stood
// still. The time the thread only waited for a processor (its run-queue
// wait, /proc/thread-self/schedstat), which a loaded machine adds and no
// code of the window's does, is left out: what remains is time the thread
// was blocked or busy. Made, read and ended on that thread.
class EventLoopWatchdog
{
public:
    EventLoopWatchdog()
    {
        m_queuedMs = runQueueWaitMs();
        m_since.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longestMs = std::max(m_longestMs, sinceLastTick(true)); });
        m_timer.start(10);
    }

    // Up to now; the watch goes on.
    qint64 longestMs() { return std::max(m_longestMs, sinceLastTick(false)); }

private:
    // The calling thread's time on a run queue so far, in milliseconds; 0
    // where the kernel does not tell it.
    static qint64 runQueueWaitMs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        return fields.size() > 1 ? fields.at(1).toLongLong() / 1000000 : 0;
    }

    qint64 sinceLastTick(bool restart)
    {
        const qint64 queued = runQueueWaitMs();
        const qint64 stood = (restart ? m_since.restart() : m_since.elapsed()) - (queued - m_queuedMs);
        if (restart)
            m_queuedMs = queued;
        return stood;
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_queuedMs = 0;
    qint64 m_longestMs = 0;
};
