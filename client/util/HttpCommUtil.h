#pragma once

#include <QByteArray>

// Static operations around the market-data HTTP API.
class HttpCommUtil
{
public:
    // gzip (RFC 1952) of the whole input; empty input gives empty output.
    static QByteArray gzipCompress(const QByteArray &data);
    // Decodes the first gzip member of the input. A stream cut short yields its
    // decoded beginning; a zlib-wrapped or raw stream yields nothing. Output
    // beyond maxUncompressedSize is refused (empty result, logged).
    static QByteArray gzipUncompress(const QByteArray &data);

    static constexpr int compressBufferSize = 65536;
    static constexpr int uncompressBufferSize = 41943040;
    static constexpr qint64 maxUncompressedSize = 256LL * 1024 * 1024;
};
