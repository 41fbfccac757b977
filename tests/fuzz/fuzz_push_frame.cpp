// A frame of the market-data long connection as the connection reads it: the
// quote decoder, then the frame's JSON in the message class of its operation
// code, which here reads every frame, where the connection hands it only
// those the quote decoder leaves. The first byte picks the connection (domestic
// or overseas) and whether the rest is the frame itself, or the JSON of a
// compressed payload, packed into a frame of the operation code the byte
// names as the servers pack it. Beside what the sanitizers catch, the quote
// decoder must come to the message classes' outcome: it merges what they
// merge, into the same quote, refuses what they refuse, and leaves them no
// frame they would merge.
#include "FuzzInput.h"

#include "manager/market/MarketConnection.h"
#include "manager/market/MarketFrameCodec.h"
#include "manager/market/QuotePushDecoder.h"
#include "message/market/MarketMessageBase.h"
#include "model/InstrumentQuoteModel.h"

#include "support/QuotePushOutcome.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr int operationCodes[] = {50, 51, 52, 59, 60, 100, 120, 200};

struct Side
{
    explicit Side(bool outer)
        : decoder(outer)
        , connection(outer, 1000, 1000, nullptr, nullptr, nullptr)
    {
    }
    // Both live as long as the connection does, as the client's do: what a
    // frame leaves behind is what the next one meets.
    QuotePushDecoder decoder;
    MarketConnection connection;
};

Side &side(bool outer)
{
    static Side domestic(false);
    static Side overseas(true);
    return outer ? overseas : domestic;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool outer = data[0] & 1;
    Side &on = side(outer);
    QByteArray frame = FuzzInput::bytes(data, size, 1);
    if (data[0] & 2) {
        const int opCode = operationCodes[(data[0] >> 2) % std::size(operationCodes)];
        frame = R"({"opCode":)" + QByteArray::number(opCode) + R"(,"versionRet":1,"result":0,"c":1,"data":")"
                + FuzzInput::packed(frame) + "\"}";
    }
    if (!QuotePushOutcome::sameOutcome(QuotePushOutcome::inOnePass(on.decoder, frame),
                                       QuotePushOutcome::throughMessages(frame, outer)))
        std::abort();
    QJsonObject object;
    int opCode = 0;
    QByteArray dataText;
    if (MarketFrameCodec::decodeFrame(frame, object, opCode, dataText) != MarketFrameCodec::FrameDecoded)
        return 0;
    if (const std::unique_ptr<MarketMessageBase> message = on.connection.createMessageByOpCode(opCode)) {
        message->keepDataText(dataText);
        message->fromJson(object);
        message->toString();
    }
    return 0;
}
