#include "util/QtIniLock.h"

#include "platform/DurableFiles.h"

#include <QDateTime>
#include <QFileInfo>

#include <chrono>
#include <thread>

#include <easylogging++.h>

namespace {

// How long Qt takes, at most, between making the lock file and writing the
// holder's line into it (the two steps of one function).
constexpr qint64 kLineWrittenWithinMs = 1000;

} // namespace

QtIniLock::QtIniLock(const QString &iniPath)
    : m_path(iniPath + QStringLiteral(".lock"))
    , m_lock(m_path)
{
    // Only a holder whose process ended is stale: a live one is waited for
    // as long as the caller waits, never broken.
    m_lock.setStaleLockTime(0);
}

QtIniLock::Result QtIniLock::lockWithin(int waitMs, QString *error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // Looked at before Qt opens it: Qt reads a holder's line from a FIFO
        // there until a writer comes, and waits out a second name's lock as
        // a live holder's.
        if (!soleFileOrNone(error))
            return Result::Failed;
        if (m_lock.tryLock(0))
            return Result::Locked;
        if (m_lock.error() != QLockFile::LockFailedError) {
            *error = QStringLiteral("Qt的锁文件%1无法创建").arg(m_path);
            return Result::Failed;
        }
        if (removeKilledWritersFile())
            continue;
        if (std::chrono::steady_clock::now() >= deadline)
            return Result::HeldElsewhere;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool QtIniLock::soleFileOrNone(QString *error) const
{
    const QFileInfo info(m_path);
    DurableFiles folder(info.absolutePath());
    DurableFiles::Entry entry;
    QString unused;
    if (!folder.stat(info.fileName(), &entry, &unused) || entry.kind == DurableFiles::Kind::Missing)
        return true;
    if (entry.kind != DurableFiles::Kind::File) {
        *error = QStringLiteral("Qt的锁文件%1不是普通文件").arg(m_path);
        return false;
    }
    if (entry.links != 1) {
        *error = QStringLiteral("Qt的锁文件%1有%2个名字（硬链接）").arg(m_path).arg(entry.links);
        return false;
    }
    return true;
}

bool QtIniLock::removeKilledWritersFile()
{
    qint64 pid = 0;
    QString hostName;
    QString appName;
    if (m_lock.getLockInfo(&pid, &hostName, &appName))
        return false;
    const QFileInfo info(m_path);
    DurableFiles folder(info.absolutePath());
    DurableFiles::Entry entry;
    QString error;
    if (!folder.stat(info.fileName(), &entry, &error) || entry.kind != DurableFiles::Kind::File || !entry.own
        || entry.links != 1 || QDateTime::currentMSecsSinceEpoch() - entry.modifiedMs <= kLineWrittenWithinMs)
        return false;
    if (!folder.remove(info.fileName(), &error)) {
        LOG(ERROR) << QStringLiteral("Qt的锁文件%1中没有持有者（写入它的程序已中断），无法删除:%2").arg(m_path, error);
        return false;
    }
    LOG(INFO) << QStringLiteral("Qt的锁文件%1中没有持有者（写入它的程序已中断），已删除").arg(m_path);
    return true;
}
