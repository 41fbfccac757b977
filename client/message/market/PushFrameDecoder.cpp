/*
 * Turns one JSON frame into a message without building a tree. The reader calls the value
 * callbacks here in text order: they record the frame's own members, and between the opening and
 * the closing of a container "data" they hand its values on to the payload sink. The first
 * "opCode" creates the message and its sink, so a "data" that comes later can be streamed at once.
 * After the pass, finish() fills in the header, judges the payload and commits the sink.
 * takeMessage() belongs after a Decoded result; the next decode() drops a message not yet taken.
 */
#include "message/market/PushFrameDecoder.h"

#include "message/market/MarketMessageBase.h"
#include "message/market/PushPayloadSink.h"

#include <QJsonObject>

#include <cstring>

namespace {

using Value = PushValueReader::Value;

} // namespace

PushFrameDecoder::PushFrameDecoder(const JsonReader::Budget &budget, Create create)
    : m_budget(budget)
    , m_create(std::move(create))
{
}

PushFrameDecoder::~PushFrameDecoder() = default;

JsonReader::Budget PushFrameDecoder::budgetOf(qint64 frameLength)
{
    JsonReader::Budget budget = MarketMessageBase::payloadBudgetOf(frameLength);
    // Only the nesting limit grows, by the one object that wraps the payload; the other limits
    // stay those of the payload.
    budget.depth += 1;
    return budget;
}

PushFrameDecoder::Result PushFrameDecoder::decode(const QByteArray &frame)
{
    m_message.reset();
    m_payload.reset();
    switch (pass(frame)) {
    case JsonReader::Read:
        break;
    case JsonReader::RepeatedKey:
        return RepeatedKey;
    case JsonReader::TooManyItems:
        return OverBudget;
    case JsonReader::Malformed:
    case JsonReader::Stopped:
        return NotJson;
    }
    // Qt's parser takes an object or an array; an array is a frame of no
    // members.
    if (!m_rootIsContainer)
        return NotJson;
    // A frame without the key counts as code 0, and only now is its message created. A container
    // "data" in it went by with no sink, which finish() makes up for with a second pass where the
    // payload is needed.
    if (!m_sawOpCode)
        noteOpCode(0);
    if (m_message)
        finish(frame);
    return Decoded;
}

std::unique_ptr<MarketMessageBase> PushFrameDecoder::takeMessage()
{
    return std::move(m_message);
}

JsonReader::Result PushFrameDecoder::pass(const QByteArray &frame)
{
    // finish() may run this a second time on the same frame, so the header fields start from zero
    // again. m_message and m_payload are left alone: with the sink already there, the second run
    // can forward "data" wherever "opCode" stands.
    m_depth = 0;
    m_forwardFrom = 0;
    m_rootIsObject = false;
    m_rootIsContainer = false;
    m_sawOpCode = false;
    m_opCode = 0;
    m_versionRet = 0;
    m_result = 0;
    m_compress = 0;
    m_messageText = {};
    m_messageIsText = false;
    m_dataKind = NoData;
    m_dataBeforeCode = false;
    return JsonReader::ofThisThread().read(frame, m_budget, *this);
}

bool PushFrameDecoder::null()
{
    return forwarding() ? forwarded().null() : scalar(Value());
}

bool PushFrameDecoder::boolean(bool flag)
{
    if (forwarding())
        return forwarded().boolean(flag);
    Value value;
    value.type = Value::Bool;
    value.flag = flag;
    return scalar(value);
}

bool PushFrameDecoder::number(double number)
{
    if (forwarding())
        return forwarded().number(number);
    Value value;
    value.type = Value::Number;
    value.number = number;
    return scalar(value);
}

bool PushFrameDecoder::string(std::string_view text)
{
    if (forwarding())
        return forwarded().string(text);
    Value value;
    value.type = Value::String;
    value.text = text;
    return scalar(value);
}

JsonReader::Sink &PushFrameDecoder::forwarded()
{
    // The reader sets the current key on this decoder, while the sink looks at its own
    // memberKey(), so the key is carried over before each value.
    m_payload->setMemberKey(memberKey());
    return *m_payload;
}

bool PushFrameDecoder::end()
{
    // The texts the pass handed on are valid until it ends.
    m_messageValue = m_messageIsText ? JsonReader::textOf(m_messageText) : QString();
    return true;
}

bool PushFrameDecoder::scalar(const Value &value)
{
    // Elements of a root array and values nested in other members are passed over; [1,2] therefore
    // decodes as a frame with code 0.
    if (m_depth == 1 && m_rootIsObject)
        frameMember(value);
    return true;
}

bool PushFrameDecoder::open(Value::Type type)
{
    const bool object = type == Value::Object;
    if (forwarding()) {
        ++m_depth;
        JsonReader::Sink &payload = forwarded();
        return object ? payload.startObject() : payload.startArray();
    }
    if (m_depth == 0) {
        m_rootIsContainer = true;
        m_rootIsObject = object;
    } else if (m_depth == 1 && m_rootIsObject) {
        Value value;
        value.type = type;
        frameMember(value);
    }
    ++m_depth;
    // For {"opCode":5,"data":{"a":[1]}} the root brings m_depth to 1 and "data" brings it to 2, so
    // m_forwardFrom becomes 2. The inner array raises the depth to 3 and closes back to 2; the
    // close that finds depth 2 ends the forwarding.
    if (m_depth == 2 && m_rootIsObject && memberKey() == "data") {
        if (m_payload) {
            m_forwardFrom = m_depth;
            m_payload->start();
            // The payload's root.
            m_payload->setMemberKey({});
            return object ? m_payload->startObject() : m_payload->startArray();
        }
        // With the code already seen, a missing sink means that its message has none or that there
        // is no message, and another pass would not help.
        m_dataBeforeCode = !m_sawOpCode;
    }
    return true;
}

bool PushFrameDecoder::close(bool object)
{
    if (forwarding()) {
        if (m_depth == m_forwardFrom)
            m_forwardFrom = 0;
        --m_depth;
        return object ? m_payload->endObject() : m_payload->endArray();
    }
    --m_depth;
    return true;
}

// The header as MarketMessageBase::fromJson reads it, and "data".
void PushFrameDecoder::frameMember(const Value &value)
{
    const std::string_view key = memberKey();
    if (key == "opCode") {
        // A second one repeats the key, which the pass refuses.
        if (!m_sawOpCode)
            noteOpCode(PushValueReader::strictInt(value));
    } else if (key == "versionRet") {
        m_versionRet = PushValueReader::strictInt(value);
    } else if (key == "result") {
        m_result = PushValueReader::strictInt(value);
    } else if (key == "message") {
        m_messageIsText = value.type == Value::String;
        m_messageText = value.text;
    } else if (key == "c") {
        m_compress = PushValueReader::strictInt(value);
    } else if (key == "data") {
        switch (value.type) {
        case Value::Null:
            m_dataKind = NullData;
            break;
        case Value::String:
            m_dataKind = TextData;
            // The text is copied because it is inflated only after the pass, when the reader's
            // view is no longer valid.
            m_dataText.resize(int(value.text.size()));
            std::memcpy(m_dataText.data(), value.text.data(), value.text.size());
            break;
        case Value::Object:
            m_dataKind = ObjectData;
            break;
        case Value::Array:
            m_dataKind = ArrayData;
            break;
        case Value::Bool:
        case Value::Number:
            m_dataKind = OtherData;
            break;
        }
    }
}

void PushFrameDecoder::noteOpCode(int opCode)
{
    m_sawOpCode = true;
    m_opCode = opCode;
    // A second pass keeps the message of the first.
    if (m_message)
        return;
    m_message = m_create(opCode);
    if (m_message)
        m_payload = m_message->payloadSink();
}

void PushFrameDecoder::finish(const QByteArray &frame)
{
    MarketMessageBase &message = *m_message;
    if (!m_payload) {
        QJsonObject object;
        if (message.readAnswerText(frame, m_budget, object) == MarketMessageBase::AnswerObject)
            message.fromJson(object);
        return;
    }
    // This comes before the header is copied because the pass resets and refills the same fields.
    // Its result is not looked at: the same bytes were already read under the same budget.
    if (payloadMissed())
        pass(frame);
    message.opCode = qint16(m_opCode);
    message.versionRet = qint8(m_versionRet);
    message.result = m_result;
    message.message = m_messageValue;
    message.compressFlag = qint8(m_compress);
    message.parseResult = payloadTaken();
    if (message.parseResult)
        m_payload->commit();
}

bool PushFrameDecoder::payloadMissed() const
{
    if (!m_dataBeforeCode)
        return false;
    switch (m_payload->rule()) {
    case PushPayloadSink::PushObject:
    case PushPayloadSink::PushArray:
        // Narrowed as the message's compressFlag is, so a "c" of 200 becomes -56 and the payload
        // is read as it stands; payloadTaken() must use the same test. The question can be settled
        // only after the pass, since "c" and "result" may follow "data".
        return qint8(m_compress) <= 0;
    case PushPayloadSink::AnswerObject:
        return m_result == 0;
    case PushPayloadSink::NoPayload:
        break;
    }
    return false;
}

// MarketMessageBase's payload rule, on what the pass noted.
bool PushFrameDecoder::payloadTaken()
{
    const PushPayloadSink::Rule rule = m_payload->rule();
    switch (rule) {
    case PushPayloadSink::NoPayload:
        return true;
    case PushPayloadSink::AnswerObject:
        // "data" of another type reads as an empty object, which the sink
        // did not take.
        return m_result == 0;
    case PushPayloadSink::PushObject:
    case PushPayloadSink::PushArray:
        break;
    }
    if (qint8(m_compress) > 0)
        return compressedPayloadTaken();
    const DataKind wanted = rule == PushPayloadSink::PushArray ? ArrayData : ObjectData;
    // An empty {} or [] is refused here, whereas the compressed path takes it.
    return m_dataKind == wanted && m_payload->rootEntries() > 0;
}

bool PushFrameDecoder::compressedPayloadTaken()
{
    MarketMessageBase &message = *m_message;
    QString refusal;
    if (m_dataKind == NoData || m_dataKind == NullData)
        return false;
    if (m_dataKind != TextData) {
        message.refusePayload(QStringLiteral("服务器返回的压缩数据不是文本"), refusal);
        return false;
    }
    const MarketMessageBase::PayloadRead inflated = message.inflatePayloadText(m_dataText, m_inflated, refusal);
    // A real push's text is a few kilobytes; the room of a frame's 16 MiB is
    // not kept.
    if (m_dataText.capacity() > keptDataTextBytes)
        m_dataText = QByteArray();
    if (inflated != MarketMessageBase::PayloadParsed)
        return false;
    const JsonReader::Budget budget = message.payloadBudget();
    m_payload->start();
    // The frame's own pass is over by now, so this thread's reader is free for the inflated text.
    const JsonReader::Result read = JsonReader::ofThisThread().read(m_inflated, budget, *m_payload);
    if (read != JsonReader::Read) {
        message.refusePayloadText(read, budget, refusal);
        return false;
    }
    if (!m_payload->rootIsContainer()) {
        // Qt's parser took no other root than an object or an array.
        message.refusePayloadText(JsonReader::Malformed, budget, refusal);
        return false;
    }
    if (!m_payload->rootIsWanted()) {
        message.refusePayload(QStringLiteral("服务器返回的数据格式错误"), refusal);
        return false;
    }
    return true;
}
