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
    return RUN_ALL_TESTS();
}
