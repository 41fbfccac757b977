#include "support/SanitizerReports.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<int> reports{0};
} // namespace

// Each sanitizer ends every report it prints with this call; its own version
// prints the summary line, and so does this one. Defined in every build: one
// without a sanitizer never calls it (SanitizerReportsTest does, through its
// probe), and one with UndefinedBehaviorSanitizer alone, which no macro
// names, has its reports counted too.
extern "C" void __sanitizer_report_error_summary(const char *summary)
{
    reports.fetch_add(1);
    std::fprintf(stderr, "%s\n", summary);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __lsan_do_recoverable_leak_check();
#endif

int SanitizerReports::count()
{
    return reports.load();
}

void SanitizerReports::OnTestEnd(const ::testing::TestInfo &test)
{
    if (!test.result()->Skipped())
        return;
#if defined(__SANITIZE_ADDRESS__)
    // What the case leaked is unreachable once its fixture is gone; the check
    // at exit would find it only after the skip was printed.
    __lsan_do_recoverable_leak_check();
#endif
    if (count() == 0)
        return;
    std::fprintf(stderr, "%s.%s skipped after %d sanitizer report(s): the case fails\n", test.test_suite_name(),
                 test.name(), count());
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(EXIT_FAILURE);
}
