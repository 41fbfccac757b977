/*
 * Parses a zip archive from its end: the end record gives the place and number of the central
 * headers, and these become the entry list. Reading an entry goes from its local header to a view
 * of its packed bytes, which are copied or inflated and then checked against the directory's CRC.
 * Failures pass through one helper that stores the text and returns false. The count of bytes
 * produced is kept across reads, so reading one entry twice uses the budget twice.
 */
#include "util/ZipArchiveReader.h"

#include <QtEndian>

#include <zlib.h>

#include <new>

namespace {

constexpr quint32 kEndOfCentralDirSignature = 0x06054b50;
constexpr quint32 kCentralHeaderSignature = 0x02014b50;
constexpr quint32 kLocalHeaderSignature = 0x04034b50;
constexpr int kEndOfCentralDirSize = 22;
constexpr int kCentralHeaderSize = 46;
constexpr int kLocalHeaderSize = 30;
constexpr int kMaxCommentSize = 0xffff;
constexpr quint16 kEncryptedFlag = 0x0001;
constexpr quint16 kUtf8NamesFlag = 0x0800;
// ZIP64 marks its sizes and offsets with all ones.
constexpr quint32 kZip64Marker = 0xffffffffu;
constexpr int kUnixHost = 3;
constexpr quint32 kUnixFileTypeMask = 0170000;
constexpr quint32 kUnixSymLink = 0120000;
// Raw deflate: no zlib or gzip wrapper inside a zip entry.
constexpr int kRawDeflateWindowBits = -15;
// The output of an inflation starts at this size (or what the entry's
// compressed size suggests) and doubles up to the claimed size.
constexpr qint64 kFirstInflateStep = 64 * 1024;
constexpr int kTypicalDeflateRatio = 8;

// Does no range check: callers compare the offset with the archive's size first. The offset needs
// no alignment. In the 32-bit twin below, the bytes 50 4b 05 06 read as 0x06054b50.
quint16 readU16(const QByteArray &data, qint64 offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

quint32 readU32(const QByteArray &data, qint64 offset)
{
    return qFromLittleEndian<quint32>(data.constData() + offset);
}

} // namespace

ZipArchiveReader::ZipArchiveReader(const QByteArray &archive, qint64 maxTotalSize)
    : m_archive(archive)
    , m_maxTotalSize(maxTotalSize)
{
}

bool ZipArchiveReader::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool ZipArchiveReader::readDirectory()
{
    // A repeated call starts a new list but leaves the produced-byte count as it is. When the walk
    // fails part way, the entries read up to then stay in the list.
    m_entries.clear();
    const qint64 size = m_archive.size();
    if (size < kEndOfCentralDirSize)
        return fail(QStringLiteral("不是zip格式"));
    qint64 end = -1;
    // The end record is followed by a comment of up to 65535 bytes, so its place must be searched
    // for. In an archive of 100000 bytes the scan runs from 99978 down to 34443 and takes the
    // match nearest the end.
    const qint64 lowest = qMax<qint64>(0, size - kEndOfCentralDirSize - kMaxCommentSize);
    for (qint64 i = size - kEndOfCentralDirSize; i >= lowest; --i) {
        if (readU32(m_archive, i) == kEndOfCentralDirSignature) {
            end = i;
            break;
        }
    }
    if (end < 0)
        return fail(QStringLiteral("不是zip格式"));
    const int count = readU16(m_archive, end + 10);
    const quint32 dirOffset = readU32(m_archive, end + 16);
    // The count has its own all-ones marker, 0xffff, so a plain archive of exactly 65535 entries
    // is refused as well.
    if (dirOffset == kZip64Marker || count == 0xffff)
        return fail(QStringLiteral("不支持ZIP64格式"));

    qint64 claimed = 0;
    qint64 offset = dirOffset;
    for (int n = 0; n < count; ++n) {
        // Headers must lie wholly before the end record. The bound is tested first because the
        // signature read relies on it.
        if (offset + kCentralHeaderSize > end || readU32(m_archive, offset) != kCentralHeaderSignature)
            return fail(QStringLiteral("中央目录已损坏"));
        Entry entry;
        // The high byte names the system that made the entry. It decides below whether the upper
        // half of the external attributes is a Unix mode: 0120777 masked with 0170000 gives
        // 0120000, a symbolic link.
        const int madeByHost = readU16(m_archive, offset + 4) >> 8;
        entry.flags = readU16(m_archive, offset + 8);
        entry.method = readU16(m_archive, offset + 10);
        entry.crc32 = readU32(m_archive, offset + 16);
        const quint32 compressedSize = readU32(m_archive, offset + 20);
        const quint32 uncompressedSize = readU32(m_archive, offset + 24);
        const int nameLength = readU16(m_archive, offset + 28);
        const int extraLength = readU16(m_archive, offset + 30);
        const int commentLength = readU16(m_archive, offset + 32);
        const quint32 externalAttributes = readU32(m_archive, offset + 38);
        const quint32 localOffset = readU32(m_archive, offset + 42);
        if (offset + kCentralHeaderSize + nameLength > end)
            return fail(QStringLiteral("中央目录已损坏"));
        if (compressedSize == kZip64Marker || uncompressedSize == kZip64Marker
            || localOffset == kZip64Marker)
            return fail(QStringLiteral("不支持ZIP64格式"));
        entry.compressedSize = compressedSize;
        entry.size = uncompressedSize;
        entry.localHeaderOffset = localOffset;
        entry.rawName = m_archive.mid(int(offset + kCentralHeaderSize), nameLength);
        entry.name = (entry.flags & kUtf8NamesFlag) ? QString::fromUtf8(entry.rawName)
                                                    : QString::fromLocal8Bit(entry.rawName);
        entry.isDir = entry.rawName.endsWith('/');
        entry.isSymLink = madeByHost == kUnixHost
                          && ((externalAttributes >> 16) & kUnixFileTypeMask) == kUnixSymLink;
        if (entry.size > kMaxEntrySize)
            return fail(QStringLiteral("%1声称有%2字节，超过单个文件的上限%3字节")
                                .arg(entry.name)
                                .arg(entry.size)
                                .arg(kMaxEntrySize));
        // Summed in 64 bits and tested per entry, so the walk stops at the first claim over the
        // budget. With at most 65534 entries of 1 GiB the sum cannot overflow.
        claimed += entry.size;
        if (claimed > m_maxTotalSize)
            return fail(QStringLiteral("解压后超过%1字节").arg(m_maxTotalSize));
        m_entries.append(entry);
        // The extra field and comment are skipped unread. If their lengths run too far, the bounds
        // test fails for the header that follows.
        offset += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    return true;
}

bool ZipArchiveReader::readEntry(const Entry &entry, QByteArray *data)
{
    data->clear();
    if (entry.flags & kEncryptedFlag)
        return fail(QStringLiteral("%1已加密").arg(entry.name));
    // The entry is the caller's object and need not come from the list, so the cap on a single
    // entry is tested again here.
    if (entry.size > kMaxEntrySize || m_produced + entry.size > m_maxTotalSize)
        return fail(QStringLiteral("解压后超过%1字节").arg(m_maxTotalSize));
    // Even a size within every bound may find the memory short.
    try {
        if (!copyOrInflate(entry, data))
            return false;
    } catch (const std::bad_alloc &) {
        data->clear();
        return fail(QStringLiteral("%1解压时内存不足").arg(entry.name));
    }
    // Counted before the CRC is compared, so an entry that fails the check still uses up budget.
    m_produced += data->size();

    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data->constData()),
                            uInt(data->size()));
    if (crc != entry.crc32) {
        data->clear();
        return fail(QStringLiteral("%1的CRC校验失败").arg(entry.name));
    }
    return true;
}

bool ZipArchiveReader::copyOrInflate(const Entry &entry, QByteArray *data)
{
    QByteArray compressed;
    if (!entryData(entry, &compressed))
        return false;
    if (entry.method == kMethodStored) {
        if (compressed.size() != entry.size)
            return fail(QStringLiteral("%1的大小与目录不符").arg(entry.name));
        // The data of its own, which outlives the archive.
        *data = QByteArray(compressed.constData(), compressed.size());
        return true;
    }
    if (entry.method == kMethodDeflated)
        return inflateEntry(entry, compressed, data);
    return fail(QStringLiteral("%1的压缩方法%2不受支持").arg(entry.name).arg(entry.method));
}

bool ZipArchiveReader::entryData(const Entry &entry, QByteArray *compressed)
{
    // Offsets are 64-bit, so adding header and data lengths to a 32-bit file value cannot wrap
    // round before the comparison with the archive's size.
    const qint64 at = entry.localHeaderOffset;
    if (at + kLocalHeaderSize > m_archive.size() || readU32(m_archive, at) != kLocalHeaderSignature)
        return fail(QStringLiteral("%1的文件头已损坏").arg(entry.name));
    // The two lengths come from the local header, not the central one, because the extra field may
    // differ in length between them. Taking the central values could start the data at the wrong
    // byte.
    const qint64 dataStart
        = at + kLocalHeaderSize + readU16(m_archive, at + 26) + readU16(m_archive, at + 28);
    if (dataStart + entry.compressedSize > m_archive.size())
        return fail(QStringLiteral("%1的数据不完整").arg(entry.name));
    // A view of the archive, which may be a file mapped: no copy of it.
    *compressed = QByteArray::fromRawData(m_archive.constData() + dataStart, int(entry.compressedSize));
    return true;
}

bool ZipArchiveReader::inflateEntry(const Entry &entry, const QByteArray &compressed,
                                    QByteArray *data)
{
    z_stream stream{};
    if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK)
        return fail(QStringLiteral("无法初始化解压"));
    // One byte of room beyond the claimed size tells a lying entry apart
    // without inflating any further; the room grows only as the data fills it.
    const qint64 limit = entry.size + 1;
    // With 100000 packed bytes and a claim of 3000000, the limit is 3000001 and the first step
    // 800000. The next is 1600000, and the third is cut to the remaining 600001.
    qint64 step = qBound<qint64>(kFirstInflateStep, qint64(compressed.size()) * kTypicalDeflateRatio, limit);
    qint64 written = 0;
    int rc = Z_OK;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    try {
        for (;;) {
            const qint64 room = qMin(step, limit - written);
            data->resize(int(written + room));
            // Fetched again in each round, since the resize may have moved the buffer. zlib keeps
            // its own window, so earlier output may move between calls.
            stream.next_out = reinterpret_cast<Bytef *>(data->data()) + written;
            stream.avail_out = uInt(room);
            rc = inflate(&stream, Z_NO_FLUSH);
            written += room - qint64(stream.avail_out);
            // Unused output room with Z_OK means the input ran out, so another round would gain
            // nothing. A stream that ends exactly at a step's edge leaves through the return code
            // instead.
            if (rc != Z_OK || stream.avail_out != 0 || written >= limit)
                break;
            step *= 2;
        }
    } catch (const std::bad_alloc &) {
        // z_stream has no destructor, so its state is freed by hand before the exception goes on
        // to readEntry, which turns it into a false.
        inflateEnd(&stream);
        throw;
    }
    inflateEnd(&stream);
    if (written > entry.size) {
        data->clear();
        return fail(QStringLiteral("%1解压后超过目录所记的%2字节").arg(entry.name).arg(entry.size));
    }
    // The right number of bytes is not enough: a stream cut off before its end marker is refused
    // too. The spare byte of room lets even an empty entry reach Z_STREAM_END.
    if (rc != Z_STREAM_END || written != entry.size) {
        data->clear();
        return fail(QStringLiteral("%1无法解压").arg(entry.name));
    }
    data->resize(int(written));
    return true;
}
