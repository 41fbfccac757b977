#include "support/EventLoopWatchdog.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>

#include <link.h>
#endif

namespace {

#if defined(__SANITIZE_THREAD__)
// The program's own code, [begin, end): the executable segments of the
// first object the loader lists.
int programCode(dl_phdr_info *info, size_t, void *data)
{
    auto *code = static_cast<std::pair<uintptr_t, uintptr_t> *>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr) &segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X)) {
            const uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
            code->first = code->first ? std::min(code->first, begin) : begin;
            code->second = std::max(code->second, uintptr_t(begin + segment.p_memsz));
        }
    }
    return 1;
}
#endif

// Under the race detector, a report (a hidden one too: its stacks are named
// to be matched against the suppressions) reads the program's debug
// information: the whole address map at the process's first, and the line
// table of each source file its frames fall in at the first frame there.
// That took up to a few hundred milliseconds with the detector's report
// lock held, on whichever thread met it and on every thread reporting
// meanwhile: the detector's own work, not a wait of the thread watched. It
// is done here, once per process, before the watch begins, by naming one
// place in every 4 KB of the program's code (some 7 s; a file whose code is
// smaller than that has a table as small).
void readDebugInfoOnce()
{
#if defined(__SANITIZE_THREAD__)
    static const bool read = [] {
        std::pair<uintptr_t, uintptr_t> code{0, 0};
        dl_iterate_phdr(programCode, &code);
        char line[512];
        for (uintptr_t pc = code.first; pc < code.second; pc += 4096)
            __sanitizer_symbolize_pc(reinterpret_cast<void *>(pc), "%L", line, sizeof line);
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
