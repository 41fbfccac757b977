/*
 * Repeats a refused read on a single-shot timer until one succeeds. A failure is reported to the
 * pace and arms the timer; its timeout tries the read and either tells the pace it was taken or
 * reports a failure again, so one try at most is pending.
 */
#include "db/StoredReadRetry.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

StoredReadRetry::StoredReadRetry(Setup setup, Read read)
    : m_setup(std::move(setup))
    , m_read(std::move(read))
    , m_pace(m_setup.pauses)
{
    if (!m_setup.clockMs) {
        m_setup.clockMs = [] {
            return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count());
        };
    }
}

StoredReadRetry::~StoredReadRetry()
{
    stop();
}

void StoredReadRetry::failed()
{
    const qint64 now = m_setup.clockMs();
    // The start moves only when the pace answers true; otherwise failingSecs keeps counting from
    // the earlier refusal.
    if (m_pace.refused(now))
        m_since = now;
    if (!m_timer) {
        m_timer = new QTimer(m_setup.context);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { tryAgain(); });
    }
    m_timer->start(int(m_pace.pauseMs()));
}

qint64 StoredReadRetry::failingSecs() const
{
    // Whole seconds, rounded down: 1999 ms gives 1.
    return std::max<qint64>(0, m_setup.clockMs() - m_since) / 1000;
}

void StoredReadRetry::tryAgain()
{
    // Due again as soon as the thread's loop has run what waits.
    if (m_setup.putOff && m_setup.putOff()) {
        m_timer->start(0);
        return;
    }
    if (m_read())
        m_pace.taken(m_setup.clockMs());
    else
        failed();
}

void StoredReadRetry::stop()
{
    // Deleting the timer also drops a try already due.
    delete m_timer;
    m_timer = nullptr;
}
