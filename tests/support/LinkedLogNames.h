#pragma once

#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>

// The day's log name and every name the log may take instead of it
// ("<day>_1.log" to "<day>_1000.log") made links to another file, in a
// folder made for them; the last left free when asked.
inline bool linkEveryLogName(const QString &folder, const QString &target, bool lastFree = false)
{
    const QString day = folder + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (!QDir().mkpath(folder))
        return false;
    for (int n = 0; n < (lastFree ? 1000 : 1001); ++n) {
        const QString name = n == 0 ? day + QStringLiteral(".log") : day + QStringLiteral("_%1.log").arg(n);
        if (!QFile::link(target, name))
            return false;
    }
    return true;
}
