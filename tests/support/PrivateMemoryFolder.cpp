/*
 * Gives a child process a tiny /dev/shm whose states a test can switch. The parent starts the
 * child through the unshare command and afterwards asks refused whether the namespace was denied.
 * Inside the child, mount comes first; fill and makeRoom then write and remove one filler file,
 * and makeWritable lifts a read-only mount.
 */
#include "support/PrivateMemoryFolder.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char *const kSize = "size=64k,mode=1777";

QString filler()
{
    return QString::fromLatin1(PrivateMemoryFolder::path) + QStringLiteral("/filler");
}

// Returns false so that callers can end with "call == 0 || failed(...)"; it reads errno, so it
// must follow the failing call directly.
bool failed(QString *error, const char *what)
{
    *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

const char *const PrivateMemoryFolder::path = "/dev/shm";

QStringList PrivateMemoryFolder::through()
{
    // Root has the right to a mount namespace; anyone else takes it inside
    // a user namespace of their own, where they are root.
    QStringList command = {QStringLiteral("unshare"), ::geteuid() == 0 ? QStringLiteral("-m") : QStringLiteral("-rm"),
                           QStringLiteral("--propagation"), QStringLiteral("private")};
    return command;
}

bool PrivateMemoryFolder::refused(QProcess &child, QString *said)
{
    const QByteArray errors = child.readAllStandardError();
    *said = QString::fromLocal8Bit(errors).trimmed();
    // A child that ran and failed also exits non-zero, so only the "unshare:" prefix tells a
    // refusal apart.
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() != 0 && errors.startsWith("unshare:");
}

bool PrivateMemoryFolder::mount(bool readOnly, QString *error)
{
    return ::mount("tmpfs", path, "tmpfs", readOnly ? MS_RDONLY : 0, kSize) == 0 || failed(error, "mount");
}

bool PrivateMemoryFolder::fill(QString *error)
{
    const int fd = ::open(QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return failed(error, "open");
    const QByteArray block(512, 'x');
    // Ends on the write that fails: 64 KiB takes at most 128 blocks of 512 bytes. ENOSPC is the
    // wanted end.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full || failed(error, "write");
}

bool PrivateMemoryFolder::makeRoom(QString *error)
{
    return ::unlink(QFile::encodeName(filler()).constData()) == 0 || failed(error, "unlink");
}

bool PrivateMemoryFolder::makeWritable(QString *error)
{
    // Remounting without MS_RDONLY clears the read-only flag.
    return ::mount("tmpfs", path, "tmpfs", MS_REMOUNT, kSize) == 0 || failed(error, "remount");
}
