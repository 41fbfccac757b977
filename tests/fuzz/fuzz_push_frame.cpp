// A frame of the market-data long connection as the connection reads it: the
// quote decoder, then the frame decoder, which here reads every frame, where
// the connection hands it only those the quote decoder leaves. The first byte
// picks the connection (domestic or overseas) and whether the rest is the
// frame itself, or the JSON of a compressed payload, packed into a frame of
// the operation code the byte names as the servers pack it. Beside what the
// sanitizers catch, both decoders must come to what a tree of the frame and
// the message classes come to: the quote decoder merges what they merge,
// into the same quote, refuses what they refuse, and leaves them no frame
// they would merge; the frame decoder gives the same result, header, fields
// and refusal for every frame.
#include "FuzzInput.h"

#include "manager/market/MarketFrameCodec.h"
#include "manager/market/QuotePushDecoder.h"
#include "model/InstrumentQuoteModel.h"

#include "support/PushFrameOutcome.h"
#include "support/QuotePushOutcome.h"

#include <cstdlib>

namespace {

constexpr int operationCodes[] = {50, 51, 52, 59, 60, 100, 120, 200};

struct Side
{
    explicit Side(bool outer)
        : quotes(outer)
        , frames(PushFrameOutcome::decoderOf(MarketFrameCodec::frameBudget(), outer))
    {
    }
    // Both live as long as the connection does, as the client's do: what a
    // frame leaves behind is what the next one meets.
    QuotePushDecoder quotes;
    PushFrameDecoder frames;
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
    if (!QuotePushOutcome::sameOutcome(QuotePushOutcome::inOnePass(on.quotes, frame),
                                       QuotePushOutcome::throughMessages(frame, outer)))
        std::abort();
    if (!(PushFrameOutcome::inOnePass(on.frames, frame)
          == PushFrameOutcome::throughTree(frame, MarketFrameCodec::frameBudget(), outer)))
        std::abort();
    return 0;
}
