/*
 * Takes three locks in a fixed order, the write lock file, Qt's own lock and the state mutex, and
 * lets them go in reverse when the object ends. A file lock that cannot be had leaves m_locked
 * false and the reason in m_error, and the mutex is then not touched.
 */
#include "manager/UserSettingAccess.h"

#include "platform/FileLock.h"
#include "util/QtIniLock.h"

#include <QDir>
#include <QFileInfo>

#include <easylogging++.h>

#include <algorithm>
#include <chrono>
#include <utility>

UserSettingAccess::UserSettingAccess(const QString &settingsPath, int waitMs, std::mutex *state, Tell tell)
    : m_lock(std::make_unique<FileLock>())
    , m_qtLock(std::make_unique<QtIniLock>(settingsPath))
    , m_tell(std::move(tell))
{
    const auto start = std::chrono::steady_clock::now();
    const QString path = settingsPath + QStringLiteral(".write.lock");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    switch (m_lock->lockWithin(path, waitMs, &error)) {
    case FileLock::Result::Locked:
        break;
    case FileLock::Result::HeldElsewhere:
        m_error = heldText(path, waitMs);
        return;
    case FileLock::Result::Failed:
        m_error = QStringLiteral("锁文件%1无法锁定:%2").arg(path, error);
        return;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Both file locks share one wait: with waitMs 3000 and 1200 spent on the first, 1800 are left;
    // max keeps an overrun from giving a negative wait.
    switch (m_qtLock->lockWithin(std::max(0, waitMs - int(spent.count())), &error)) {
    case QtIniLock::Result::Locked:
        m_state = std::unique_lock<std::mutex>(*state);
        m_locked = true;
        break;
    // The write lock taken before stays held until the destructor.
    case QtIniLock::Result::HeldElsewhere:
        m_error = heldText(m_qtLock->path(), waitMs);
        break;
    case QtIniLock::Result::Failed:
        m_error = error;
        break;
    }
}

UserSettingAccess::~UserSettingAccess()
{
    // Not owned when a file lock failed; unlocking it then would throw.
    if (m_state.owns_lock())
        m_state.unlock();
    m_qtLock.reset();
    m_lock.reset();
    if (!m_notices.isEmpty())
        m_tell(m_notices);
}

void UserSettingAccess::notify(const QString &text)
{
    LOG(ERROR) << text;
    m_notices << text;
}

QString UserSettingAccess::heldText(const QString &path, int waitMs)
{
    return QStringLiteral("另一个程序正在写入用户设置（%1），%2毫秒内未结束").arg(path).arg(waitMs);
}
