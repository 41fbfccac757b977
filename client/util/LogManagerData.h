#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTime>

// Severity of a record of the in-program log. The underlying type is fixed so
// that any level a caller passes as int can be stored without harm.
enum LogDataLevel : int {
    LogLevelRecord = 0,
    LogLevelInfo = 1,
    LogLevelWarning = 2,
    LogLevelError = 3,
};

// The text the log view shows for a level; empty for a value outside the table.
inline QString logDataLevelText(int level)
{
    switch (level) {
    case LogLevelRecord:
        return QObject::tr("记录");
    case LogLevelInfo:
        return QObject::tr("信息");
    case LogLevelWarning:
        return QObject::tr("警告");
    case LogLevelError:
        return QObject::tr("错误");
    default:
        return QString();
    }
}

// One record of the in-program log. It crosses from the log thread to the GUI
// thread by value in a queued signal.
struct LogManagerData
{
    QTime time = QTime::currentTime();
    LogDataLevel level = LogLevelError;
    QString text;
    // Set only in the record that ends the log thread.
    bool stop = false;
};

Q_DECLARE_METATYPE(LogDataLevel)
Q_DECLARE_METATYPE(LogManagerData)
