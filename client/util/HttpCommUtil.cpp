/*
 * Packs and unpacks gzip data held in memory, using zlib. Both directions hand over the whole
 * input at once and loop over a fixed heap buffer, appending what each round produced to the
 * result. A failed set-up returns an empty array, just as empty input does.
 */
#include "util/HttpCommUtil.h"

#include <easylogging++.h>
#include <zlib.h>

#include <vector>

namespace {
// 31 = 15 window bits plus the gzip wrapper: only gzip streams are accepted.
constexpr int gzipWindowBits = 31;
}

QByteArray HttpCommUtil::gzipCompress(const QByteArray &data)
{
    QByteArray output;
    if (data.isEmpty())
        return output;

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY)
        != Z_OK)
        return output;

    std::vector<Bytef> buffer(compressBufferSize);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    int rc = Z_OK;
    // With Z_FINISH, deflate returns Z_OK while output is still pending and Z_STREAM_END once
    // done: 150000 compressed bytes take three rounds of 65536, 65536 and 18928.
    do {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        rc = deflate(&stream, Z_FINISH);
        output.append(reinterpret_cast<const char *>(buffer.data()),
                      int(buffer.size() - stream.avail_out));
    } while (rc == Z_OK);
    deflateEnd(&stream);
    return output;
}

QByteArray HttpCommUtil::gzipUncompress(const QByteArray &data)
{
    QByteArray output;
    if (data.isEmpty())
        return output;

    z_stream stream{};
    if (inflateInit2(&stream, gzipWindowBits) != Z_OK)
        return output;

    // The buffer lives on the heap: a 40 MiB array would overflow an 8 MiB
    // thread stack.
    std::vector<Bytef> buffer(uncompressBufferSize);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    for (;;) {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        const int rc = inflate(&stream, Z_NO_FLUSH);
        const qint64 produced = qint64(buffer.size() - stream.avail_out);
        // Tested before appending, so the result never passes the cap: after six full pieces (240
        // MiB) a seventh of 16 MiB still fits, and a larger one drops everything.
        if (qint64(output.size()) + produced > maxUncompressedSize) {
            LOG(ERROR) << "解压数据超过上限" << maxUncompressedSize << "字节，已丢弃";
            inflateEnd(&stream);
            return QByteArray();
        }
        output.append(reinterpret_cast<const char *>(buffer.data()), int(produced));
        // Room left in the buffer means the input is used up, which is how a stream cut short ends
        // the loop while rc is still Z_OK.
        if (rc != Z_OK || stream.avail_out != 0)
            break;
    }
    inflateEnd(&stream);
    return output;
}
