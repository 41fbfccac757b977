/*
 * Keeps Qt's path-opening calls to plain files with a single name. pathToOpen() asks openable()
 * and, on a refusal, logs the reason and hands out a substitute path in a temporary folder shared
 * by the whole process.
 */
#include "util/DataFolderFile.h"

#include "platform/DurableFiles.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>

#include <easylogging++.h>

bool DataFolderFile::openable(const QString &path, QString *why)
{
    const QFileInfo info(path);
    DurableFiles folder(info.absolutePath());
    DurableFiles::Entry entry;
    // A folder not made yet holds nothing (its file's writer makes it).
    if (!folder.stat(info.fileName(), &entry, why)) {
        // Only ENOENT counts as free to open, and any reason stat() left is cleared; every other
        // error refuses.
        if (DurableFiles::lastErrorNumber() != ENOENT)
            return false;
        why->clear();
        return true;
    }
    switch (entry.kind) {
    case DurableFiles::Kind::Missing:
        return true;
    case DurableFiles::Kind::File:
        if (entry.links == 1)
            return true;
        *why = QStringLiteral("有%1个名字（硬链接）").arg(entry.links);
        return false;
    case DurableFiles::Kind::Link:
        *why = QStringLiteral("是链接，不跟随");
        return false;
    case DurableFiles::Kind::Folder:
        *why = QStringLiteral("是文件夹");
        return false;
    case DurableFiles::Kind::Other:
        break;
    }
    *why = QStringLiteral("不是普通文件（管道或设备）");
    return false;
}

QString DataFolderFile::pathToOpen(const QString &path)
{
    QString why;
    if (openable(path, &why))
        return path;
    // Created on the first refusal, so a run without one makes no temporary folder; the lock
    // guards the set of paths already logged.
    static QMutex mutex;
    static QTemporaryDir runOnly;
    static QSet<QString> told;
    const QMutexLocker lock(&mutex);
    if (!told.contains(path)) {
        told.insert(path);
        LOG(ERROR) << QStringLiteral("文件%1%2，不予读写：本次按其中没有设置处理，改动不会保存").arg(path, why);
    }
    return runOnly.filePath(QFileInfo(path).fileName());
}
