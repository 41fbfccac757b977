/*
 * Hands out file paths, each with a new number, inside one folder that the process makes on first
 * need and keeps locked. A request checks that the folder is still there, makes and locks another
 * when it is not, then numbers the next file. Before the first folder is made, a sweep clears the
 * root of folders whose locks can be taken. One mutex guards the folder's name, its lock and the
 * counter. Sweeps of other processes judge a folder by its lock alone, so the lock must be held as
 * long as the folder is in use.
 */
#include "util/QtIniFolder.h"

#include "platform/DurableFiles.h"
#include "platform/FileLock.h"
#include "platform/MemoryFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <easylogging++.h>

#include <memory>
#include <mutex>

namespace {

const char *const kLockName = ".lock";
// Folders tried when another process's sweep takes one between its making
// and its lock.
constexpr int kFoldersTried = 3;
// A call's file lives for milliseconds; one this old in a folder of an
// earlier version was left by a killed call.
constexpr qint64 kLeftOverAfterMs = 60 * 1000;

QRegularExpression anchored(const char *pattern)
{
    // The whole name has to match, so a folder such as "qt-ini-Ab3dE9.bak" is left alone by the
    // sweep.
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
}

// Removes the files an earlier version's killed calls left in its folder,
// which no lock tells alive or not: the folder stays, its process may run.
void removeLeftOvers(const QString &folder)
{
    DurableFiles files(folder);
    QStringList names;
    QString error;
    if (!files.list(QString(), &names, &error))
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (const QString &name : qAsConst(names)) {
        DurableFiles::Entry entry;
        // A file changed 59,999 ms ago stays and one changed 60,000 ms ago goes. A time in the
        // future gives a negative age, so that file stays too.
        if (!files.stat(name, &entry, &error) || entry.kind == DurableFiles::Kind::Folder || !entry.own
            || now - entry.modifiedMs < kLeftOverAfterMs)
            continue;
        if (files.remove(name, &error))
            LOG(INFO) << QStringLiteral("已删除中断的读取留在%1中的临时文件%2").arg(folder, name);
        else
            LOG(ERROR) << QStringLiteral("中断的读取留在%1中的临时文件%2无法删除:%3").arg(folder, name, error);
    }
}

// This user's folders of processes that ended (their locks free), and what
// killed calls of an earlier version left.
void sweep(const QString &root)
{
    static const QRegularExpression current = anchored("qt-ini-\\d+-[A-Za-z0-9]{6}");
    static const QRegularExpression earlier = anchored("qt-ini-[A-Za-z0-9]{6}");
    DurableFiles folder(root);
    QStringList names;
    QString error;
    if (!folder.list(QString(), &names, &error))
        return;
    for (const QString &name : qAsConst(names)) {
        // "qt-ini-4321-Ab3dE9" carries a process id and is judged by its lock; "qt-ini-Ab3dE9" has
        // none and only loses its old files. No name fits both patterns, because the six
        // characters cannot include a hyphen.
        const bool ours = current.match(name).hasMatch();
        if (!ours && !earlier.match(name).hasMatch())
            continue;
        DurableFiles::Entry entry;
        if (!folder.stat(name, &entry, &error) || entry.kind != DurableFiles::Kind::Folder || !entry.own)
            continue;
        const QString path = folder.pathOf(name);
        if (!ours) {
            removeLeftOvers(path);
            continue;
        }
        // Declared inside the loop so that it is still held while the folder is removed, and is
        // given up before the next name is looked at.
        FileLock lock;
        if (lock.tryLockFolder(path, QLatin1String(kLockName), &error) != FileLock::Result::Locked)
            continue;
        if (folder.removeTree(name, &error))
            LOG(INFO) << QStringLiteral("已删除已结束的进程留下的临时文件夹%1").arg(path);
        else
            LOG(ERROR) << QStringLiteral("已结束的进程留下的临时文件夹%1无法删除:%2").arg(path, error);
    }
}

class Held
{
public:
    ~Held()
    {
        // The lock member is destroyed only after this body, so the folder is still locked while
        // its tree is removed.
        std::lock_guard<std::mutex> hold(mutex);
        QString error;
        if (!name.isEmpty())
            DurableFiles(root).removeTree(name, &error);
    }

    QString freshPath(QString *error)
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (!name.isEmpty() && !stillThere()) {
            LOG(ERROR) << QStringLiteral("临时文件夹%1/%2已被删除，重新创建").arg(root, name);
            name.clear();
            lock.reset();
        }
        // The name is empty before the first success and after a loss, so a failed attempt leaves
        // nothing behind and the next call simply tries again.
        if (name.isEmpty() && !make(error))
            return QString();
        // The counter keeps running when the folder is made again: if 7.ini was the last path in
        // the lost folder, the new one starts with 8.ini.
        return QStringLiteral("%1/%2/%3.ini").arg(root, name).arg(++files);
    }

private:
    bool stillThere() const
    {
        // A stat that fails counts as a lost folder, which leads to a new one instead of an error.
        DurableFiles::Entry entry;
        QString unused;
        return DurableFiles(root).stat(name, &entry, &unused) && entry.kind == DurableFiles::Kind::Folder;
    }

    bool make(QString *error)
    {
        const QString at = MemoryFolder::path();
        if (at.isEmpty()) {
            *error = QStringLiteral("内存中的文件夹不可写，系统的临时文件夹也不存在");
            return false;
        }
        if (!swept) {
            // Set before the sweep runs, so the sweep happens once per process whatever it finds,
            // and not again when a lost folder is replaced.
            swept = true;
            sweep(at);
        }
        for (int tried = 0; tried < kFoldersTried; ++tried) {
            QTemporaryDir made(QStringLiteral("%1/qt-ini-%2-XXXXXX").arg(at).arg(QCoreApplication::applicationPid()));
            if (!made.isValid()) {
                *error = QStringLiteral("无法在%1中创建临时文件夹:%2").arg(at, made.errorString());
                return false;
            }
            // Without this the folder would be deleted when the local object goes out of scope, at
            // the end of this very attempt.
            made.setAutoRemove(false);
            if (QtIniFolder::madeForTests)
                QtIniFolder::madeForTests(made.path());
            auto taken = std::make_unique<FileLock>();
            const QString madeName = QFileInfo(made.path()).fileName();
            switch (taken->tryLockFolder(made.path(), QLatin1String(kLockName), error)) {
            case FileLock::Result::Locked:
                // The members change only once the lock is held, so a name that is not empty
                // always stands for a folder this process has locked.
                root = at;
                name = madeName;
                lock = std::move(taken);
                return true;
            case FileLock::Result::HeldElsewhere:
                // Another process's sweep took it before its lock, and removes it.
                continue;
            case FileLock::Result::Failed: {
                QString unused;
                DurableFiles::Entry entry;
                // Another process's sweep took it before its lock, and
                // removed it already.
                if (DurableFiles(at).stat(madeName, &entry, &unused) && entry.kind == DurableFiles::Kind::Missing)
                    continue;
                DurableFiles(at).removeTree(madeName, &unused);
                *error = QStringLiteral("无法锁定在%1中创建的临时文件夹:%2").arg(at, *error);
                return false;
            }
            }
        }
        *error = QStringLiteral("在%1中创建的临时文件夹都被其他进程取走").arg(at);
        return false;
    }

    std::mutex mutex;
    QString root;
    QString name;
    std::unique_ptr<FileLock> lock;
    quint64 files = 0;
    bool swept = false;
};

Held &held()
{
    static Held folder;
    return folder;
}

} // namespace

std::function<void(const QString &made)> QtIniFolder::madeForTests;

QString QtIniFolder::freshPath(QString *error)
{
    return held().freshPath(error);
}
