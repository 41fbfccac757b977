// A market-data HTTP answer as the senders read it: the body in one pass
// within the kind's budget, then the message's own decoding. The first byte
// picks the kind; the second whether the rest is the whole body, or the JSON
// of a compressed payload, packed into an answer as the servers pack it.
#include "FuzzInput.h"

#include "message/market/MarketFetchBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"
#include "message/market/MarketFetchOuterQuoteMessage.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetContinuousMainInstrumentMessage.h"
#include "message/market/MarketGetDayKLineMessage.h"
#include "message/market/MarketGetExchangeMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketGetMainInstrumentMessage.h"
#include "message/market/MarketGetMinuteKLineDateMessage.h"
#include "message/market/MarketGetNightInstrumentMessage.h"
#include "message/market/MarketGetOptionProductMessage.h"
#include "message/market/MarketGetOuterDayKLineMessage.h"
#include "message/market/MarketGetOuterExchangeMessage.h"
#include "message/market/MarketGetOuterInstrumentMessage.h"
#include "message/market/MarketGetOuterMainInstrumentMessage.h"
#include "message/market/MarketGetOuterMinuteKLineDateMessage.h"
#include "message/market/MarketGetOuterProductMessage.h"
#include "message/market/MarketGetOuterSegmentMessage.h"
#include "message/market/MarketGetOuterTimeshareMessage.h"
#include "message/market/MarketGetOuterWeekKLineMessage.h"
#include "message/market/MarketGetProductMessage.h"
#include "message/market/MarketGetSegmentMessage.h"
#include "message/market/MarketGetTimeshareMessage.h"
#include "message/market/MarketGetWeekKLineMessage.h"
#include "message/market/MarketOuterRegistMessage.h"
#include "message/market/MarketRegistMessage.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using Make = std::function<std::unique_ptr<MarketMessageBase>()>;

// The message type is named by the caller while the argument types are deduced and taken by value,
// so constructors of different shapes all end up behind the one Make signature.
template <class Message, class... Args>
Make maker(Args... args)
{
    // The copy capture lets the closure outlive this call; captured by reference, the arguments
    // would dangle once maker returned. Each call builds a new message from the same arguments,
    // and std::function turns the unique_ptr to the concrete type into one to the base.
    return [=] { return std::make_unique<Message>(args...); };
}

// Every answer the HTTP senders decode, asked as the client asks.
const std::vector<Make> &kinds()
{
    // The table's initialiser copies these into its closures, so they have to be declared before
    // it.
    static const QString inner = QStringLiteral("rb2405");
    static const QString outer = QStringLiteral("AB2412.XYZ");
    // Built once, on the first call. An entry's position is what an input selects it by: with
    // these 28 entries a first byte of 30 gives 30 % 28 = 2, MarketGetOuterInstrumentMessage.
    // Adding, removing or reordering entries therefore changes which message a saved input
    // reaches.
    static const std::vector<Make> all = {
        maker<MarketGetLoginTokenMessage>(),
        maker<MarketGetInstrumentMessage>(1, 0),
        maker<MarketGetOuterInstrumentMessage>(1, 0),
        maker<MarketGetMainInstrumentMessage>(1),
        maker<MarketGetOuterMainInstrumentMessage>(1),
        maker<MarketGetNightInstrumentMessage>(1),
        maker<MarketGetContinuousMainInstrumentMessage>(1),
        maker<MarketGetProductMessage>(1),
        maker<MarketGetOuterProductMessage>(1),
        maker<MarketGetOptionProductMessage>(1),
        maker<MarketGetExchangeMessage>(1),
        maker<MarketGetOuterExchangeMessage>(1),
        maker<MarketRegistMessage>(1, 1, true, QStringList{inner}),
        maker<MarketOuterRegistMessage>(1, 1, true, QStringList{outer}),
        maker<MarketFetchQuoteMessage>(1, QStringList{inner, QStringLiteral("i0")}),
        maker<MarketFetchOuterQuoteMessage>(1, QStringList{outer}),
        maker<MarketFetchBackupQuoteMessage>(1, QStringList{inner}),
        maker<MarketFetchOuterBackupQuoteMessage>(1, QStringList{outer}),
        maker<MarketGetMinuteKLineDateMessage>(1, inner, qint64(202401051500), 1, 200),
        maker<MarketGetOuterMinuteKLineDateMessage>(1, outer, qint64(202401051500), 5, 200),
        maker<MarketGetTimeshareMessage>(1, inner),
        maker<MarketGetOuterTimeshareMessage>(1, outer),
        maker<MarketGetDayKLineMessage>(1, inner, qint64(0), 200),
        maker<MarketGetOuterDayKLineMessage>(1, outer, qint64(0), 200),
        maker<MarketGetWeekKLineMessage>(1, inner, qint64(0), 200),
        maker<MarketGetOuterWeekKLineMessage>(1, outer, qint64(0), 200),
        maker<MarketGetSegmentMessage>(1, QStringList{inner}, 20240105),
        maker<MarketGetOuterSegmentMessage>(1, QStringList{outer}, 20240105),
    };
    return all;
}

} // namespace

// Nothing is compared here and the result is 0 on every path, so a finding shows only as a crash,
// a hang or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Both selector bytes must be there before they are read. An input of exactly two bytes goes
    // on with an empty payload.
    if (size < 2)
        return 0;
    // A new message per input keeps what one answer decoded from reaching the next, so a finding
    // can be replayed from its input alone.
    const std::unique_ptr<MarketMessageBase> message = kinds()[data[0] % kinds().size()]();
    QByteArray body = FuzzInput::bytes(data, size, 2);
    // Only the lowest bit counts: 2 leaves the payload as the body, 3 packs it. The raw string
    // ends just inside the opening quote of the data value, which the last piece closes along with
    // the object. An empty payload still gives a body here, so the check below stops only the
    // unpacked kind.
    if (data[1] & 1)
        body = R"({"opCode":1,"result":0,"message":"","c":1,"data":")" + FuzzInput::packed(body) + "\"}";
    // The senders take no empty body.
    if (body.isEmpty())
        return 0;
    QJsonObject answer;
    // The budget is asked of the message itself, so it follows the kind picked. Only an answer
    // read as an object reaches fromJson; any other outcome leaves the message as it was
    // constructed.
    if (message->readAnswerText(body, HttpCommUtil::plainAnswerBudget(*message), answer)
        == MarketMessageBase::AnswerObject)
        message->fromJson(answer);
    // Runs after a refused answer too, so the text must be producible from a message that decoded
    // nothing.
    message->toString();
    return 0;
}
