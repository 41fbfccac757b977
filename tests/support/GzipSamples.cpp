/*
 * Builds gzip members of zero bytes and damages copies of them. A small member goes through zlib
 * whole; a large one is put together from a fixed header, ready-made deflate data and a trailer
 * computed here, so its content is not held in memory. The damaging functions return a changed
 * copy and leave their argument as it was.
 */
#include "support/GzipSamples.h"

#include "support/TestZipArchive.h"

#include <QtEndian>

#include <zlib.h>

namespace {

constexpr int trailerBytes = 8;
// The members beyond this are assembled from repeated deflate blocks.
constexpr qint64 kZeroBlock = 1024 * 1024;

// A gzip member of the data, empty data included.
QByteArray smallMember(const QByteArray &data)
{
    // Window bits of 31 are 15 for the largest window plus 16 for a gzip wrapper instead of a zlib
    // one. The output has deflateBound() bytes, so one deflate() call with Z_FINISH completes the
    // member.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray withTrailerByteFlipped(const QByteArray &member, int trailerOffset)
{
    QByteArray damaged = member;
    // The trailer is the CRC-32 at offset 0, then the length at offset 4: in a member of 30 bytes
    // they start at 22 and 26. An XOR with a value other than zero is sure to change the byte.
    const int at = damaged.size() - trailerBytes + trailerOffset;
    damaged[at] = char(damaged.at(at) ^ 0x5a);
    return damaged;
}

} // namespace

QByteArray GzipSamples::zerosMember(qint64 size)
{
    if (size < kZeroBlock)
        return smallMember(QByteArray(int(size), '\0'));
    // Header: magic, deflate, no flags, no time, no extra flags, Unix.
    QByteArray member = QByteArray::fromHex("1f8b0800000000000003") + TestZipArchive::deflatedZeros(size);
    const QByteArray block(1 << 20, '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    // The checksum runs on over one shared block: 2.5 MiB are two whole blocks and then half of
    // one.
    for (qint64 left = size; left > 0; left -= block.size())
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(qMin<qint64>(left, block.size())));
    char trailer[trailerBytes];
    qToLittleEndian<quint32>(quint32(crc), trailer);
    // The format keeps the length modulo 2^32, which the cast gives: 5 GiB is stored as 1 GiB.
    qToLittleEndian<quint32>(quint32(size), trailer + 4);
    return member + QByteArray(trailer, trailerBytes);
}

QByteArray GzipSamples::cut(const QByteArray &member, int bytes)
{
    return member.left(member.size() - bytes);
}

QByteArray GzipSamples::withBadCrc(const QByteArray &member)
{
    return withTrailerByteFlipped(member, 0);
}

QByteArray GzipSamples::withBadLength(const QByteArray &member)
{
    return withTrailerByteFlipped(member, 4);
}
