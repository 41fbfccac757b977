#pragma once

#include <QString>

#include <functional>

// Stand-in for LockFileEx on a handle of the lock file: an exclusive lock on
// an open descriptor (flock), which the kernel lets go of when the process
// ends, however it ends. Nothing is written into the file and nothing is
// made beside it, so no kill at any point can leave a lock behind. The lock
// (or the two of tryLockFolder) is held until the object is destroyed. One
// thread.
class FileLock
{
public:
    enum class Result {
        Locked,
        // Another open of the file holds it (another process, or another
        // object of this one).
        HeldElsewhere,
        Failed,
    };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Opens the file for reading (made owner-writable, readable by all when
    // missing) without following a link, and takes the lock without
    // waiting. Anything but a regular file with one name fails, with the
    // reason in *error.
    Result tryLock(const QString &path, QString *error);
    // The same, waiting up to waitMs (a monotonic clock) while another open
    // of the file holds it, for a lock held only across a short change of a
    // few files; HeldElsewhere when it is still held then.
    Result lockWithin(const QString &path, int waitMs, QString *error);
    // The folder itself, then the file of that name in it, both without
    // waiting. A file can be moved or deleted under its holder, and a new
    // one of that name then locks for anyone; the folder cannot be replaced
    // while it is open. A link to the folder is followed: the lock lands on
    // the folder it names, whichever name reaches it. The file's lock is
    // what an older holder of the folder took alone.
    Result tryLockFolder(const QString &folder, const QString &fileName, QString *error);

    // Tests only: called once the file is open and once it is locked, the
    // points at which a killed process must leave nothing that stops the
    // next one.
    std::function<void()> onCheckpoint;

private:
    Result lock(const QString &path, int waitMs, QString *error);

    int m_fd = -1;
    int m_folderFd = -1;
};
