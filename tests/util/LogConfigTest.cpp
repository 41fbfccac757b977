#include "util/LogConfig.h"

#include "support/DefaultLogging.h"
#include "support/LinkedLogNames.h"
#include "support/PlantedPath.h"
#include "support/OutputCapture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <easylogging++.h>
#include <gtest/gtest.h>

namespace {

QString readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Points the file log at a temporary folder and puts the process-wide logging
// back to its quiet default afterwards, so later tests write nowhere.
class LogConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_logFolder = m_dir.path() + "/logs";
    }

    void TearDown() override { restoreDefaultLogging(); }

    QStringList logFiles() const
    {
        return QDir(m_logFolder).entryList({"*.log"}, QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_logFolder;
};

// Into the file and nowhere else: nothing reaches the terminal.
TEST_F(LogConfigTest, WritesLinesInTheConfiguredFormatIntoTheStartDateFile)
{
    configureLogging(m_logFolder);
    OutputCapture terminal;
    ASSERT_TRUE(terminal.capturing());
    LOG(INFO) << "格式检查 " << 42;
    LOG(ERROR) << QString("错误行");
    el::Loggers::flushAll();
    const QByteArray printed = terminal.finish();
    EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();

    const QString expectedName = QDate::currentDate().toString("yyyy-MM-dd") + ".log";
    ASSERT_EQ(logFiles(), QStringList{expectedName});
    const QStringList lines = readFile(m_logFolder + '/' + expectedName).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);

    const QRegularExpression shape(
        "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2},\\d{3} (INFO|ERROR)\\[LogConfigTest\\.cpp:\\d+\\] (.*)$");
    const QRegularExpressionMatch info = shape.match(lines.at(0));
    ASSERT_TRUE(info.hasMatch()) << lines.at(0).toStdString();
    EXPECT_EQ(info.captured(1), "INFO");
    EXPECT_EQ(info.captured(2), "格式检查 42");
    const QRegularExpressionMatch error = shape.match(lines.at(1));
    ASSERT_TRUE(error.hasMatch()) << lines.at(1).toStdString();
    EXPECT_EQ(error.captured(1), "ERROR");
    EXPECT_EQ(error.captured(2), "错误行");
}

TEST_F(LogConfigTest, RollOverKeepsEveryFullFileUnderABackupName)
{
    configureLogging(m_logFolder);
    // Small enough that the lines below roll over several times within a
    // second or two, which also exercises the same-second backup names.
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::MaxLogFileSize, "300");

    const int lineCount = 40;
    for (int i = 0; i < lineCount; ++i)
        LOG(INFO) << QString("roll-line-%1").arg(i, 3, 10, QChar('0'));
    el::Loggers::flushAll();

    const QString current = QDate::currentDate().toString("yyyy-MM-dd");
    const QRegularExpression backupName("^" + QRegularExpression::escape(current)
                                        + "_\\d{14}(_\\d+)?_backup\\.log$");
    QStringList allLines;
    int backups = 0;
    for (const QString &name : logFiles()) {
        if (name != current + ".log") {
            EXPECT_TRUE(backupName.match(name).hasMatch()) << name.toStdString();
            ++backups;
        }
        allLines += readFile(m_logFolder + '/' + name).split('\n', Qt::SkipEmptyParts);
    }
    EXPECT_GE(backups, 2);
    for (int i = 0; i < lineCount; ++i) {
        const QString marker = QString("roll-line-%1").arg(i, 3, 10, QChar('0'));
        EXPECT_EQ(allLines.filter(marker).size(), 1) << marker.toStdString();
    }
}

TEST_F(LogConfigTest, BackupNameIsTheBaseNameWithTheTimeStamp)
{
    const QDateTime when(QDate(2024, 3, 6), QTime(14, 7, 9));
    const QString longFolder = QString(100, 'a') + '/' + QString(100, 'b') + '/' + QString(100, 'c');
    struct Case
    {
        QString file;
        QString backup;
    };
    const Case cases[] = {
        {"2024-03-05.log", "2024-03-05_20240306140709_backup.log"},
        {"nodot", "nodot_20240306140709_backup.log"},
        {"dir.v2/2024-03-05.log", "dir.v2/2024-03-05_20240306140709_backup.log"},
        // The folder's "." is no extension: the backup stays in the folder.
        {"dir.v3/nodot", "dir.v3/nodot_20240306140709_backup.log"},
        // A path far beyond 260 characters is no problem.
        {longFolder + "/2024-03-05.log", longFolder + "/2024-03-05_20240306140709_backup.log"},
    };
    for (const Case &c : cases) {
        const QString path = m_dir.path() + '/' + c.file;
        ASSERT_TRUE(writeFile(path, "full file\n"));
        EXPECT_EQ(rollLogFileOver(path, when), m_dir.path() + '/' + c.backup) << c.file.toStdString();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(readFile(m_dir.path() + '/' + c.backup), "full file\n");
    }
}

TEST_F(LogConfigTest, SecondRollOverInTheSameSecondGetsACounter)
{
    const QDateTime when(QDate(2024, 3, 6), QTime(14, 7, 9));
    const QString path = m_dir.path() + "/2024-03-05.log";
    const QString stamp = m_dir.path() + "/2024-03-05_20240306140709";
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(writeFile(path, QByteArray("round ") + QByteArray::number(round)));
        const QString expected = round == 0 ? stamp + "_backup.log"
                                            : stamp + '_' + QString::number(round) + "_backup.log";
        EXPECT_EQ(rollLogFileOver(path, when), expected);
        EXPECT_EQ(readFile(expected), QString("round %1").arg(round));
    }
}

TEST_F(LogConfigTest, MissingFileIsNotRolledOver)
{
    EXPECT_TRUE(rollLogFileOver(m_dir.path() + "/absent.log", QDateTime::currentDateTime()).isEmpty());
    // The library's callback form accepts the same path and ignores the failure.
    logRollOutHandler((m_dir.path() + "/absent.log").toUtf8().constData(), 0);
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace

// Anything but a regular file at the day's log name (a link, to a file or
// to nothing, a FIFO, a folder) is not written: the log goes into the first
// free "<day>_<n>.log" beside it, which says why, what stands there stays,
// nothing is written through a link, and the start never waits on a FIFO.
TEST_F(LogConfigTest, AnythingButAFileAtTheDaysNameIsNotWritten)
{
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    const QString outside = m_dir.path() + "/outside.log";
    int round = 0;
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        // A folder of its own each time: the logging library keeps a file it
        // wrote open by its name.
        const QString folder = m_logFolder + QString::number(++round);
        const QString path = folder + '/' + day + ".log";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(planted.plant(path, outside, "outside\n"));
        configureLogging(folder);
        LOG(INFO) << "写入另一个文件";
        el::Loggers::flushAll();
        const QString written = readFile(folder + '/' + day + "_1.log");
        EXPECT_TRUE(written.contains(QStringLiteral("写入另一个文件"))) << qPrintable(written);
        EXPECT_TRUE(written.contains(QStringLiteral("日志文件%1").arg(path))) << qPrintable(written);
        EXPECT_TRUE(planted.untouched(path, outside, "outside\n"));
        restoreDefaultLogging();
    }
}

// When the day's name and every name after it up to "_1000" are links, no
// log line goes through any of them: the run writes no log file and says
// why once, for the log view. With the last name free the log goes there.
TEST_F(LogConfigTest, EveryNameALinkMakesARunWithoutALogFile)
{
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    const QString outside = m_dir.path() + "/outside.log";
    ASSERT_TRUE(writeFile(outside, "outside\n"));
    takeFileLogRefusal();
    for (const bool lastFree : {false, true}) {
        SCOPED_TRACE(lastFree ? "the last name free" : "every name a link");
        const QString folder = m_logFolder + (lastFree ? "-free" : "-links");
        ASSERT_TRUE(linkEveryLogName(folder, outside, lastFree));
        configureLogging(folder);
        LOG(INFO) << "不经链接写入";
        el::Loggers::flushAll();
        EXPECT_EQ(readFile(outside), "outside\n");
        const QString refusal = takeFileLogRefusal();
        if (lastFree) {
            EXPECT_TRUE(refusal.isEmpty()) << qPrintable(refusal);
            EXPECT_TRUE(readFile(folder + '/' + day + "_1000.log").contains(QStringLiteral("不经链接写入")));
        } else {
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("日志文件%1/%2.log是链接，不跟随").arg(folder, day)))
                << qPrintable(refusal);
            EXPECT_TRUE(refusal.endsWith(QStringLiteral("本次运行不写日志文件"))) << qPrintable(refusal);
            EXPECT_TRUE(takeFileLogRefusal().isEmpty());
            EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::NoSymLinks).isEmpty());
        }
        restoreDefaultLogging();
    }
}
