#include "util/LogConfig.h"

#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"
#include "util/QtMessageLog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <easylogging++.h>

#include <mutex>
#include <utility>

namespace {
const char *const kLoggerId = "default";
const char *const kLogFormat = "%datetime %level[%fbase:%line] %msg";
const char *const kMaxLogFileSize = "10000000";
// Far more than two roll-overs can happen in one second at this file size.
const int kMaxBackupCounter = 1000;

std::mutex g_refusalMutex;
QString g_refusal;

// The day's file, or, while something that is not a regular file stands at
// its name (a link, a FIFO, which the log's stream would follow or wait
// on), the first free "<day>_<n>.log" beside it; why says what stood there.
// Empty when no name is free.
QString logFileOf(const QString &logFolder, QString *why)
{
    const QString day = logFolder + QDate::currentDate().toString("yyyy-MM-dd");
    const QString fileName = day + ".log";
    if (DataFolderFile::openable(fileName, why))
        return fileName;
    *why = fileName + *why;
    for (int counter = 1; counter <= kMaxBackupCounter; ++counter) {
        const QString other = day + '_' + QString::number(counter) + ".log";
        QString ignored;
        if (DataFolderFile::openable(other, &ignored))
            return other;
    }
    return QString();
}
} // namespace

void configureLogging(const QString &folder)
{
    QString logFolder = folder.isEmpty() ? DataDirectory::filePath("logs") : folder;
    if (!logFolder.endsWith('/'))
        logFolder += '/';

    el::Configurations conf;
    conf.setToDefault();
    conf.setGlobally(el::ConfigurationType::Format, kLogFormat);
    // The log is the file. A desktop program has no terminal to read, and
    // what it printed there would only drown a terminal it was started from.
    conf.setGlobally(el::ConfigurationType::ToStandardOutput, "false");
    el::Loggers::reconfigureLogger(kLoggerId, conf);

    el::Loggers::addFlag(el::LoggingFlag::DisableApplicationAbortOnFatalLog);
    el::Loggers::addFlag(el::LoggingFlag::StrictLogFileSizeCheck);

    QString why;
    const QString fileName = logFileOf(logFolder, &why);
    if (fileName.isEmpty()) {
        // Rather no file log than one written through a link into whatever
        // it names.
        conf.setGlobally(el::ConfigurationType::ToFile, "false");
        const std::lock_guard<std::mutex> lock(g_refusalMutex);
        g_refusal = QStringLiteral("日志文件%1，备用的%2个文件名也都不能写入，本次运行不写日志文件")
                        .arg(why)
                        .arg(kMaxBackupCounter);
    } else {
        conf.setGlobally(el::ConfigurationType::Filename, fileName.toStdString());
    }
    el::Loggers::reconfigureLogger(kLoggerId, conf);

    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::MaxLogFileSize, kMaxLogFileSize);

    el::Helpers::installPreRollOutCallback(logRollOutHandler);

    // Qt's messages held since the start go in now, the later ones as they come.
    QtMessageLog::instance().startWriting();
    if (!why.isEmpty() && !fileName.isEmpty())
        LOG(ERROR) << QStringLiteral("日志文件%1，不予写入，本次日志写入%2").arg(why, fileName);
}

QString takeFileLogRefusal()
{
    const std::lock_guard<std::mutex> lock(g_refusalMutex);
    return std::exchange(g_refusal, QString());
}

void logRollOutHandler(const char *path, std::size_t size)
{
    Q_UNUSED(size);
    rollLogFileOver(QString::fromUtf8(path), QDateTime::currentDateTime());
}

QString rollLogFileOver(const QString &path, const QDateTime &when)
{
    const QFileInfo info(path);
    // The backup goes next to the file; make sure its folder is there.
    QDir().mkpath(info.absolutePath());

    // Only a "." inside the file name starts an extension: a dotted folder
    // name must not move the backup into the parent folder.
    QString base = path;
    const int lastDot = path.lastIndexOf('.');
    const int lastSeparator = path.lastIndexOf('/');
    if (lastDot > lastSeparator)
        base = path.left(lastDot);

    const QString stamp = base + '_' + when.toString("yyyyMMddhhmmss");
    QString backup = stamp + "_backup.log";
    for (int counter = 1; QFileInfo::exists(backup) && counter <= kMaxBackupCounter; ++counter)
        backup = stamp + '_' + QString::number(counter) + "_backup.log";

    if (!QFile::rename(path, backup))
        return QString();
    return backup;
}
