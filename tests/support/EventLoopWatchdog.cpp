#include "support/EventLoopWatchdog.h"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

EventLoopWatchdog::EventLoopWatchdog(int intervalMs)
    : m_intervalMs(intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(m_intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_lastQueuedMs = runQueueMs();
    m_clock.start();
    m_timer.start();
}

void EventLoopWatchdog::tick()
{
    const qint64 now = m_clock.elapsed();
    const double queued = runQueueMs();
    const qint64 waited = now - m_lastMs - m_intervalMs - qint64(queued - m_lastQueuedMs);
    m_longestMs = std::max(m_longestMs, waited);
    ++m_ticks;
    m_lastMs = now;
    m_lastQueuedMs = queued;
}

double EventLoopWatchdog::runQueueMs()
{
    // "<ns on a processor> <ns waiting for one> <slices>".
    char text[128] = {};
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0.0;
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &running, &waiting) != 2)
        return 0.0;
    return double(waiting) / 1e6;
}
