#pragma once

#include <gtest/gtest.h>

// Fails a case that a sanitizer reported on before it skipped.
//
// CTest runs each case as a test of its own and counts it as skipped when its
// output holds GoogleTest's "[  SKIPPED ]" line, whatever its exit code says
// (the rule GoogleTest's discovery sets, which no property can take back). A
// race, an invalid access or a leak reported while the case ran, followed by
// a skip, would so read as a skip. This listener sees the end of each case
// before the result printer does (GoogleTest calls the listeners of an end in
// the reverse order of their adding): a skipped case that met a report, or
// that leaked what the leak check can see once its fixture is gone, ends the
// program at once with a failure, before the line is printed.
//
// Every report is counted where each sanitizer hands on its summary line
// (`__sanitizer_report_error_summary`, defined beside this class): suppressed
// reports print none and are not counted. In a build without a sanitizer
// nothing reports but a test's own call.
class SanitizerReports : public ::testing::EmptyTestEventListener
{
public:
    // The reports counted since the program started.
    static int count();

    void OnTestEnd(const ::testing::TestInfo &test) override;
};
