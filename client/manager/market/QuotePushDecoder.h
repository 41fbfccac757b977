#pragma once

#include "util/JsonReader.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>
#include <string_view>

class InstrumentQuoteModel;

// Reads a quote push frame (operation code 50) in one pass of the JSON reader
// every frame goes through, as this reader's sink, without a JSON document:
// the members the merge needs are noted as the pass meets them, and applyTo
// then writes them into the instrument's stored quote. Reusing one decoder, a
// plain frame allocates nothing; a compressed one allocates for its
// inflation.
//
// It reads what a tree of the frame (PushFrameDecoder's, for a message class
// without a payload sink) and MarketPushInstrumentQuoteMessage (or, for the
// overseas connection, MarketPushOuterInstrumentQuoteMessage) read from the
// same frame, under the same rules: the frame's budget, then the compressed
// payload's, the reader's grammar, a byte order mark skipped, repeated keys
// refused, numbers as the reader gives them, a price beyond what a float
// holds refused. A frame the connection would drop is refused; one it would
// merge is merged the same way.
//
// One decoder per connection, used on the thread that reads it.
class QuotePushDecoder : private JsonReader::Sink
{
public:
    enum Result {
        // Not a quote push, or malformed before its operation code was seen:
        // the frame is left to the message classes.
        NotQuote,
        // A quote push; instrumentID() and applyTo() give its contents.
        Decoded,
        // A quote push that is malformed or has no payload; refusal() says why.
        Refused,
    };

    static constexpr int quoteOperationCode = 50;

    // outer: the overseas key form, "instrumentID" "." "exchangeID".
    explicit QuotePushDecoder(bool outer);
    QuotePushDecoder(const QuotePushDecoder &) = delete;
    QuotePushDecoder &operator=(const QuotePushDecoder &) = delete;

    Result decode(const QByteArray &frame);

    // Valid after Refused.
    const char *refusal() const { return m_refusal; }
    // Valid after Decoded, until the next decode.
    const QString &instrumentID() const { return m_instrumentID; }
    // Sets the instrument id (shared from `id`, which holds the same text),
    // the time, the date and the fields of the push's codes, as the message
    // class's merge does.
    void applyTo(InstrumentQuoteModel &quote, const QString &id) const;

private:
    // Codes below this set the quote's fields; the others set nothing.
    static constexpr int quoteCodes = 128;
    // The room for a compressed push's text kept from frame to frame.
    static constexpr int keptDataTextBytes = 64 * 1024;

    enum DataKind { NoData, ObjectData, StringData, OtherData };
    enum Value { NullValue, BooleanValue, NumberValue, TextValue, ContainerValue };

    bool null() override { return value(NullValue, {}); }
    bool boolean(bool) override { return value(BooleanValue, {}); }
    bool number(double number) override { return value(NumberValue, {}, number); }
    bool string(std::string_view text) override { return value(TextValue, text); }
    bool startObject() override { return open(true); }
    bool endObject() override { return close(); }
    bool startArray() override { return open(false); }
    bool endArray() override { return close(); }

    bool value(Value kind, std::string_view text, double number = 0.0);
    bool open(bool object);
    bool close();
    bool frameMember(Value kind, std::string_view text, double number);
    void payloadMember(Value kind, std::string_view text);
    bool addField(std::string_view key, double raw);

    void startPass(int payloadDepth);
    Result refuse(const char *reason);
    // The same, to stop the pass.
    bool fail(const char *reason);
    Result finishPayload();
    bool decodeCompressed();
    void readTime();

    static int keyCode(std::string_view key);

    const bool m_outer;
    const char *m_refusal = nullptr;
    // The reason of a refused price, naming its field.
    std::string m_priceRefusal;

    // Where the pass is: how many objects and arrays are open, and at which
    // of those counts the members of the payload and of its "quote" lie (0:
    // not in them).
    int m_depth = 0;
    int m_payloadDepth = 0;
    int m_quoteDepth = 0;
    bool m_readingPayloadText = false;

    bool m_sawQuoteCode = false;
    bool m_notQuote = false;
    int m_compress = 0;
    DataKind m_dataKind = NoData;
    int m_payloadMembers = 0;
    // The payload's texts, and the "data" text of a compressed push, copied
    // as the pass meets them: a text with escapes stays only until the pass
    // ends.
    std::string m_id;
    std::string m_exchange;
    std::string m_date;
    std::string m_time;
    QByteArray m_dataText;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;

    // The field of each code, valid where its stamp is the decode's; the
    // key that set it, to tell which of two keys of one code wins, only
    // while the pass lasts.
    double m_fieldValue[quoteCodes];
    std::string_view m_fieldKey[quoteCodes];
    quint32 m_fieldStamp[quoteCodes] = {};
    quint32 m_stamp = 0;

    QString m_instrumentID;
    QByteArray m_inflated;
};
