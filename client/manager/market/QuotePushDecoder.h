#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class InstrumentQuoteModel;

// Reads a quote push frame (operation code 50) in one pass over its bytes,
// without a JSON document: the frame is checked whole while the few members
// the merge needs are noted where they lie, and applyTo then writes them into
// the instrument's stored quote. Reusing one decoder, a plain frame allocates
// nothing; a compressed one allocates for its inflation.
//
// It reads what MarketPushInstrumentQuoteMessage (or, for the overseas
// connection, MarketPushOuterInstrumentQuoteMessage) reads from the same
// frame, and is stricter where the JSON library guesses: an object with a
// repeated key, a raw control character or an unknown escape in a string,
// an unpaired surrogate escape, a number such as "1." or "-.5", a byte order
// mark before the frame, nesting deeper than maxDepth, more than maxKeys keys
// or more than maxQuoteFields quote codes are refused. A compressed payload
// is read as the message classes read it, a byte order mark before it
// included, and may inflate to no more than a push may carry.
//
// One decoder per connection, used on the thread that reads it.
class QuotePushDecoder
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
    static constexpr int maxDepth = 32;
    static constexpr int maxKeys = 512;
    static constexpr int maxQuoteFields = 128;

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
    struct Span
    {
        const char *begin = nullptr;
        int length = 0;
        bool escaped = false;
        bool present = false;
    };
    struct Field
    {
        Span key;
        double value;
        qint16 code;
        bool superseded;
    };
    struct KeyEntry
    {
        quint32 stamp = 0;
        quint32 scope = 0;
        Span key;
    };
    enum DataKind { NoData, ObjectData, StringData, OtherData };

    bool fail(const char *reason);
    void skipSpace();
    bool expect(char c);
    bool parseString(Span &span);
    bool parseNumber(double &value);
    bool skipValue(int depth);
    template <class Member>
    bool parseObject(int depth, Member member);
    bool parseKey(quint32 scope, Span &key);
    bool parseTop();
    bool parsePayload(int depth, int &members);
    bool parseQuote(int depth);
    bool addField(const Span &key, double raw);
    bool decodeCompressed();
    bool finishPayload();

    static quint32 hashOf(const char *bytes, int length);
    static int utf16Of(const Span &span, char16_t *out);
    static QByteArray utf8Of(const Span &span);
    static bool keyIs(const Span &key, const char *literal);
    static int keyCompare(const Span &a, const Span &b);
    static int keyCode(const Span &key);
    static int wholeInt(double value);

    const bool m_outer;
    const char *m_p = nullptr;
    const char *m_end = nullptr;
    const char *m_refusal = nullptr;

    bool m_sawQuoteCode = false;
    int m_opCode = 0;
    int m_compress = 0;
    DataKind m_dataKind = NoData;
    Span m_dataText;
    int m_payloadMembers = 0;

    Span m_id;
    Span m_exchange;
    Span m_date;
    Span m_time;
    int m_hour = 0;
    int m_minute = 0;
    int m_second = 0;
    Field m_fields[maxQuoteFields];
    int m_fieldCount = 0;
    // Index into m_fields of the field of each code below 128 (every code
    // the quote uses), valid where its stamp is the decode's.
    int m_fieldOfCode[128];
    quint32 m_codeStamp[128] = {};

    // Keys "0" to "127" are checked for repeats here, the rest in m_keys.
    static constexpr int smallKeys = 128;
    quint32 m_smallKeyScope[smallKeys] = {};
    KeyEntry m_keys[2 * maxKeys];
    int m_keyCount = 0;
    quint32 m_stamp = 0;
    quint32 m_scopes = 0;

    QString m_instrumentID;
    QByteArray m_inflated;
};
