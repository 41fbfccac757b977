/*
 * Follows Qt messages into the log file and checks their level, origin and order, and what becomes
 * of those that come too early. The fixture points the logging at a temporary folder; a test then
 * sends messages through the installed handler or straight to take on a log object of its own, and
 * reads the file back. Such an object holds its messages until startWriting and writes later ones
 * at once.
 */
#include "util/QtMessageLog.h"

#include "util/LogConfig.h"

#include "support/DefaultLogging.h"
#include "support/OutputCapture.h"

#include <QDate>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <easylogging++.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The file log in a temporary folder; the process-wide logging and Qt's
// own message output are put back afterwards.
class QtMessageLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        configureLogging(dir.path());
    }

    // Runs even when an assertion ended the test early, and before dir is destroyed, so the
    // logging is restored while the folder still exists. The handler goes first, so that no Qt
    // message reaches the log during the change.
    void TearDown() override
    {
        qInstallMessageHandler(nullptr);
        restoreDefaultLogging();
    }

    QStringList lines() const
    {
        // Entries still buffered in the log's stream would otherwise be missing from what is read.
        el::Loggers::flushAll();
        QFile file(dir.filePath(QDate::currentDate().toString("yyyy-MM-dd") + ".log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The level and origin ("file:line") of the one line ending with the text.
    QString levelAndOrigin(const QString &text) const
    {
        // Two fields without spaces, then the level, the origin in brackets and the text. A line
        // ending in "WARNING[Start.cpp:7] held first" gives "WARNING", "Start.cpp:7" and "held
        // first".
        static const QRegularExpression shape("^\\S+ \\S+ (\\w+)\\[([^\\]]*)\\] (.*)$");
        // Matches are joined, so a message written twice gives a doubled string and fails the
        // comparison, while one never written gives an empty string.
        QString found;
        for (const QString &line : lines()) {
            const QRegularExpressionMatch match = shape.match(line);
            if (match.hasMatch() && match.captured(3) == text)
                found += match.captured(1) + '[' + match.captured(2) + ']';
        }
        return found;
    }

    QTemporaryDir dir;
};

TEST_F(QtMessageLogTest, QtMessagesGoIntoTheFileAtTheirLevels)
{
    QtMessageLog::install();
    OutputCapture terminal;
    ASSERT_TRUE(terminal.capturing());
    // The message must stay on the very next line, here and in the three pairs below, because the
    // macro records its own line number as the origin.
    const int debugLine = __LINE__ + 1;
    qDebug().noquote() << QStringLiteral("调试输出");
    const int infoLine = __LINE__ + 1;
    qInfo("info output");
    const int warningLine = __LINE__ + 1;
    qWarning("warning output");
    const int criticalLine = __LINE__ + 1;
    qCritical("critical output");
    // Qt's libraries are built without the context: their category names
    // the origin, or "qt" for an uncategorised message.
    QMessageLogger(nullptr, 0, nullptr, "qt.qpa.test").warning("library warning");
    QMessageLogger(nullptr, 0, nullptr).warning("uncategorised warning");
    // Capturing ends before the checks, so that their failure messages reach the terminal.
    const QByteArray printed = terminal.finish();
    qInstallMessageHandler(nullptr);

    EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
    const QString file = QStringLiteral("QtMessageLogTest.cpp:");
    struct Case
    {
        QString text;
        QString expected;
    };
    // The origin is the file name without its folders. Without a file the category takes its place
    // and the line stays 0, as in "qt.qpa.test:0".
    const Case cases[] = {
        {QStringLiteral("调试输出"), "DEBUG[" + file + QString::number(debugLine) + ']'},
        {"info output", "INFO[" + file + QString::number(infoLine) + ']'},
        {"warning output", "WARNING[" + file + QString::number(warningLine) + ']'},
        {"critical output", "ERROR[" + file + QString::number(criticalLine) + ']'},
        {"library warning", "WARNING[qt.qpa.test:0]"},
        {"uncategorised warning", "WARNING[qt:0]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(levelAndOrigin(c.text), c.expected) << c.text.toStdString();
}

TEST_F(QtMessageLogTest, MessagesBeforeTheFileLogAreHeldAndWrittenInOrder)
{
    QtMessageLog log;
    const QMessageLogContext context("Start.cpp", 7, "void start()", "default");
    log.take(QtWarningMsg, context, QStringLiteral("held first"));
    log.take(QtDebugMsg, context, QStringLiteral("held second"));
    EXPECT_TRUE(levelAndOrigin("held first").isEmpty());
    // Goes to the file while the two messages are still held, so the order checked below shows
    // that they are written by startWriting and not before.
    LOG(INFO) << "configured";
    log.startWriting();
    log.take(QtDebugMsg, context, QStringLiteral("written at once"));
    EXPECT_EQ(levelAndOrigin("written at once"), "DEBUG[Start.cpp:7]");

    QStringList order;
    for (const QString &line : lines()) {
        for (const char *text : {"configured", "held first", "held second", "written at once"}) {
            if (line.endsWith(QLatin1String(text)))
                order.append(QLatin1String(text));
        }
    }
    EXPECT_EQ(order, (QStringList{"configured", "held first", "held second", "written at once"}));
    EXPECT_EQ(levelAndOrigin("held first"), "WARNING[Start.cpp:7]");
}

TEST_F(QtMessageLogTest, AFloodBeforeTheFileLogIsCappedAndCounted)
{
    QtMessageLog log;
    const QMessageLogContext context("Start.cpp", 9, "void start()", "default");
    for (int i = 0; i < QtMessageLog::maxHeld + 5; ++i)
        log.take(QtDebugMsg, context, QStringLiteral("flood %1").arg(i));
    log.startWriting();
    // Five more than the limit were sent, and exactly maxHeld may be in the file; the pattern ends
    // in digits, so the line that reports the loss is not counted.
    EXPECT_EQ(lines().filter(QRegularExpression(" flood \\d+$")).size(), QtMessageLog::maxHeld);
    EXPECT_EQ(lines().filter(QStringLiteral("日志配置完成前的Qt消息过多，未记录5条")).size(), 1);
}

// A fatal message ends the process: one that comes before the file log
// exists leaves what was held, and itself, on the standard error.
TEST_F(QtMessageLogTest, AFatalMessageBeforeTheFileLogLeavesEverythingOnStandardError)
{
    // This style runs the test program anew for the child, so the child does not inherit a copy of
    // a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is matched against the child's standard error and needs the held message
    // directly before the fatal one. Since take is called without Qt, which would end the process
    // itself, abort does so here.
    EXPECT_DEATH(
        {
            QtMessageLog log;
            const QMessageLogContext context("Start.cpp", 11, "void start()", "default");
            log.take(QtWarningMsg, context, QStringLiteral("held warning"));
            log.take(QtFatalMsg, context, QStringLiteral("fatal message"));
            std::abort();
        },
        "held warning\nfatal message");
}

} // namespace
