#pragma once

#include "message/market/HttpCommUtil.h"

#include <QByteArray>

#include <easylogging++.h>

#include <cstddef>
#include <cstdint>

// What the fuzz targets share: the fuzzer's bytes as the programs hold them,
// a payload packed as the servers pack it, and logs kept quiet (a refusal
// logs, and the fuzzer's speed would go to writing lines no one reads).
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

inline void quietLogs()
{
    el::Loggers::reconfigureAllLoggers(el::ConfigurationType::Enabled, "false");
}

} // namespace FuzzInput
