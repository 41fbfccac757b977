#include "manager/market/QuotePushDecoder.h"

#include "message/market/QuoteFieldItem.h"
#include "model/InstrumentQuoteModel.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketPushQuoteMessageBase.h"

#include <QLocale>
#include <QStringView>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of the four hex digits of a "\u" escape at p; -1 when one is
// not a hex digit.
int hexQuad(const char *p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// QString::toInt: the C locale, group separators refused.
int textToInt(QStringView text)
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    return locale.toInt(text);
}

// The text of a span as UTF-16, on the stack when it is short.
class Utf16Text
{
public:
    static constexpr int stackLength = 128;

    explicit Utf16Text(int maxLength)
    {
        if (maxLength > stackLength) {
            heap.resize(size_t(maxLength));
            data = heap.data();
        }
    }

    char16_t *data = stack;
    int length = 0;

private:
    char16_t stack[stackLength];
    std::vector<char16_t> heap;
};

constexpr const char *kUnterminatedString = "unterminated string";

// Moves p past the escape it points at; null, or the reason the string is
// refused.
const char *skipEscape(const char *&p, const char *end)
{
    if (end - p < 2)
        return kUnterminatedString;
    const char e = p[1];
    if (e != 'u') {
        if (!std::strchr("\"\\/bfnrt", e) || e == '\0')
            return "unknown escape";
        p += 2;
        return nullptr;
    }
    if (end - p < 6)
        return kUnterminatedString;
    const int unit = hexQuad(p + 2);
    if (unit < 0)
        return "bad \\u escape";
    p += 6;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return "unpaired surrogate escape";
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
            return "unpaired surrogate escape";
        const int low = hexQuad(p + 2);
        if (low < 0xDC00 || low > 0xDFFF)
            return "unpaired surrogate escape";
        p += 6;
    }
    return nullptr;
}

// Moves p past the multi-byte UTF-8 character whose lead byte it points at;
// null, or the reason the string is refused (overlong forms and surrogates
// included).
const char *skipUtf8Sequence(const char *&p, const char *end)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    int extra = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        if (c == 0xE0)
            low = 0xA0;
        else if (c == 0xED)
            high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        if (c == 0xF0)
            low = 0x90;
        else if (c == 0xF4)
            high = 0x8F;
    } else {
        return "invalid UTF-8";
    }
    if (end - p <= extra)
        return kUnterminatedString;
    const unsigned char first = static_cast<unsigned char>(p[1]);
    if (first < low || first > high)
        return "invalid UTF-8";
    for (int i = 2; i <= extra; ++i) {
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80)
            return "invalid UTF-8";
    }
    p += 1 + extra;
    return nullptr;
}

} // namespace

QuotePushDecoder::QuotePushDecoder(bool outer)
    : m_outer(outer)
{
    m_instrumentID.reserve(64);
}

bool QuotePushDecoder::fail(const char *reason)
{
    if (!m_refusal)
        m_refusal = reason;
    return false;
}

void QuotePushDecoder::skipSpace()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
        ++m_p;
}

bool QuotePushDecoder::expect(char c)
{
    skipSpace();
    if (m_p >= m_end || *m_p != c)
        return fail("unexpected character");
    ++m_p;
    return true;
}

// Strict UTF-8 and the JSON escapes; a surrogate escape must be a pair.
bool QuotePushDecoder::parseString(Span &span)
{
    if (!expect('"'))
        return false;
    span.begin = m_p;
    span.escaped = false;
    span.present = true;
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '"') {
            span.length = int(m_p - span.begin);
            ++m_p;
            return true;
        }
        if (c < 0x20)
            return fail("control character in a string");
        if (c == '\\') {
            span.escaped = true;
            if (const char *refusal = skipEscape(m_p, m_end))
                return fail(refusal);
            continue;
        }
        if (c < 0x80) {
            ++m_p;
            continue;
        }
        if (const char *refusal = skipUtf8Sequence(m_p, m_end))
            return fail(refusal);
    }
    return fail(kUnterminatedString);
}

// RFC 8259 numbers, with the values the JSON library gives them.
bool QuotePushDecoder::parseNumber(double &value)
{
    skipSpace();
    const char *start = m_p;
    const char *p = m_p;
    bool negative = false;
    if (p < m_end && *p == '-') {
        negative = true;
        ++p;
    }
    const char *digits = p;
    if (p < m_end && *p == '0') {
        ++p;
    } else if (p < m_end && *p >= '1' && *p <= '9') {
        while (p < m_end && isDigit(*p))
            ++p;
    } else {
        return fail("malformed number");
    }
    const int intDigits = int(p - digits);
    bool whole = true;
    if (p < m_end && *p == '.') {
        whole = false;
        ++p;
        if (p >= m_end || !isDigit(*p))
            return fail("malformed number");
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        whole = false;
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (p >= m_end || !isDigit(*p))
            return fail("malformed number");
        while (p < m_end && isDigit(*p))
            ++p;
    }
    if (p >= m_end)
        return fail("number at the end of the frame");
    m_p = p;
    if (whole && intDigits <= 18) {
        qint64 n = 0;
        for (const char *d = digits; d < p; ++d)
            n = n * 10 + (*d - '0');
        value = double(negative ? -n : n);
        return true;
    }
    const auto parsed = std::from_chars(start, p, value);
    if (parsed.ec != std::errc() || parsed.ptr != p || !std::isfinite(value))
        return fail("number out of range");
    // The library keeps whole values as integers, which have no negative zero.
    if (value == 0.0)
        value = 0.0;
    return true;
}

bool QuotePushDecoder::skipValue(int depth)
{
    skipSpace();
    if (m_p >= m_end)
        return fail("value missing");
    switch (*m_p) {
    case '{':
        return parseObject(depth + 1, [&](const Span &) { return skipValue(depth + 1); });
    case '[': {
        if (depth + 1 > maxDepth)
            return fail("nested too deep");
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == ']') {
            ++m_p;
            return true;
        }
        for (;;) {
            if (!skipValue(depth + 1))
                return false;
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            return expect(']');
        }
    }
    case '"': {
        Span text;
        return parseString(text);
    }
    case 't':
    case 'f':
    case 'n': {
        for (const char *word : {"true", "false", "null"}) {
            const size_t length = std::strlen(word);
            if (size_t(m_end - m_p) >= length && std::memcmp(m_p, word, length) == 0) {
                m_p += length;
                return true;
            }
        }
        return fail("unknown literal");
    }
    default: {
        double ignored;
        return parseNumber(ignored);
    }
    }
}

// The members of an object at `depth` (the frame's own object is at 1): each
// key is checked, then `member` reads the value.
template <class Member>
bool QuotePushDecoder::parseObject(int depth, Member member)
{
    if (depth > maxDepth)
        return fail("nested too deep");
    if (!expect('{'))
        return false;
    const quint32 scope = ++m_scopes;
    skipSpace();
    if (m_p < m_end && *m_p == '}') {
        ++m_p;
        return true;
    }
    for (;;) {
        Span key;
        if (!parseKey(scope, key))
            return false;
        skipSpace();
        if (!member(key))
            return false;
        skipSpace();
        if (m_p < m_end && *m_p == ',') {
            ++m_p;
            continue;
        }
        return expect('}');
    }
}

// The key and its colon; refuses a key the object already has.
bool QuotePushDecoder::parseKey(quint32 scope, Span &key)
{
    if (!parseString(key) || !expect(':'))
        return false;
    if (++m_keyCount > maxKeys)
        return fail("too many keys");
    QByteArray decoded;
    if (key.escaped)
        decoded = utf8Of(key);
    const char *bytes = key.escaped ? decoded.constData() : key.begin;
    const int length = key.escaped ? decoded.size() : key.length;
    // Quote codes are small numbers without leading zeros: two such keys are
    // the same text exactly when they are the same number.
    if (length >= 1 && length <= 3 && isDigit(bytes[0]) && (bytes[0] != '0' || length == 1)) {
        int number = 0;
        int i = 0;
        for (; i < length && isDigit(bytes[i]); ++i)
            number = number * 10 + (bytes[i] - '0');
        if (i == length && number < smallKeys) {
            if (m_smallKeyScope[number] == scope)
                return fail("repeated key");
            m_smallKeyScope[number] = scope;
            return true;
        }
    }
    const quint32 hash = hashOf(bytes, length);
    constexpr quint32 mask = 2 * maxKeys - 1;
    for (quint32 n = (hash ^ (scope * 0x9E3779B1u)) & mask;; n = (n + 1) & mask) {
        KeyEntry &entry = m_keys[n];
        if (entry.stamp != m_stamp) {
            entry.stamp = m_stamp;
            entry.scope = scope;
            entry.key = key;
            return true;
        }
        if (entry.scope == scope && keyCompare(entry.key, key) == 0)
            return fail("repeated key");
    }
}

QuotePushDecoder::Result QuotePushDecoder::decode(const QByteArray &frame)
{
    m_p = frame.constData();
    m_end = m_p + frame.size();
    m_refusal = nullptr;
    m_sawQuoteCode = false;
    m_opCode = 0;
    m_compress = 0;
    m_dataKind = NoData;
    m_dataText = Span();
    m_payloadMembers = 0;
    m_id = m_exchange = m_date = m_time = Span();
    m_fieldCount = 0;
    m_keyCount = 0;
    // Object scopes and decode stamps are told apart by number; before
    // either wraps, every mark is cleared.
    if (++m_stamp == 0 || m_scopes > 0xF0000000u) {
        for (KeyEntry &entry : m_keys)
            entry.stamp = 0;
        for (quint32 &stamp : m_codeStamp)
            stamp = 0;
        for (quint32 &scope : m_smallKeyScope)
            scope = 0;
        m_stamp = 1;
        m_scopes = 0;
    }

    const bool parsed = parseTop();
    if (!parsed && !m_sawQuoteCode)
        return NotQuote;
    if (parsed && m_opCode != quoteOperationCode)
        return NotQuote;
    if (!parsed)
        return Refused;
    if (!finishPayload())
        return Refused;
    return Decoded;
}

bool QuotePushDecoder::parseTop()
{
    skipSpace();
    if (m_p >= m_end || *m_p != '{')
        return fail("not an object");
    const bool parsed = parseObject(1, [&](const Span &key) {
        if (keyIs(key, "opCode") || keyIs(key, "c")) {
            int number = 0;
            if (m_p < m_end && (*m_p == '-' || isDigit(*m_p))) {
                double value;
                if (!parseNumber(value))
                    return false;
                number = wholeInt(value);
            } else if (!skipValue(1)) {
                return false;
            }
            if (keyIs(key, "c")) {
                m_compress = qint8(number);
                return true;
            }
            m_opCode = number;
            if (m_opCode != quoteOperationCode)
                return fail("not a quote push");
            m_sawQuoteCode = true;
            return true;
        }
        if (!keyIs(key, "data"))
            return skipValue(1);
        if (m_p < m_end && *m_p == '{') {
            m_dataKind = ObjectData;
            return parsePayload(2, m_payloadMembers);
        }
        if (m_p < m_end && *m_p == '"') {
            m_dataKind = StringData;
            return parseString(m_dataText);
        }
        m_dataKind = OtherData;
        return skipValue(1);
    });
    if (!parsed)
        return false;
    skipSpace();
    if (m_p != m_end)
        return fail("text after the object");
    return true;
}

// The payload object: the id, exchange, date and time texts and the quote
// codes; every other member is checked and passed over.
bool QuotePushDecoder::parsePayload(int depth, int &members)
{
    members = 0;
    return parseObject(depth, [&](const Span &key) {
        ++members;
        Span *text = nullptr;
        if (keyIs(key, "instrumentID"))
            text = &m_id;
        else if (keyIs(key, "exchangeID"))
            text = &m_exchange;
        else if (keyIs(key, "date"))
            text = &m_date;
        else if (keyIs(key, "time"))
            text = &m_time;
        if (text && m_p < m_end && *m_p == '"')
            return parseString(*text);
        if (keyIs(key, "quote") && m_p < m_end && *m_p == '{')
            return parseQuote(depth + 1);
        // A text member of another type reads as empty text.
        if (text)
            *text = Span();
        return skipValue(depth);
    });
}

bool QuotePushDecoder::parseQuote(int depth)
{
    return parseObject(depth, [&](const Span &key) {
        double raw = 0.0;
        if (m_p < m_end && (*m_p == '-' || isDigit(*m_p))) {
            if (!parseNumber(raw))
                return false;
        } else if (!skipValue(depth)) {
            return false;
        }
        return addField(key, raw);
    });
}

// Keys that read as the same code (5, 05, " 5") all set one field; as in the
// message class, which applies them in key order, the greatest key wins.
bool QuotePushDecoder::addField(const Span &key, double raw)
{
    const int code = keyCode(key);
    const QuoteFieldItem item = QuoteFieldItem::fromPair(code, raw);
    // Codes at 128 and above set no field.
    if (item.code < 0 || item.code >= 128)
        return true;
    if (m_fieldCount >= maxQuoteFields)
        return fail("too many quote codes");
    Field &field = m_fields[m_fieldCount];
    field.key = key;
    field.value = item.value;
    field.code = item.code;
    field.superseded = false;
    if (m_codeStamp[item.code] == m_stamp) {
        Field &earlier = m_fields[m_fieldOfCode[item.code]];
        if (keyCompare(key, earlier.key) < 0) {
            field.superseded = true;
        } else {
            earlier.superseded = true;
            m_fieldOfCode[item.code] = m_fieldCount;
        }
    } else {
        m_codeStamp[item.code] = m_stamp;
        m_fieldOfCode[item.code] = m_fieldCount;
    }
    ++m_fieldCount;
    return true;
}

bool QuotePushDecoder::finishPayload()
{
    if (m_compress > 0) {
        if (m_dataKind != StringData)
            return fail("compressed payload is not a string");
        if (!decodeCompressed())
            return false;
    } else if (m_dataKind != ObjectData || m_payloadMembers == 0) {
        return fail("no payload object");
    }

    Utf16Text id(m_id.length + 1 + m_exchange.length);
    id.length = utf16Of(m_id, id.data);
    if (m_outer) {
        id.data[id.length++] = u'.';
        id.length += utf16Of(m_exchange, id.data + id.length);
    }
    m_instrumentID.resize(id.length);
    std::memcpy(static_cast<void *>(m_instrumentID.data()), id.data, size_t(id.length) * sizeof(char16_t));

    // "hh:mm:ss", read position-wise like the message class.
    m_hour = m_minute = m_second = 0;
    if (!m_time.escaped && m_time.length == 8 && isDigit(m_time.begin[0]) && isDigit(m_time.begin[1])
        && isDigit(m_time.begin[3]) && isDigit(m_time.begin[4]) && isDigit(m_time.begin[6])
        && isDigit(m_time.begin[7])) {
        const char *t = m_time.begin;
        m_hour = (t[0] - '0') * 10 + (t[1] - '0');
        m_minute = (t[3] - '0') * 10 + (t[4] - '0');
        m_second = (t[6] - '0') * 10 + (t[7] - '0');
    } else if (m_time.present) {
        Utf16Text time(m_time.length);
        time.length = utf16Of(m_time, time.data);
        const QStringView text(time.data, time.length);
        const auto part = [&](int from) {
            return from < text.size() ? textToInt(text.mid(from, qMin<qsizetype>(2, text.size() - from))) : 0;
        };
        m_hour = part(0);
        m_minute = part(3);
        m_second = part(6);
    }
    return true;
}

// The payload rule for a compressed push: "data" is base64 text of a gzip
// stream holding the payload object, which may be empty.
bool QuotePushDecoder::decodeCompressed()
{
    switch (HttpCommUtil::gzipUncompressBase64(utf8Of(m_dataText), MarketPushQuoteMessageBase::maxPushPayloadBytes,
                                               m_inflated)) {
    case HttpCommUtil::GzipDecoded:
        break;
    case HttpCommUtil::GzipTooLarge:
        return fail("compressed payload inflates beyond what a push may carry");
    case HttpCommUtil::GzipTruncated:
        return fail("compressed payload is cut short");
    case HttpCommUtil::GzipCheckFailed:
        return fail("compressed payload fails its CRC or length check");
    case HttpCommUtil::GzipCorrupt:
        return fail("compressed payload is corrupt or not gzip");
    case HttpCommUtil::GzipEmptyBeforeMore:
        return fail("compressed payload is empty with more data after it");
    case HttpCommUtil::GzipNotBase64:
        return fail("compressed payload is not base64 text");
    }
    if (m_inflated.isEmpty())
        return fail("compressed payload is empty");
    m_id = m_exchange = m_date = m_time = Span();
    m_fieldCount = 0;
    m_p = m_inflated.constData();
    m_end = m_p + m_inflated.size();
    // The payload is a JSON text of its own, read as the JSON library reads a
    // document: a UTF-8 byte-order mark before it is skipped.
    if (m_end - m_p > 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
        m_p += 3;
    skipSpace();
    if (m_p >= m_end || *m_p != '{')
        return fail("compressed payload is not an object");
    int members = 0;
    if (!parsePayload(1, members))
        return false;
    skipSpace();
    if (m_p != m_end)
        return fail("text after the compressed payload");
    return true;
}

void QuotePushDecoder::applyTo(InstrumentQuoteModel &quote, const QString &id) const
{
    if (quote.instrumentID != id)
        quote.instrumentID = id;
    quote.updateTime = m_hour * 10000 + m_minute * 100 + m_second;
    Utf16Text date(m_date.length);
    date.length = utf16Of(m_date, date.data);
    const QStringView dateText(date.data, date.length);
    if (QStringView(quote.date).compare(dateText) != 0)
        quote.date = dateText.toString();
    for (int n = 0; n < m_fieldCount; ++n) {
        const Field &field = m_fields[n];
        if (field.superseded)
            continue;
        QuoteFieldItem item;
        item.code = field.code;
        item.value = field.value;
        item.applyTo(quote);
    }
}

quint32 QuotePushDecoder::hashOf(const char *bytes, int length)
{
    quint32 hash = 2166136261u;
    for (int i = 0; i < length; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    return hash;
}

// A checked string span as UTF-16; `out` holds at least span.length units.
int QuotePushDecoder::utf16Of(const Span &span, char16_t *out)
{
    int n = 0;
    const char *p = span.begin;
    const char *end = p + span.length;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\\') {
            const char e = p[1];
            if (e == 'u') {
                out[n++] = char16_t(hexQuad(p + 2));
                p += 6;
                continue;
            }
            static const char from[] = "\"\\/bfnrt";
            static const char16_t to[] = {u'"', u'\\', u'/', u'\b', u'\f', u'\n', u'\r', u'\t'};
            out[n++] = to[std::strchr(from, e) - from];
            p += 2;
            continue;
        }
        if (c < 0x80) {
            out[n++] = c;
            ++p;
            continue;
        }
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        char32_t point = c & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i)
            point = (point << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
        p += 1 + extra;
        if (point >= 0x10000) {
            point -= 0x10000;
            out[n++] = char16_t(0xD800 + (point >> 10));
            out[n++] = char16_t(0xDC00 + (point & 0x3FF));
        } else {
            out[n++] = char16_t(point);
        }
    }
    return n;
}

QByteArray QuotePushDecoder::utf8Of(const Span &span)
{
    if (!span.escaped)
        return QByteArray(span.begin, span.length);
    Utf16Text text(span.length);
    text.length = utf16Of(span, text.data);
    return QStringView(text.data, text.length).toUtf8();
}

bool QuotePushDecoder::keyIs(const Span &key, const char *literal)
{
    const int length = int(std::strlen(literal));
    if (!key.escaped)
        return key.length == length && std::memcmp(key.begin, literal, size_t(length)) == 0;
    return utf8Of(key) == literal;
}

// The order of the JSON library's object keys: UTF-16 code units.
int QuotePushDecoder::keyCompare(const Span &a, const Span &b)
{
    if (!a.escaped && !b.escaped) {
        const int common = qMin(a.length, b.length);
        int i = 0;
        while (i < common && a.begin[i] == b.begin[i])
            ++i;
        if (i == common)
            return a.length == b.length ? 0 : a.length < b.length ? -1 : 1;
        const unsigned char x = static_cast<unsigned char>(a.begin[i]);
        const unsigned char y = static_cast<unsigned char>(b.begin[i]);
        // Bytes order as UTF-16 does while both sides are ASCII.
        if (x < 0x80 && y < 0x80)
            return x < y ? -1 : 1;
    }
    Utf16Text x(a.length);
    x.length = utf16Of(a, x.data);
    Utf16Text y(b.length);
    y.length = utf16Of(b, y.data);
    return QStringView(x.data, x.length).compare(QStringView(y.data, y.length));
}

// The key as QString::toInt reads it; plain digits without the library.
int QuotePushDecoder::keyCode(const Span &key)
{
    if (!key.escaped && key.length >= 1 && key.length <= 5) {
        int code = 0;
        int i = 0;
        for (; i < key.length && isDigit(key.begin[i]); ++i)
            code = code * 10 + (key.begin[i] - '0');
        if (i == key.length)
            return code;
    }
    Utf16Text text(key.length);
    text.length = utf16Of(key, text.data);
    return textToInt(QStringView(text.data, text.length));
}

// A whole number within 32 bits, otherwise 0.
int QuotePushDecoder::wholeInt(double value)
{
    if (value != std::floor(value) || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return 0;
    return int(value);
}
