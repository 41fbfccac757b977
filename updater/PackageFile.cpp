#include "PackageFile.h"

#include "platform/DurableFiles.h"

#include <climits>

#include <unistd.h>

namespace {

// The Updater's alone: the package is read again after its signature was
// checked.
constexpr unsigned kOwnerOnlyMode = 0600;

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
    return m_files.writeTo(m_fd, m_path, data, size, &error) || fail(QStringLiteral("无法写入"), error);
}

bool PackageFile::map()
{
    if (m_fd < 0)
        return fail(QStringLiteral("无法读取"), QStringLiteral("文件未打开"));
    const int fd = m_fd;
    m_fd = -1;
    if (!m_mapped.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QStringLiteral("无法读取"), m_mapped.errorString());
    }
    const qint64 size = m_mapped.size();
    if (size == 0)
        return true;
    // A byte array holds at most this much; the download's cap is far below.
    if (size > qint64(INT_MAX))
        return fail(QStringLiteral("无法读取"), QStringLiteral("文件超过%1字节").arg(INT_MAX));
    m_mapping = m_mapped.map(0, size);
    if (!m_mapping)
        return fail(QStringLiteral("无法读取"), m_mapped.errorString());
    m_bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(m_mapping), int(size));
    return true;
}

void PackageFile::release()
{
    m_bytes.clear();
    if (m_mapping)
        m_mapped.unmap(m_mapping);
    m_mapping = nullptr;
    m_mapped.close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
