#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileLock::Result FileLock::tryLock(const QString &path, QString *error)
{
    const auto fail = [error](int code) {
        if (error)
            *error = QString::fromLocal8Bit(std::generic_category().message(code).c_str());
        return Result::Failed;
    };
    if (m_fd >= 0)
        return Result::Locked;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return fail(errno);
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
        return fail(code);
    }
    m_fd = fd;
    if (onCheckpoint)
        onCheckpoint();
    return Result::Locked;
}
