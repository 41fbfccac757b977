#include "platform/DurableFiles.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kCopyChunk = 1 << 20;

// The error number of this thread's last failed call, as GetLastError keeps
// it: per thread, so no lock and no call of another thread changes it.
thread_local int t_lastErrorNumber = 0;

bool failWith(QString *error, int code)
{
    t_lastErrorNumber = code;
    if (error)
        *error = QString::fromLocal8Bit(std::generic_category().message(code).c_str());
    return false;
}

bool failWithErrno(QString *error)
{
    return failWith(error, errno);
}

// A failure of the object's own judgement, with no error number.
bool failWithText(QString *error, const QString &text)
{
    t_lastErrorNumber = 0;
    if (error)
        *error = text;
    return false;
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
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    bool close(QString *error)
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || failWithErrno(error);
    }

private:
    int m_fd;
};

// Up to size bytes at offset, fewer at the file's end (*got says how many).
bool readAt(int fd, qint64 offset, char *data, qint64 size, qint64 *got, QString *error)
{
    *got = 0;
    while (*got < size) {
        const ssize_t n = ::pread(fd, data + *got, size_t(size - *got), off_t(offset + *got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWithErrno(error);
        if (n == 0)
            break;
        *got += n;
    }
    return true;
}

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

DurableFiles::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return DurableFiles::Kind::File;
    if (S_ISDIR(mode))
        return DurableFiles::Kind::Folder;
    if (S_ISLNK(mode))
        return DurableFiles::Kind::Link;
    return DurableFiles::Kind::Other;
}

bool copyLink(int fromParent, const QByteArray &from, int toParent, const QByteArray &to, QString *error)
{
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = ::readlinkat(fromParent, from.constData(), target.data(), target.size() - 1);
    if (length < 0)
        return failWithErrno(error);
    target[size_t(length)] = '\0';
    return ::symlinkat(target.data(), toParent, to.constData()) == 0 || failWithErrno(error);
}

bool copyData(int in, int out, QString *error)
{
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failWithErrno(error);
        if (got == 0)
            return true;
        if (!writeAll(out, buffer.data(), size_t(got), error))
            return false;
    }
}

// Copies a file with its permissions, or a link as a link, and forces the
// copy to disk.
bool copyAt(int fromParent, const QByteArray &fromLeaf, int toParent, const QByteArray &toLeaf, QString *error)
{
    struct stat info {};
    if (::fstatat(fromParent, fromLeaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return failWithErrno(error);
    if (S_ISLNK(info.st_mode))
        return copyLink(fromParent, fromLeaf, toParent, toLeaf, error);
    if (!S_ISREG(info.st_mode))
        return failWith(error, EINVAL);
    Descriptor in(::openat(fromParent, fromLeaf.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.get() < 0)
        return failWithErrno(error);
    Descriptor out(::openat(toParent, toLeaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                            info.st_mode & 07777));
    if (out.get() < 0)
        return failWithErrno(error);
    if (!copyData(in.get(), out.get(), error))
        return false;
    if (::fchmod(out.get(), info.st_mode & 07777) != 0 || ::fsync(out.get()) != 0)
        return failWithErrno(error);
    return out.close(error);
}

// The names in an open folder, without "." and "..", read through a
// descriptor of their own (a duplicate would share the folder's reading
// position).
bool namesIn(int folder, QList<QByteArray> *names, QString *error)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failWithErrno(error);
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return failWithErrno(error);
    }
    while (const dirent *child = ::readdir(dir)) {
        const QByteArray name(child->d_name);
        if (name != "." && name != "..")
            names->append(name);
    }
    ::closedir(dir);
    return true;
}

} // namespace

DurableFiles::DurableFiles(const QString &folder)
    : m_folder(folder)
    , m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_openErrno(m_fd < 0 ? errno : 0)
{
}

DurableFiles::~DurableFiles()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString DurableFiles::pathOf(const QString &path) const
{
    return path.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + path;
}

int DurableFiles::lastErrorNumber()
{
    return t_lastErrorNumber;
}

int DurableFiles::fault(const char *call, const QString &path) const
{
    return faultForTests ? faultForTests(call, path) : 0;
}

int DurableFiles::openParent(const QString &path, QByteArray *leaf, QString *error, bool *missing) const
{
    if (missing)
        *missing = false;
    if (m_fd < 0) {
        failWith(error, m_openErrno);
        return -1;
    }
    const QStringList names = path.split(QLatin1Char('/'));
    for (const QString &name : names) {
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0))) {
            failWithText(error, QStringLiteral("路径%1无效").arg(path));
            return -1;
        }
    }
    int parent = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (parent < 0) {
        failWithErrno(error);
        return -1;
    }
    for (int n = 0; n + 1 < names.size(); ++n) {
        const QByteArray name = QFile::encodeName(names.at(n));
        const int next = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int code = errno;
        struct stat info {};
        const bool isLink = next < 0 && ::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                            && S_ISLNK(info.st_mode);
        ::close(parent);
        if (next < 0) {
            const QString shown = pathOf(names.mid(0, n + 1).join(QLatin1Char('/')));
            if (isLink)
                failWithText(error, QStringLiteral("%1是链接，不跟随").arg(shown));
            else
                failWith(error, code);
            if (missing)
                *missing = code == ENOENT;
            return -1;
        }
        parent = next;
    }
    *leaf = QFile::encodeName(names.last());
    return parent;
}

int DurableFiles::openFile(const QString &path, int flags, const char *call, QString *error, unsigned createMode) const
{
    QByteArray leaf;
    const Descriptor parent(openParent(path, &leaf, error));
    if (parent.get() < 0)
        return -1;
    if (const int code = call ? fault(call, path) : 0) {
        failWith(error, code);
        return -1;
    }
    const int fd = ::openat(parent.get(), leaf.constData(), flags | O_CLOEXEC | O_NOFOLLOW, mode_t(createMode));
    if (fd < 0)
        failWithErrno(error);
    return fd;
}

int DurableFiles::openSoleFile(const QString &path, int flags, const char *call, QString *error) const
{
    // Not blocking on a FIFO's open: it fails the check below instead.
    Descriptor fd(openFile(path, flags | O_NONBLOCK, call, error));
    if (fd.get() < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        failWithErrno(error);
        return -1;
    }
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
        failWithText(error, S_ISREG(info.st_mode)
                                ? QStringLiteral("%1有%2个名字（硬链接），不写入").arg(pathOf(path)).arg(info.st_nlink)
                                : QStringLiteral("%1不是普通文件，不写入").arg(pathOf(path)));
        return -1;
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        failWithErrno(error);
        return -1;
    }
    return fd.release();
}

bool DurableFiles::stat(const QString &path, Entry *entry, QString *error) const
{
    QByteArray leaf;
    bool missing = false;
    *entry = Entry();
    const Descriptor parent(openParent(path, &leaf, error, &missing));
    if (parent.get() < 0) {
        if (missing && error)
            error->clear();
        return missing;
    }
    struct stat info {};
    if (::fstatat(parent.get(), leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failWithErrno(error);
    entry->kind = kindOf(info.st_mode);
    entry->mode = unsigned(info.st_mode & 07777);
    entry->links = unsigned(info.st_nlink);
    entry->own = info.st_uid == ::geteuid();
    entry->modifiedMs = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return true;
}

bool DurableFiles::list(const QString &path, QStringList *names, QString *error) const
{
    names->clear();
    QList<QByteArray> found;
    if (path.isEmpty()) {
        if (m_fd < 0)
            return failWith(error, m_openErrno);
        if (!namesIn(m_fd, &found, error))
            return false;
    } else {
        QByteArray leaf;
        const Descriptor parent(openParent(path, &leaf, error));
        if (parent.get() < 0)
            return false;
        const Descriptor folder(::openat(parent.get(), leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.get() < 0)
            return failWithErrno(error);
        if (!namesIn(folder.get(), &found, error))
            return false;
    }
    for (const QByteArray &name : qAsConst(found))
        names->append(QFile::decodeName(name));
    return true;
}

int DurableFiles::openAppend(const QString &path, QString *error)
{
    return openSoleFile(path, O_WRONLY | O_APPEND | O_CREAT, "append", error);
}

int DurableFiles::openExisting(const QString &path, QString *error)
{
    return openSoleFile(path, O_RDWR, "write", error);
}

bool DurableFiles::appendSynced(const QString &path, const QByteArray &data, QString *error)
{
    Descriptor fd(openAppend(path, error));
    if (fd.get() < 0)
        return false;
    if (!writeAll(fd.get(), data.constData(), size_t(data.size()), error))
        return false;
    if (const int code = fault("fsync", path))
        return failWith(error, code);
    if (::fsync(fd.get()) != 0)
        return failWithErrno(error);
    return fd.close(error);
}

bool DurableFiles::truncateSynced(const QString &path, qint64 size, QString *error)
{
    Descriptor fd(openSoleFile(path, O_WRONLY, "truncate", error));
    if (fd.get() < 0)
        return false;
    if (::ftruncate(fd.get(), off_t(size)) != 0 || ::fsync(fd.get()) != 0)
        return failWithErrno(error);
    return fd.close(error);
}

bool DurableFiles::writeNew(const QString &path, const QByteArray &data, unsigned mode, QString *error)
{
    Descriptor fd(createNew(path, mode, error));
    if (fd.get() < 0)
        return false;
    if (!writeAll(fd.get(), data.constData(), size_t(data.size()), error))
        return false;
    if (::fsync(fd.get()) != 0)
        return failWithErrno(error);
    return fd.close(error);
}

int DurableFiles::createNew(const QString &path, unsigned mode, QString *error)
{
    // No moment with more permissions than asked for; the umask may narrow
    // them, so they are set again.
    Descriptor fd(openFile(path, O_RDWR | O_CREAT | O_EXCL, "write", error, mode));
    if (fd.get() < 0)
        return -1;
    // A test sees the file here as its making left it.
    if (const int code = fault("made", path)) {
        failWith(error, code);
        return -1;
    }
    if (::fchmod(fd.get(), mode_t(mode)) != 0) {
        failWithErrno(error);
        return -1;
    }
    return fd.release();
}

bool DurableFiles::writeTo(int fd, const QString &path, const char *data, qint64 size, QString *error)
{
    if (const int code = fault("write", path))
        return failWith(error, code);
    return writeAll(fd, data, size_t(size), error);
}

bool DurableFiles::readFrom(int fd, const QString &path, qint64 offset, char *data, qint64 size, qint64 *got,
                            QString *error) const
{
    *got = 0;
    if (const int code = fault("read", path))
        return failWith(error, code);
    return readAt(fd, offset, data, size, got, error);
}

bool DurableFiles::read(const QString &path, qint64 maxSize, QByteArray *data, QString *error) const
{
    Descriptor fd(openFile(path, O_RDONLY | O_NONBLOCK, nullptr, error));
    struct stat info {};
    if (fd.get() < 0)
        return false;
    if (::fstat(fd.get(), &info) != 0)
        return failWithErrno(error);
    if (!S_ISREG(info.st_mode) || info.st_size > maxSize)
        return failWith(error, S_ISREG(info.st_mode) ? EFBIG : EINVAL);
    data->resize(int(info.st_size));
    qint64 got = 0;
    if (!readAt(fd.get(), 0, data->data(), data->size(), &got, error))
        return false;
    data->resize(int(got));
    return true;
}

bool DurableFiles::sync(const QString &path, QString *error)
{
    int fd = -1;
    if (path.isEmpty()) {
        fd = m_fd < 0 ? -1 : ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return failWith(error, m_fd < 0 ? m_openErrno : errno);
    } else {
        fd = openFile(path, O_RDONLY | O_NONBLOCK, nullptr, error);
        if (fd < 0)
            return false;
    }
    Descriptor opened(fd);
    if (const int code = fault("fsync", path))
        return failWith(error, code);
    if (::fsync(opened.get()) != 0)
        return failWithErrno(error);
    return opened.close(error);
}

bool DurableFiles::withTwoNames(const QString &from, const QString &to, const char *call, QString *error,
                                const TwoNames &act)
{
    QByteArray fromLeaf;
    QByteArray toLeaf;
    const Descriptor fromParent(openParent(from, &fromLeaf, error));
    if (fromParent.get() < 0)
        return false;
    const Descriptor toParent(openParent(to, &toLeaf, error));
    if (toParent.get() < 0)
        return false;
    if (const int code = fault(call, from))
        return failWith(error, code);
    return act(fromParent.get(), fromLeaf, toParent.get(), toLeaf);
}

bool DurableFiles::rename(const QString &from, const QString &to, QString *error)
{
    return withTwoNames(from, to, "rename", error,
                        [error](int fromParent, const QByteArray &fromLeaf, int toParent, const QByteArray &toLeaf) {
                            return ::renameat(fromParent, fromLeaf.constData(), toParent, toLeaf.constData()) == 0
                                   || failWithErrno(error);
                        });
}

bool DurableFiles::link(const QString &existing, const QString &newName, QString *error)
{
    // Without AT_SYMLINK_FOLLOW the new name is one of the link itself.
    return withTwoNames(existing, newName, "link", error,
                        [error](int fromParent, const QByteArray &fromLeaf, int toParent, const QByteArray &toLeaf) {
                            return ::linkat(fromParent, fromLeaf.constData(), toParent, toLeaf.constData(), 0) == 0
                                   || failWithErrno(error);
                        });
}

bool DurableFiles::copy(const QString &from, const QString &to, QString *error)
{
    return withTwoNames(from, to, "write", error,
                        [error](int fromParent, const QByteArray &fromLeaf, int toParent, const QByteArray &toLeaf) {
                            return copyAt(fromParent, fromLeaf, toParent, toLeaf, error);
                        });
}

bool DurableFiles::withName(const QString &path, const char *call, QString *error, const OneName &act)
{
    QByteArray leaf;
    const Descriptor parent(openParent(path, &leaf, error));
    if (parent.get() < 0)
        return false;
    if (const int code = fault(call, path))
        return failWith(error, code);
    return act(parent.get(), leaf);
}

bool DurableFiles::remove(const QString &path, QString *error)
{
    return withName(path, "unlink", error, [error](int parent, const QByteArray &leaf) {
        return ::unlinkat(parent, leaf.constData(), 0) == 0 || failWithErrno(error);
    });
}

bool DurableFiles::makeFolders(const QString &path, unsigned mode, QString *error)
{
    const QStringList names = path.split(QLatin1Char('/'));
    for (int n = 1; n <= names.size(); ++n) {
        const QString folder = names.mid(0, n).join(QLatin1Char('/'));
        Entry entry;
        if (!stat(folder, &entry, error))
            return false;
        if (entry.kind == Kind::Folder)
            continue;
        if (entry.kind == Kind::Link)
            return failWithText(error, QStringLiteral("%1是链接，不跟随").arg(pathOf(folder)));
        if (entry.kind != Kind::Missing)
            return failWith(error, ENOTDIR);
        // A folder made meanwhile is as good as one made here.
        const auto make = [mode, error](int parent, const QByteArray &leaf) {
            return ::mkdirat(parent, leaf.constData(), mode_t(mode)) == 0 || errno == EEXIST || failWithErrno(error);
        };
        if (!withName(folder, "mkdir", error, make) || !setPermissions(folder, mode, error))
            return false;
    }
    return true;
}

bool DurableFiles::removeFolder(const QString &path, QString *error, bool *notEmpty)
{
    if (notEmpty)
        *notEmpty = false;
    return withName(path, "rmdir", error, [error, notEmpty](int parent, const QByteArray &leaf) {
        if (::unlinkat(parent, leaf.constData(), AT_REMOVEDIR) == 0)
            return true;
        if (notEmpty)
            *notEmpty = errno == ENOTEMPTY || errno == EEXIST;
        return failWithErrno(error);
    });
}

bool DurableFiles::removeTree(const QString &path, QString *error)
{
    QByteArray leaf;
    const Descriptor parent(openParent(path, &leaf, error));
    return parent.get() >= 0 && removeTreeAt(parent.get(), leaf, path, error);
}

bool DurableFiles::removeTreeAt(int parent, const QByteArray &name, const QString &shown, QString *error)
{
    struct stat info {};
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT || failWithErrno(error);
    if (!S_ISDIR(info.st_mode)) {
        if (const int code = fault("unlink", shown))
            return failWith(error, code);
        return ::unlinkat(parent, name.constData(), 0) == 0 || failWithErrno(error);
    }
    const Descriptor folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return failWithErrno(error);
    QList<QByteArray> children;
    if (!namesIn(folder.get(), &children, error))
        return false;
    bool removed = true;
    for (const QByteArray &child : qAsConst(children))
        removed = removeTreeAt(folder.get(), child, shown + QLatin1Char('/') + QFile::decodeName(child), error)
                  && removed;
    if (!removed)
        return false;
    if (const int code = fault("rmdir", shown))
        return failWith(error, code);
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || failWithErrno(error);
}

bool DurableFiles::setPermissions(const QString &path, unsigned mode, QString *error)
{
    // Opened without following, so a link never passes the mode on.
    const Descriptor fd(openFile(path, O_RDONLY | O_NONBLOCK, "chmod", error));
    if (fd.get() < 0)
        return false;
    return ::fchmod(fd.get(), mode_t(mode)) == 0 || failWithErrno(error);
}
