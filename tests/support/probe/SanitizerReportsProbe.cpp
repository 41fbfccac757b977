// Cases that meet a sanitizer report and then skip, run one at a time by
// SanitizerReportsTest through the shared test main, as every test program
// runs: SanitizerReports must end the program with a failure before the
// skip is printed. A report is made the way each sanitizer hands one on
// (its summary line through __sanitizer_report_error_summary), or, under
// AddressSanitizer, by a leak that the check at the skip finds.
#include <gtest/gtest.h>

#include <thread>

extern "C" void __sanitizer_report_error_summary(const char *summary);

namespace {

// Keeps the leaked block from being optimised away; cleared, it points nowhere.
char *volatile leaked = nullptr;

// On a thread of its own, which is gone before the check: a copy of the
// pointer left in a register or on the stack of a running thread could keep
// the block reachable.
void leak()
{
    std::thread([] {
        leaked = new char[96];
        leaked = nullptr;
    }).join();
}

TEST(SanitizerReportsProbe, Skips)
{
    GTEST_SKIP() << "skipped as a case without a display skips";
}

TEST(SanitizerReportsProbe, SkipsAfterAReport)
{
    __sanitizer_report_error_summary("SUMMARY: a report the probe makes");
    GTEST_SKIP() << "skipped after a report";
}

TEST(SanitizerReportsProbe, SkipsAfterALeak)
{
    leak();
    GTEST_SKIP() << "skipped after a leak";
}

} // namespace
