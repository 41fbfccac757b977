#include "support/EventLoopWatchdog.h"

#include <algorithm>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Under the race detector, the first report of a process (a hidden one
// too: its stacks are named to be matched against the suppressions) reads
// the debug information of the program and of every library loaded, a few
// hundred milliseconds on whichever thread meets it first. That is the
// detector's own work, once per process, not a wait of the thread watched:
// it is done here, before the watch begins.
void readDebugInfoOnce()
{
#if defined(__SANITIZE_THREAD__)
    static const bool read = [] {
        char name[256];
        __sanitizer_symbolize_pc(reinterpret_cast<void *>(&readDebugInfoOnce), "%F", name, sizeof name);
        return true;
    }();
    (void)read;
#endif
}

} // namespace

EventLoopWatchdog::EventLoopWatchdog(int intervalMs)
    : m_intervalMs(intervalMs)
{
    readDebugInfoOnce();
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
