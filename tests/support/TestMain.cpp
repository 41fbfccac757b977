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

// Read by LeakSanitizer at start-up when a test program is built with
// -fsanitize=address (unused otherwise). Qt's offscreen platform plugin,
// which the shared test main loads, keeps its screen objects past exit; the
// frames below are where those allocations show with the default fast
// unwinder. A QObject the tests leak still shows as a direct leak from the
// code that made it.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n"
           "leak:QtSharedPointer::ExternalRefCountData::getAndRef\n"
           "leak:QObject::QObject\n";
}

int main(int argc, char **argv)
{
#ifdef VK_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
