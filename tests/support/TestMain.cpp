// Test entry point, built into every test program: programs that test widgets
// run with a QApplication (offscreen unless told otherwise), the others with a
// QCoreApplication, so queued signals and local event loops work in any test
// and non-widget code is shown to need no GUI.
#ifdef VK_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/SanitizerReports.h"
#include "util/ExitOrder.h"

int main(int argc, char **argv)
{
#ifdef VK_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    LogCapture::installCallback();
    ::testing::InitGoogleTest(&argc, argv);
    // Added after the result printer, so it sees each case's end first.
    ::testing::UnitTest::GetInstance()->listeners().Append(new SanitizerReports);
    const int result = RUN_ALL_TESTS();
    // The program's exit order, as the client's: a case may end while a
    // manager's thread still runs what it was given (the store thread a
    // read a pool task posted as the case ended), and such a thread would
    // otherwise go on into the statics the process destroys as it ends.
    // Every one stops here, while the application object still exists.
    ExitOrder::stopThreads();
    // A program run whole as one CTest test names the exit code that tells
    // CTest it skipped: given only when every case that ran passed and one at
    // least skipped, so that a failure beside a skip still fails the run.
    const int skipCode = qEnvironmentVariableIntValue("VK_SKIP_RETURN_CODE");
    if (result == 0 && skipCode != 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return skipCode;
    return result;
}
