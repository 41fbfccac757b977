#include "platform/DurableFiles.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kNewFileMode = 0644;
constexpr size_t kCopyChunk = 1 << 20;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

bool failWith(QString *error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::generic_category().message(code).c_str());
    return false;
}

bool failWithErrno(QString *error)
{
    return failWith(error, errno);
}

// Closes on every path; the result of close() counts, as a write may only
// fail there.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool close(QString *error)
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || failWithErrno(error);
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char *data, size_t size, QString *error)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return failWithErrno(error);
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool copyLink(const QByteArray &from, const QByteArray &to, QString *error)
{
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlink(from.constData(), target.data(), target.size() - 1);
    if (length < 0)
        return failWithErrno(error);
    target[size_t(length)] = '\0';
    return ::symlink(target.data(), to.constData()) == 0 || failWithErrno(error);
}

} // namespace

bool DurableFiles::appendSynced(const QString &path, const QByteArray &data, QString *error)
{
    Descriptor fd(::open(nativePath(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                         kNewFileMode));
    if (fd.get() < 0)
        return failWithErrno(error);
    if (!writeAll(fd.get(), data.constData(), size_t(data.size()), error))
        return false;
    if (::fsync(fd.get()) != 0)
        return failWithErrno(error);
    return fd.close(error);
}

bool DurableFiles::sync(const QString &path, QString *error)
{
    Descriptor fd(::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return failWithErrno(error);
    if (::fsync(fd.get()) != 0)
        return failWithErrno(error);
    return fd.close(error);
}

bool DurableFiles::rename(const QString &from, const QString &to, QString *error)
{
    return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0 || failWithErrno(error);
}

bool DurableFiles::link(const QString &existing, const QString &newName, QString *error)
{
    // linkat without AT_SYMLINK_FOLLOW names the link itself.
    return ::linkat(AT_FDCWD, nativePath(existing).constData(), AT_FDCWD, nativePath(newName).constData(), 0) == 0
            || failWithErrno(error);
}

bool DurableFiles::copy(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    struct stat info {};
    if (::lstat(source.constData(), &info) != 0)
        return failWithErrno(error);
    if (S_ISLNK(info.st_mode))
        return copyLink(source, target, error);
    if (!S_ISREG(info.st_mode))
        return failWith(error, EINVAL);
    Descriptor in(::open(source.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0)
        return failWithErrno(error);
    Descriptor out(::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
    if (out.get() < 0)
        return failWithErrno(error);
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failWithErrno(error);
        if (got == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), size_t(got), error))
            return false;
    }
    // The mode given to open() is narrowed by the umask.
    if (::fchmod(out.get(), info.st_mode & 07777) != 0 || ::fsync(out.get()) != 0)
        return failWithErrno(error);
    return out.close(error);
}

bool DurableFiles::remove(const QString &path, QString *error)
{
    return ::unlink(nativePath(path).constData()) == 0 || failWithErrno(error);
}

bool DurableFiles::removeFolder(const QString &path, QString *error)
{
    return ::rmdir(nativePath(path).constData()) == 0 || failWithErrno(error);
}

bool DurableFiles::exists(const QString &path)
{
    struct stat info {};
    return ::lstat(nativePath(path).constData(), &info) == 0;
}
