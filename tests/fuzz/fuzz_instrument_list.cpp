// The reference-data list pass: the fuzzer's bytes are the JSON of a list
// answer's payload, read by the list message of the kind the first byte
// picks both ways a server sends it: compressed (the payload is the pass's
// root) and in a plain body (the whole answer is).
#include "FuzzInput.h"

#include "message/market/MarketGetContinuousMainInstrumentMessage.h"
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetMainInstrumentMessage.h"
#include "message/market/MarketGetNightInstrumentMessage.h"
#include "message/market/MarketGetOptionProductMessage.h"
#include "message/market/MarketGetOuterExchangeMessage.h"
#include "message/market/MarketGetOuterInstrumentMessage.h"
#include "message/market/MarketGetOuterMainInstrumentMessage.h"
#include "message/market/MarketGetOuterProductMessage.h"
#include "message/market/MarketGetProductMessage.h"

#include <memory>

namespace {

std::unique_ptr<MarketMessageBase> listMessage(int kind)
{
    switch (kind % 11) {
    case 0: return std::make_unique<MarketGetInstrumentMessage>(1, 0);
    case 1: return std::make_unique<MarketGetOuterInstrumentMessage>(1, 0);
    case 2: return std::make_unique<MarketGetMainInstrumentMessage>(1);
    case 3: return std::make_unique<MarketGetOuterMainInstrumentMessage>(1);
    case 4: return std::make_unique<MarketGetNightInstrumentMessage>(1);
    case 5: return std::make_unique<MarketGetContinuousMainInstrumentMessage>(1);
    case 6: return std::make_unique<MarketGetProductMessage>(1);
    case 7: return std::make_unique<MarketGetOuterProductMessage>(1);
    case 8: return std::make_unique<MarketGetOptionProductMessage>(1);
    case 9: return std::make_unique<MarketGetExchangeMessage>(1);
    default: return std::make_unique<MarketGetOuterExchangeMessage>(1);
    }
}

void readAnswer(MarketMessageBase &message, const QByteArray &body)
{
    QJsonObject answer;
    if (message.readAnswerText(body, HttpCommUtil::plainAnswerBudget(message), answer)
        == MarketMessageBase::AnswerObject)
        message.fromJson(answer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray payload = FuzzInput::bytes(data, size, 1);
    readAnswer(*listMessage(data[0]),
               R"({"opCode":1,"result":0,"message":"","c":1,"data":")" + FuzzInput::packed(payload) + "\"}");
    readAnswer(*listMessage(data[0]), R"({"opCode":1,"result":0,"message":"","data":)" + payload + "}");
    return 0;
}
