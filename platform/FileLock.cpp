#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileLock::Result FileLock::tryLock(const QString &path, QString *error)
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
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int code = errno;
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
