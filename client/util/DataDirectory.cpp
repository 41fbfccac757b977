/*
 * Settles which folder holds the client's data and gives later callers the same answer. path()
 * caches what resolve() returns in a mutex-guarded state, which setPath() can overwrite or clear,
 * and filePath() builds on path(). resolve() itself touches no shared state, but it may create the
 * user folder and copy files into it.
 */
#include "util/DataDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <easylogging++.h>

namespace {
// The files the installation ships that the client later rewrites.
const char *const kShippedDefaults[] = {"DefaultConfig.ini", "BrokerConfig.ini"};

struct State
{
    QMutex mutex;
    QString path;
};

State &state()
{
    static State s;
    return s;
}

// Creates a real file instead of reading permission bits; the probe is removed as it goes out of
// scope.
bool canCreateFileIn(const QString &dir)
{
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral("probe-XXXXXX")));
    return probe.open();
}
} // namespace

QString DataDirectory::path()
{
    State &s = state();
    // Held during resolve() too, so threads meeting on the first call do not probe and copy the
    // defaults twice.
    QMutexLocker lock(&s.mutex);
    if (s.path.isEmpty()) {
        s.path = resolve(QCoreApplication::applicationDirPath(),
                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    }
    return s.path;
}

QString DataDirectory::filePath(const QString &name)
{
    return path() + QLatin1Char('/') + name;
}

void DataDirectory::setPath(const QString &path)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // A relative path is made absolute now, so a later change of working directory does not move
    // the folder.
    s.path = path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
}

QString DataDirectory::resolve(const QString &applicationDir, const QString &userDataDir)
{
    const QString appDir = QDir::cleanPath(QDir(applicationDir).absolutePath());
    if (canCreateFileIn(appDir))
        return appDir;
    // The order matters: the folder must exist before the probe file can be created in it.
    if (userDataDir.isEmpty() || !QDir().mkpath(userDataDir) || !canCreateFileIn(userDataDir)) {
        LOG(ERROR) << QStringLiteral("数据目录不可写：%1").arg(userDataDir);
        return appDir;
    }
    const QString dataDir = QDir::cleanPath(QDir(userDataDir).absolutePath());
    for (const char *name : kShippedDefaults) {
        const QString target = QDir(dataDir).filePath(QLatin1String(name));
        const QString shipped = QDir(appDir).filePath(QLatin1String(name));
        if (QFile::exists(target) || !QFile::exists(shipped))
            continue;
        // The copy keeps the installation's read-only mode; the client rewrites it.
        if (QFile::copy(shipped, target))
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
        else
            LOG(ERROR) << QStringLiteral("默认配置文件复制失败：%1").arg(target);
    }
    return dataDir;
}
