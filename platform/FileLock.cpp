#include "platform/FileLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

FileLock::Result FileLock::tryLockFolder(const QString &folder, const QString &fileName, QString *error)
{
    if (m_folderFd >= 0 && m_fd >= 0)
        return Result::Locked;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::generic_category().message(errno).c_str());
        return Result::Failed;
    }
    int code = 0;
    do {
        code = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    } while (code == EINTR);
    if (code != 0) {
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::HeldElsewhere;
        if (error)
            *error = QString::fromLocal8Bit(std::generic_category().message(code).c_str());
        return Result::Failed;
    }
    const Result file = lock(QDir(folder).filePath(fileName), 0, error);
    if (file != Result::Locked) {
        ::close(fd);
        return file;
    }
    m_folderFd = fd;
    return Result::Locked;
}

FileLock::Result FileLock::tryLock(const QString &path, QString *error)
{
    return lock(path, 0, error);
}

FileLock::Result FileLock::lockWithin(const QString &path, int waitMs, QString *error)
{
    return lock(path, waitMs, error);
}

FileLock::Result FileLock::lock(const QString &path, int waitMs, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return Result::Failed;
    };
    const auto failWith = [&fail](int code) {
        return fail(code == ELOOP ? QStringLiteral("是链接，不跟随")
                                  : QString::fromLocal8Bit(std::generic_category().message(code).c_str()));
    };
    if (m_fd >= 0)
        return Result::Locked;
    // Read access is all flock needs: a lock file another account made, or
    // one made read-only, locks as well as our own. Not blocking on a FIFO's
    // open, which the check below refuses.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return failWith(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return failWith(code);
    }
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
        ::close(fd);
        // A second name's lock could be held by whatever else uses that file.
        return fail(S_ISREG(info.st_mode) ? QStringLiteral("有%1个名字（硬链接）").arg(info.st_nlink)
                                          : QStringLiteral("不是普通文件"));
    }
    if (onCheckpoint)
        onCheckpoint();
    // flock has no bounded wait of its own: asked again at a short pace.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int code = 0;
    for (;;) {
        code = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        if (code == EINTR)
            continue;
        if (code != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (code != 0) {
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Result::HeldElsewhere;
        return failWith(code);
    }
    m_fd = fd;
    if (onCheckpoint)
        onCheckpoint();
    return Result::Locked;
}
