/*
 * Reports a fatal signal to a dump file and to standard error, then lets it end the process.
 * Installation prepares what the handler must not do itself: it stores the UTC offset, loads the
 * unwinder and registers the alternate stack before the handlers are set. On a crash, text is
 * gathered in fixed buffers on the stack and written with plain write calls. The dump's name comes
 * from integer calendar arithmetic, so no time-zone code runs in the handler.
 */
#include "platform/CrashHandler.h"

#include <atomic>
#include <cstdint>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const int maxFrames = 64;

// Large enough for the signal frame (which grows with the vector registers),
// the report buffers and backtrace()'s unwinder.
alignas(16) char alternateStack[256 * 1024];

// Written before the handlers are registered and only read in the handler, so it needs no lock.
long installedUtcOffset = 0;
std::atomic<bool> crashing{false};

// A fixed buffer filled without library formatting.
class Text
{
public:
    // Text that does not fit is cut without notice. No NUL is stored; m_size alone marks the end.
    void append(const char *text)
    {
        while (*text && m_size < sizeof(m_data))
            m_data[m_size++] = *text++;
    }

    void appendDecimal(long long value)
    {
        if (value < 0) {
            append("-");
            // Subtracting as unsigned gives the right magnitude even for the smallest long long,
            // whose plain negation would overflow.
            appendUnsigned(0 - static_cast<unsigned long long>(value), 10, 1);
        } else {
            appendUnsigned(static_cast<unsigned long long>(value), 10, 1);
        }
    }

    // Lower-case hexadecimal without prefix, at least minDigits digits.
    void appendHex(unsigned long long value, int minDigits = 1)
    {
        appendUnsigned(value, 16, minDigits);
    }

    // Digits come out lowest first, so they are padded in the scratch array and then copied
    // backwards: 255 in base 16 with four digits is built as "ff00" and appended as "00ff".
    void appendUnsigned(unsigned long long value, unsigned base, int minDigits)
    {
        char digits[32];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0 && count < 32);
        while (count < minDigits && count < 32)
            digits[count++] = '0';
        while (count > 0 && m_size < sizeof(m_data))
            m_data[m_size++] = digits[--count];
    }

    void writeTo(int fd) const
    {
        std::size_t done = 0;
        // A short write goes on from where it stopped; an error or a zero gives up, so the handler
        // cannot loop here on a failing descriptor.
        while (done < m_size) {
            const ssize_t written = ::write(fd, m_data + done, m_size - done);
            if (written <= 0)
                return;
            done += static_cast<std::size_t>(written);
        }
    }

private:
    char m_data[1024];
    std::size_t m_size = 0;
};

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// For values from zero up, keeps the last two digits: 7 gives "07" and 123 gives "23". No NUL is
// written.
void putTwoDigits(char *at, long value)
{
    at[0] = static_cast<char>('0' + value / 10 % 10);
    at[1] = static_cast<char>('0' + value % 10);
}

void handleCrash(int signal, siginfo_t *info, void *)
{
    // The exchange lets one thread through. The others stay in the loop because pause() returns
    // whenever a handled signal arrives.
    if (crashing.exchange(true)) {
        for (;;)
            pause();
    }

    // Only a fault has a meaningful address. For SIGABRT this is whatever siginfo holds in the
    // same place.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const long threadId = syscall(SYS_gettid);

    Text line;
    line.append("ErrorCode");
    line.appendHex(static_cast<unsigned>(signal));
    line.append("  ErrorAddr\xef\xbc\x9a");
    line.appendHex(address & 0xffffffffu);
    line.append("  ErrorFlag:");
    // The 32-bit cast keeps a negative code to eight digits: -6, which Linux gives for a signal
    // sent by tgkill, prints as fffffffa.
    line.appendHex(static_cast<std::uint32_t>(info->si_code));
    line.append(" ErrorPara:");
    line.appendHex(static_cast<std::uint32_t>(info->si_errno));
    line.append("\n");

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[CrashHandler::fileNameSize];
    CrashHandler::formatDumpFileName(name, now.tv_sec, installedUtcOffset);
    // The name is relative, so the working directory at the time of the crash counts. A second
    // dump within the same second replaces the first.
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        Text report;
        report.append("Signal: ");
        report.appendDecimal(signal);
        report.append(" (");
        report.append(signalName(signal));
        report.append(")\nCode: ");
        report.appendDecimal(info->si_code);
        report.append("\nAddress: 0x");
        report.appendHex(address, 2 * sizeof(address));
        report.append("\nProcess: ");
        report.appendDecimal(getpid());
        report.append("\nThread: ");
        report.appendDecimal(threadId);
        report.append("\n");
        // Written before the backtrace is taken, so these lines are already in the file if
        // unwinding itself faults.
        report.writeTo(fd);
        line.writeTo(fd);
        Text heading;
        heading.append("Backtrace:\n");
        heading.writeTo(fd);
        void *frames[maxFrames];
        // Writes the symbols straight to the descriptor; backtrace_symbols would allocate memory,
        // which can deadlock if the crash happened inside malloc.
        backtrace_symbols_fd(frames, backtrace(frames, maxFrames), fd);
        close(fd);
    }
    // Also reached when the dump file could not be opened.
    line.writeTo(STDERR_FILENO);

    // The signal stays blocked until the handler returns; then it ends the
    // process with its default action (a fault re-raises when its
    // instruction runs again anyway).
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    raise(signal);
}

} // namespace

bool CrashHandler::install()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    installedUtcOffset = local.tm_gmtoff;

    // The first call loads the unwinder, which must not happen inside the handler.
    void *frame[1];
    backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    if (sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault inside the handler then ends the process at once instead
    // of entering the handler again.
    sigemptyset(&action.sa_mask);
    for (const int signal : handledSignals)
        sigaddset(&action.sa_mask, signal);
    bool installed = true;
    // The sigaction call stands left of the &&, so one failure does not stop the remaining signals
    // from being installed.
    for (const int signal : handledSignals)
        installed = sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}

void CrashHandler::formatDumpFileName(char (&name)[fileNameSize], std::time_t utcSeconds,
                                      long utcOffsetSeconds)
{
    const long long local = static_cast<long long>(utcSeconds) + utcOffsetSeconds;
    long long days = local / 86400;
    long long seconds = local % 86400;
    // Division rounds towards zero, so times before 1970 need a correction: -1 gives day 0 and
    // second -1, which become day -1 and second 86399.
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date of a day count since 1970-01-01 (proleptic Gregorian).
    const long long shifted = days + 719468;
    // Years are counted from March, which puts the leap day last, in eras of 400 years or 146097
    // days. Day 19782 shifts to 739250: era 5, day of era 8765, year of era 23, day of year 365.
    // Month index 11 and day 29 follow, and since February belongs to the next calendar year, the
    // result is 2024-02-29.
    const long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    const long long dayOfEra = shifted - era * 146097;
    const long long yearOfEra =
            (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long day = static_cast<long>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const long month = static_cast<long>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const long year = static_cast<long>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

    const char pattern[fileNameSize] = "Dump_0000_00_00_00_00_00.dmp";
    // Copies the terminating NUL too; the writes below replace only the zeros of the pattern.
    for (std::size_t i = 0; i < fileNameSize; ++i)
        name[i] = pattern[i];
    // The four-digit year goes in as two pairs: 2024 puts 20 at offset 5 and 24 at offset 7.
    putTwoDigits(name + 5, year / 100);
    putTwoDigits(name + 7, year % 100);
    putTwoDigits(name + 10, month);
    putTwoDigits(name + 13, day);
    putTwoDigits(name + 16, static_cast<long>(seconds / 3600));
    putTwoDigits(name + 19, static_cast<long>(seconds / 60 % 60));
    putTwoDigits(name + 22, static_cast<long>(seconds % 60));
}
