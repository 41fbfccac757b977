#pragma once

#include <QByteArray>

// gzip streams for the decoders' tests and benchmarks: members of any size
// made without holding their content (a bomb), and damaged copies of a
// member.
class GzipSamples
{
public:
    // A whole gzip member (header, deflate data, CRC-32 and length) of
    // `size` zero bytes; about a thousandth of `size` long.
    static QByteArray zerosMember(qint64 size);
    // The member with its last `bytes` cut off.
    static QByteArray cut(const QByteArray &member, int bytes);
    // The member with its trailer's CRC-32 (length) changed.
    static QByteArray withBadCrc(const QByteArray &member);
    static QByteArray withBadLength(const QByteArray &member);
};
