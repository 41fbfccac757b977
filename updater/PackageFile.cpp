/*
 * Writes a package to a new file while counting its bytes, copies the file into memory, and later
 * compares the file with that copy. The descriptor and the byte count tie the steps together:
 * append() advances the count, and both reading methods hold the file to it. The order is
 * create(), append() for each piece, readBack(), stillAsRead(), release().
 */
#include "PackageFile.h"

#include "platform/DurableFiles.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Updater's alone: the package is read again after it was written.
constexpr unsigned kOwnerOnlyMode = 0600;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

PackageFile::PackageFile(DurableFiles &files, const QString &path)
    : m_files(files)
    , m_path(path)
{
}

PackageFile::~PackageFile()
{
    release();
}

bool PackageFile::fail(const QString &what, const QString &reason)
{
    m_error = QStringLiteral("%1%2:%3").arg(what, m_files.pathOf(m_path), reason);
    return false;
}

// Sets the text and returns the result together, so a caller can leave with one return statement.
PackageFile::Read PackageFile::changed(const QString &reason)
{
    fail(QStringLiteral("更新包文件已被改动："), reason);
    return Read::Changed;
}

bool PackageFile::create()
{
    QString error;
    m_fd = m_files.createNew(m_path, kOwnerOnlyMode, &error);
    return m_fd >= 0 || fail(QStringLiteral("无法创建"), error);
}

bool PackageFile::append(const char *data, qint64 size)
{
    QString error;
    if (m_fd < 0)
        return fail(QStringLiteral("无法写入"), QStringLiteral("文件未打开"));
    if (!m_files.writeTo(m_fd, m_path, data, size, &error))
        return fail(QStringLiteral("无法写入"), error);
    // Counted only after the whole piece is written. A piece that failed half way can leave the
    // file longer than the count, which readBack() then reports as Changed.
    m_written += size;
    return true;
}

bool PackageFile::stat(struct stat *info)
{
    if (::fstat(m_fd, info) == 0)
        return true;
    return fail(QStringLiteral("无法读取"), QString::fromLocal8Bit(std::strerror(errno)));
}

PackageFile::Read PackageFile::readBack()
{
    if (m_fd < 0) {
        fail(QStringLiteral("无法读取"), QStringLiteral("文件未打开"));
        return Read::Failed;
    }
    // A byte array holds at most this much; the download's cap is far below.
    if (m_written > qint64(INT_MAX)) {
        fail(QStringLiteral("无法读取"), QStringLiteral("文件超过%1字节").arg(INT_MAX));
        return Read::Failed;
    }
    // Taken before the copying: its change time is the baseline for the second look at the end.
    struct stat before {};
    if (!stat(&before))
        return Read::Failed;
    if (before.st_size != m_written)
        return changed(QStringLiteral("写入%1字节，现有%2字节").arg(m_written).arg(qint64(before.st_size)));
    // mmap refuses a length of zero, so an empty file ends here with no mapping and an empty
    // m_bytes.
    if (m_written == 0)
        return Read::Done;
    m_copySize = size_t(m_written);
    void *copy = ::mmap(nullptr, m_copySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) {
        fail(QStringLiteral("无法读取"), QString::fromLocal8Bit(std::strerror(errno)));
        return Read::Failed;
    }
    // Stored before the reading starts, so that release() unmaps it whichever later step fails.
    m_copy = copy;
    qint64 got = 0;
    QString error;
    if (!m_files.readFrom(m_fd, m_path, 0, static_cast<char *>(m_copy), m_written, &got, &error)) {
        fail(QStringLiteral("无法读取"), error);
        return Read::Failed;
    }
    if (got != m_written)
        return changed(QStringLiteral("写入%1字节，只读到%2字节").arg(m_written).arg(got));
    // Read only from here on: nothing, the Updater included, changes the
    // bytes between the check and the unpacking.
    if (::mprotect(m_copy, m_copySize, PROT_READ) != 0) {
        fail(QStringLiteral("无法读取"), QString::fromLocal8Bit(std::strerror(errno)));
        return Read::Failed;
    }
    struct stat after {};
    if (!stat(&after))
        return Read::Failed;
    // The size alone would miss an overwrite of the same length; a write also moves the change
    // time.
    if (after.st_size != m_written || !sameTime(after.st_ctim, before.st_ctim))
        return changed(QStringLiteral("读取时被写入或截短（现有%1字节）").arg(qint64(after.st_size)));
    // fromRawData copies nothing: m_bytes, and copies made of it, point into the mapping. The
    // limit checked above keeps the cast to int exact.
    m_bytes = QByteArray::fromRawData(static_cast<const char *>(m_copy), int(m_written));
    return Read::Done;
}

PackageFile::Read PackageFile::stillAsRead()
{
    struct stat now {};
    if (m_fd < 0 || !stat(&now))
        return Read::Failed;
    if (now.st_size != m_written)
        return changed(QStringLiteral("校验之后长度变为%1字节").arg(qint64(now.st_size)));
    // Byte for byte against the copy, a piece at a time: the times of a
    // write within the same clock tick as the read look the same.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray piece(int(kPiece), '\0');
    const char *copy = static_cast<const char *>(m_copy);
    // With 150000 bytes written, the pieces start at 0, 65536 and 131072, and the last one is
    // 18928 bytes long. With none written the loop is skipped, so the null copy is not touched.
    for (qint64 at = 0; at < m_written; at += kPiece) {
        const qint64 wanted = qMin(kPiece, m_written - at);
        qint64 got = 0;
        QString error;
        if (!m_files.readFrom(m_fd, m_path, at, piece.data(), wanted, &got, &error)) {
            fail(QStringLiteral("无法读取"), error);
            return Read::Failed;
        }
        if (got != wanted)
            return changed(QStringLiteral("校验之后被截短"));
        if (std::memcmp(piece.constData(), copy + at, size_t(wanted)) != 0)
            return changed(QStringLiteral("校验之后第%1字节起被改写").arg(at));
    }
    return Read::Done;
}

void PackageFile::release()
{
    // Cleared first, as it points into the mapping that is about to go. The fields are reset
    // below, so a second call, such as the destructor's, does nothing.
    m_bytes.clear();
    if (m_copy)
        ::munmap(m_copy, m_copySize);
    m_copy = nullptr;
    m_copySize = 0;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
