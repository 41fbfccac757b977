#pragma once

#include "message/market/HttpCommUtil.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: the fuzzer's bytes as the programs hold them,
// and a payload packed as the servers pack it.
namespace FuzzInput {

// The bytes after the first `skip`.
inline QByteArray bytes(const std::uint8_t *data, std::size_t size, std::size_t skip = 0)
{
    return skip >= size ? QByteArray() : QByteArray(reinterpret_cast<const char *>(data) + skip, int(size - skip));
}

// A compressed "data": base64 of the gzip of the JSON text.
inline QByteArray packed(const QByteArray &json)
{
    return HttpCommUtil::gzipCompress(json).toBase64();
}

} // namespace FuzzInput
