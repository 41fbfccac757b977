// The inflation of a compressed payload or token, as bytes and as the base64
// text the servers send, under a cap the first byte picks. Beside what the
// sanitizers catch, the two promises the callers build on are checked: the
// output is empty unless decoded, and never beyond the cap.
#include "FuzzInput.h"

#include "message/market/MarketMessageBase.h"

#include <cstdlib>

namespace {

void inflate(HttpCommUtil::GzipResult (*uncompress)(const QByteArray &, qint64, QByteArray &),
             const QByteArray &input, qint64 cap)
{
    QByteArray output;
    const HttpCommUtil::GzipResult result = uncompress(input, cap, output);
    if (result != HttpCommUtil::GzipDecoded ? !output.isEmpty() : output.size() > cap)
        std::abort();
    HttpCommUtil::gzipRefusalText(result, cap);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const qint64 caps[] = {0, 1, 100, 4096, HttpCommUtil::maxTokenBytes, MarketMessageBase::maxPushPayloadBytes};
    const qint64 cap = caps[data[0] % std::size(caps)];
    const QByteArray input = FuzzInput::bytes(data, size, 1);
    inflate(&HttpCommUtil::gzipUncompress, input, cap);
    inflate(&HttpCommUtil::gzipUncompressBase64, input, cap);
    return 0;
}
