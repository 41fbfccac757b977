/*
 * Collects entries in a list and lays them out as a zip: build() writes each local header with its
 * name and payload while gathering the central directory in a second buffer, then appends that
 * directory and the end record. addFile derives method, payload, CRC and size from the data.
 * build() checks none of these fields, so entries changed through entries() or given to addEntry
 * come out as they claim, apart from the compressed size, which is measured from the payload.
 */
#include "support/TestZipArchive.h"

#include <zlib.h>

#include <vector>

namespace {

// Writes the lowest bytes of value, least significant first, as zip requires: put(data, 0x0314, 2)
// appends 0x14, then 0x03.
void put(QByteArray &data, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        data.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

constexpr qint64 kZeroBlock = 1024 * 1024;

// Deflates input with the given flush into out; the stream stays open.
void deflateInto(z_stream &stream, const QByteArray &input, int flush, QByteArray *out)
{
    std::vector<Bytef> buffer(64 * 1024);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    // A full output buffer may mean more is pending, so deflate runs again until it leaves room.
    do {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        deflate(&stream, flush);
        out->append(reinterpret_cast<const char *>(buffer.data()),
                    int(buffer.size() - stream.avail_out));
    } while (stream.avail_out == 0);
}

} // namespace

void TestZipArchive::addFile(const QByteArray &name, const QByteArray &data, bool deflated)
{
    Entry entry;
    entry.name = name;
    entry.method = deflated ? 8 : 0;
    entry.payload = deflated ? deflateRaw(data) : data;
    entry.crc32 = crcOf(data);
    entry.size = quint32(data.size());
    m_entries.append(entry);
}

void TestZipArchive::addDirectory(const QByteArray &name)
{
    Entry entry;
    entry.name = name;
    // The default method is 8, which would claim a deflated stream where the payload is empty.
    entry.method = 0;
    m_entries.append(entry);
}

void TestZipArchive::addSymLink(const QByteArray &name, const QByteArray &target)
{
    addFile(name, target, false);
    m_entries.last().symLink = true;
}

QByteArray TestZipArchive::build() const
{
    QByteArray archive;
    QByteArray central;
    for (const Entry &entry : m_entries) {
        const quint32 offset = quint32(archive.size());
        put(archive, 0x04034b50, 4);
        put(archive, 20, 2);
        put(archive, 0, 2);
        put(archive, entry.method, 2);
        put(archive, 0, 4);
        put(archive, entry.crc32, 4);
        put(archive, quint32(entry.payload.size()), 4);
        put(archive, entry.size, 4);
        put(archive, quint32(entry.name.size()), 2);
        put(archive, 0, 2);
        archive += entry.name;
        archive += entry.payload;

        put(central, 0x02014b50, 4);
        // The high byte 3 names Unix as the making system, so readers take the upper 16 bits of
        // the external attributes below as a file mode: octal 0120777 is a symbolic link with full
        // permissions.
        put(central, entry.symLink ? 0x0314 : 0x0014, 2);
        put(central, 20, 2);
        put(central, 0, 2);
        put(central, entry.method, 2);
        put(central, 0, 4);
        put(central, entry.crc32, 4);
        put(central, quint32(entry.payload.size()), 4);
        put(central, entry.size, 4);
        put(central, quint32(entry.name.size()), 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, entry.symLink ? (0120777u << 16) : 0, 4);
        put(central, offset, 4);
        central += entry.name;
    }
    const quint32 centralOffset = quint32(archive.size());
    archive += central;
    put(archive, 0x06054b50, 4);
    put(archive, 0, 2);
    put(archive, 0, 2);
    put(archive, quint32(m_entries.size()), 2);
    put(archive, quint32(m_entries.size()), 2);
    put(archive, quint32(central.size()), 4);
    put(archive, centralOffset, 4);
    put(archive, 0, 2);
    return archive;
}

QByteArray TestZipArchive::deflateRaw(const QByteArray &data)
{
    z_stream stream{};
    // Negative window bits give a bare deflate stream, without the zlib header and checksum, which
    // is what a zip entry holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out;
    deflateInto(stream, data, Z_FINISH, &out);
    deflateEnd(&stream);
    return out;
}

QByteArray TestZipArchive::deflatedZeros(qint64 size)
{
    // After a full flush the compressor forgets its history, so every
    // further block of zeros compresses to the same bytes.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(int(kZeroBlock), '\0');
    QByteArray first;
    deflateInto(stream, zeros, Z_FULL_FLUSH, &first);
    QByteArray repeated;
    deflateInto(stream, zeros, Z_FULL_FLUSH, &repeated);
    QByteArray out = first;
    const qint64 blocks = size / kZeroBlock;
    out.reserve(int(first.size() + repeated.size() * blocks + 16));
    // Starts at 1 because first already covers one block. For 2.5 MiB, blocks is 2: first, one
    // repeated and a 512 KiB tail that ends the stream.
    for (qint64 i = 1; i < blocks; ++i)
        out += repeated;
    QByteArray tail;
    deflateInto(stream, QByteArray(int(size % kZeroBlock), '\0'), Z_FINISH, &tail);
    deflateEnd(&stream);
    return out + tail;
}

quint32 TestZipArchive::crcOf(const QByteArray &data)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.constData()),
                         uInt(data.size())));
}
