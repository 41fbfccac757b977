// Cases that meet a sanitizer report and then skip, run one at a time by
// SanitizerReportsTest through the shared test main, as every test program
// runs: SanitizerReports must end the program with a failure before the
// skip is printed. A report is made the way each sanitizer hands one on
// (its summary line through __sanitizer_report_error_summary), or, under
// AddressSanitizer, by a leak that the check at the skip finds.
#include <gtest/gtest.h>

extern "C" void __sanitizer_report_error_summary(const char *summary);

namespace {

// Keeps the leaked block from being optimised away; cleared, it points nowhere.
char *volatile leaked = nullptr;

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
    leaked = new char[96];
    leaked = nullptr;
    GTEST_SKIP() << "skipped after a leak";
}

} // namespace
