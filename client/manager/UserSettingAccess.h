#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

class FileLock;
class QtIniLock;

// One call's hold on the user's settings files (UserSettingManager): the
// lock across processes of every read-modify-write ("<file>.write.lock"),
// then Qt's own lock of the settings file (QtIniLock, which an older
// client's writes take), within one wait, then the manager's own state (a
// standard mutex, which no one waits on: whoever holds it holds the file
// locks, which also keep the manager's other threads out); and what the user
// is to be told, told once the locks are let go (a box the notice opens must
// not keep other processes waiting).
//
// Threads: the calling thread, for the object's life.
class UserSettingAccess
{
public:
    using Tell = std::function<void(const QStringList &texts)>;

    UserSettingAccess(const QString &settingsPath, int waitMs, std::mutex *state, Tell tell);
    ~UserSettingAccess();
    UserSettingAccess(const UserSettingAccess &) = delete;
    UserSettingAccess &operator=(const UserSettingAccess &) = delete;

    bool locked() const { return m_locked; }
    // Why not, when not: held by another program past the wait, or a lock
    // file that is no lock's (named).
    QString error() const { return m_error; }
    // Logged now, told after.
    void notify(const QString &text);

private:
    static QString heldText(const QString &path, int waitMs);

    std::unique_ptr<FileLock> m_lock;
    std::unique_ptr<QtIniLock> m_qtLock;
    std::unique_lock<std::mutex> m_state;
    Tell m_tell;
    bool m_locked = false;
    QString m_error;
    QStringList m_notices;
};
