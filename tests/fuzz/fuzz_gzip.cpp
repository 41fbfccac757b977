// The inflation of a compressed payload or token, as bytes and as the base64
// text the servers send, under a cap the first byte picks. Beside what the
// sanitizers catch, the two promises the callers build on are checked: the
// output is empty unless decoded, and never beyond the cap. The base64 text
// must read as Qt's strict decoder reads it (the rule the decoder took over
// from it), whole and in two pieces split where the first byte says.
#include "FuzzInput.h"

#include "message/market/MarketMessageBase.h"
#include "util/Base64Text.h"

#include "support/QtStrictBase64.h"

#include <algorithm>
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

void decodeBase64(const QByteArray &input, std::size_t split)
{
    QByteArray expected;
    const bool taken = readByQtStrictBase64(input, expected);
    QByteArray whole;
    if (Base64Text::decode(input, whole) != taken || whole != expected)
        std::abort();
    split = std::min(split, std::size_t(input.size()));
    QByteArray pieces;
    Base64Text decoder(pieces, std::size_t(input.size()));
    decoder.feed(input.constData(), split);
    decoder.feed(input.constData() + split, std::size_t(input.size()) - split);
    if (decoder.finish() != taken || pieces != expected)
        std::abort();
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
    decodeBase64(input, data[0]);
    return 0;
}
