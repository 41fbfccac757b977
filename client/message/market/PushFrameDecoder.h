#pragma once

#include "message/market/PushValueReader.h"
#include "util/JsonReader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>

class MarketMessageBase;
class PushPayloadSink;

// Reads a frame of the market-data long connection into the message of its
// operation code in one pass of the JSON reader, without a tree: the frame's
// own members are noted as the pass meets them, and "data" goes to the
// message's payload sink (MarketMessageBase::payloadSink) as the pass hands
// it on; a compressed "data" is inflated and read by a pass of its own,
// within the message's payload budget. It comes to what reading the frame
// into Qt's types and MarketMessageBase::fromJson come to: the same header,
// the same fields, the same refusals and log lines, a message parsed where
// they parse it (the `fuzz_push_frame` target aborts on any difference).
//
// A frame that names its operation code after its "data" (Qt writes its keys
// in order, "data" before "opCode") is read a second time once the code is
// known, only when its payload is needed. A message class without a payload
// sink is read from a tree of the frame.
//
// One decoder per connection, used on the thread that reads it.
class PushFrameDecoder : private JsonReader::Sink
{
public:
    // The message of an operation code, or null for a code without one.
    using Create = std::function<std::unique_ptr<MarketMessageBase>(int opCode)>;

    enum Result {
        // The message, if the code has one, holds the frame
        // (MarketMessageBase::parseResult says whether its payload was had).
        Decoded,
        // Not a JSON object or array (an empty frame included).
        NotJson,
        RepeatedKey,
        // More than the frame's budget holds.
        OverBudget,
    };

    // budget: what a frame's JSON may hold.
    PushFrameDecoder(const JsonReader::Budget &budget, Create create);
    // What the JSON of a frame of this length may hold: the answers' rule
    // (MarketMessageBase::payloadBudgetOf), the frame's own object around
    // the payload. A frame of tiny values, of tiny arrays, of an object of
    // more than 1,024 keys or nested deeper than the payloads is refused
    // where the pass gets there.
    static JsonReader::Budget budgetOf(qint64 frameLength);
    ~PushFrameDecoder() override;
    PushFrameDecoder(const PushFrameDecoder &) = delete;
    PushFrameDecoder &operator=(const PushFrameDecoder &) = delete;

    Result decode(const QByteArray &frame);
    // After Decoded: the frame's "opCode" as MarketMessageBase reads it (0
    // when missing), and its message (null for a code without a class).
    int opCode() const { return m_opCode; }
    std::unique_ptr<MarketMessageBase> takeMessage();

private:
    // What the frame's "data" was.
    enum DataKind { NoData, NullData, TextData, ObjectData, ArrayData, OtherData };
    // The room for a compressed payload's text kept from frame to frame.
    static constexpr int keptDataTextBytes = 64 * 1024;

    bool null() override;
    bool boolean(bool value) override;
    bool number(double value) override;
    bool string(std::string_view text) override;
    bool startObject() override { return open(PushValueReader::Value::Object); }
    bool endObject() override { return close(true); }
    bool startArray() override { return open(PushValueReader::Value::Array); }
    bool endArray() override { return close(false); }
    bool end() override;

    JsonReader::Result pass(const QByteArray &frame);
    bool scalar(const PushValueReader::Value &value);
    bool open(PushValueReader::Value::Type type);
    bool close(bool object);
    // A member of the frame's own object.
    void frameMember(const PushValueReader::Value &value);
    void noteOpCode(int opCode);
    void finish(const QByteArray &frame);
    // Whether the frame needs a second pass for its payload: a container
    // "data" that came before the code named its message, of a message that
    // reads it as it stands.
    bool payloadMissed() const;
    bool payloadTaken();
    bool compressedPayloadTaken();
    bool forwarding() const { return m_forwardFrom > 0; }
    // The payload sink, told the key of what is handed to it now.
    JsonReader::Sink &forwarded();

    const JsonReader::Budget m_budget;
    const Create m_create;

    // Where the pass is: how many objects and arrays are open, and at which
    // of those counts "data"'s values are handed to the payload sink (0:
    // they are not).
    int m_depth = 0;
    int m_forwardFrom = 0;
    bool m_rootIsObject = false;
    bool m_rootIsContainer = false;

    bool m_sawOpCode = false;
    int m_opCode = 0;
    int m_versionRet = 0;
    int m_result = 0;
    int m_compress = 0;
    // "message" while the pass lasts, then as the message's text.
    std::string_view m_messageText;
    bool m_messageIsText = false;
    QString m_messageValue;
    DataKind m_dataKind = NoData;
    // "data" came as a container before the code named its message.
    bool m_dataBeforeCode = false;
    QByteArray m_dataText;

    std::unique_ptr<MarketMessageBase> m_message;
    std::unique_ptr<PushPayloadSink> m_payload;
    QByteArray m_inflated;
};
