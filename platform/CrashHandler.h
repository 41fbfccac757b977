#pragma once

#include <cstddef>
#include <ctime>

// Stand-in for the Windows unhandled-exception filter and minidump: on a fatal
// signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) the handler writes a text
// dump "Dump_yyyy_MM_dd_hh_mm_ss.dmp" (local time) into the working directory
// with the signal, si_code, fault address, process and thread ids and a
// backtrace, prints
//     ErrorCode<signal>  ErrorAddr：<address>  ErrorFlag:<si_code> ErrorPara:<si_errno>
// (hexadecimal, no prefix, the address's low 32 bits) to standard error, and
// lets the signal end the process with its default action. No message box: the
// crashing thread may hold any lock, including the GUI's.
//
// The handler runs on the crashing thread and makes only async-signal-safe
// calls, backtrace() aside, whose lazy loading install() does ahead. It runs on
// an alternate stack on the thread that called install() (so a stack overflow
// of the GUI thread is still reported); other threads use their own stack.
// When a second thread crashes meanwhile it waits for the first to end the
// process. The local time uses the UTC offset of install time.
class CrashHandler
{
public:
    // "Dump_" + 19 characters of date and time + ".dmp" + the terminating NUL.
    static constexpr std::size_t fileNameSize = 29;

    // Installs the handler for the five signals; false when the alternate
    // stack or a handler could not be installed.
    static bool install();

    // The dump file name for a UTC time shifted by utcOffsetSeconds, without
    // library calls, so that the handler can use it.
    static void formatDumpFileName(char (&name)[fileNameSize], std::time_t utcSeconds,
                                   long utcOffsetSeconds);
};
