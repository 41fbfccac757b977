#include "manager/market/QuotePushDecoder.h"

#include "manager/market/MarketFrameCodec.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/QuoteFieldItem.h"
#include "model/InstrumentQuoteModel.h"
#include "util/JsonTreeBuilder.h"

#include <QLatin1String>
#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <cstring>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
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

const JsonReader::Budget &frameBudget()
{
    static const JsonReader::Budget budget = MarketFrameCodec::frameBudget();
    return budget;
}

const JsonReader::Budget &pushPayloadBudget()
{
    static const JsonReader::Budget budget = MarketMessageBase::payloadBudgetOf(MarketMessageBase::maxPushPayloadBytes);
    return budget;
}

// Why a pass that did not read refuses its text; none when the sink stopped
// it, having said why itself.
const char *refusalOf(JsonReader::Result read, const char *malformed, const char *repeated, const char *beyond)
{
    switch (read) {
    case JsonReader::Malformed:
        return malformed;
    case JsonReader::RepeatedKey:
        return repeated;
    case JsonReader::TooManyItems:
        return beyond;
    case JsonReader::Read:
    case JsonReader::Stopped:
        break;
    }
    return nullptr;
}

} // namespace

QuotePushDecoder::QuotePushDecoder(bool outer)
    : m_outer(outer)
{
    m_instrumentID.reserve(64);
}

QuotePushDecoder::Result QuotePushDecoder::refuse(const char *reason)
{
    if (!m_refusal)
        m_refusal = reason;
    return Refused;
}

bool QuotePushDecoder::fail(const char *reason)
{
    refuse(reason);
    return false;
}

void QuotePushDecoder::startPass(int payloadDepth)
{
    m_depth = 0;
    m_payloadDepth = 0;
    m_quoteDepth = 0;
    m_readingPayloadText = payloadDepth == 1;
}

QuotePushDecoder::Result QuotePushDecoder::decode(const QByteArray &frame)
{
    m_refusal = nullptr;
    m_sawQuoteCode = false;
    m_notQuote = false;
    m_compress = 0;
    m_dataKind = NoData;
    m_payloadMembers = 0;
    m_id.clear();
    m_exchange.clear();
    m_date.clear();
    m_time.clear();
    // Decode stamps tell this decode's fields apart; before they wrap, every
    // mark is cleared.
    if (++m_stamp == 0) {
        std::fill(std::begin(m_fieldStamp), std::end(m_fieldStamp), 0u);
        m_stamp = 1;
    }
    startPass(2);
    const JsonReader::Result read = JsonReader::ofThisThread().read(frame, frameBudget(), *this);
    if (m_notQuote || !m_sawQuoteCode)
        return NotQuote;
    if (read != JsonReader::Read)
        return refuse(refusalOf(read, "malformed JSON", "repeated key", "beyond what a frame may hold"));
    return finishPayload();
}

bool QuotePushDecoder::value(Value kind, std::string_view text, double number)
{
    if (m_depth == 0) {
        // A root that is no object.
        if (m_readingPayloadText)
            return fail("compressed payload is not an object");
        m_notQuote = true;
        return false;
    }
    if (m_quoteDepth > 0 && m_depth == m_quoteDepth) {
        double raw = kind == NumberValue ? number : 0.0;
        // Qt's types keep a whole number as an integer, which has no negative
        // zero.
        if (raw == 0.0)
            raw = 0.0;
        return addField(memberKey(), raw);
    }
    if (m_payloadDepth > 0 && m_depth == m_payloadDepth) {
        ++m_payloadMembers;
        payloadMember(kind, text);
        return true;
    }
    if (m_depth == 1 && !m_readingPayloadText)
        return frameMember(kind, text, number);
    return true;
}

bool QuotePushDecoder::open(bool object)
{
    int payloadOpens = 0;
    int quoteOpens = 0;
    if (m_depth == 0) {
        if (!object)
            return value(ContainerValue, {});
        if (m_readingPayloadText)
            payloadOpens = 1;
    } else if (m_quoteDepth > 0 && m_depth == m_quoteDepth) {
        if (!addField(memberKey(), 0.0))
            return false;
    } else if (m_payloadDepth > 0 && m_depth == m_payloadDepth) {
        ++m_payloadMembers;
        if (object && memberKey() == "quote")
            quoteOpens = 1;
        else
            payloadMember(ContainerValue, {});
    } else if (m_depth == 1 && !m_readingPayloadText) {
        if (object && memberKey() == "data") {
            m_dataKind = ObjectData;
            payloadOpens = 1;
        } else if (!frameMember(ContainerValue, {}, 0.0)) {
            return false;
        }
    }
    ++m_depth;
    if (payloadOpens)
        m_payloadDepth = m_depth;
    if (quoteOpens)
        m_quoteDepth = m_depth;
    return true;
}

bool QuotePushDecoder::close()
{
    if (m_depth == m_quoteDepth)
        m_quoteDepth = 0;
    if (m_depth == m_payloadDepth)
        m_payloadDepth = 0;
    --m_depth;
    return true;
}

// A member of the frame's own object: the operation code, the compression
// flag and "data" (whose object, when it is one, is the payload).
bool QuotePushDecoder::frameMember(Value kind, std::string_view text, double value)
{
    const int number = kind == NumberValue ? MarketMessageBase::wholeInt(value) : 0;
    if (memberKey() == "opCode") {
        // A second one repeats the key, which the pass refuses.
        if (m_sawQuoteCode)
            return true;
        if (number != quoteOperationCode) {
            m_notQuote = true;
            return false;
        }
        m_sawQuoteCode = true;
    } else if (memberKey() == "c") {
        m_compress = qint8(number);
    } else if (memberKey() == "data") {
        m_dataKind = kind == TextValue ? StringData : OtherData;
        if (kind == TextValue) {
            m_dataText.resize(int(text.size()));
            std::memcpy(m_dataText.data(), text.data(), text.size());
        }
    }
    return true;
}

// A member of the payload: the id, exchange, date and time texts; a text
// member of another type reads as empty text.
void QuotePushDecoder::payloadMember(Value kind, std::string_view text)
{
    std::string *member = nullptr;
    if (memberKey() == "instrumentID")
        member = &m_id;
    else if (memberKey() == "exchangeID")
        member = &m_exchange;
    else if (memberKey() == "date")
        member = &m_date;
    else if (memberKey() == "time")
        member = &m_time;
    if (!member)
        return;
    if (kind == TextValue)
        member->assign(text);
    else
        member->clear();
}

// Keys that read as the same code (5, 05, " 5") all set one field; as in the
// message class, which applies them in key order, the greatest key wins.
bool QuotePushDecoder::addField(std::string_view key, double raw)
{
    const int code = keyCode(key);
    QuoteFieldItem item;
    if (!QuoteFieldItem::fromPair(code, raw, item)) {
        m_priceRefusal = QuoteFieldItem::refusalText(code, raw).toStdString();
        return fail(m_priceRefusal.c_str());
    }
    if (item.code < 0 || item.code >= quoteCodes)
        return true;
    if (m_fieldStamp[item.code] == m_stamp && JsonTreeBuilder::keyBefore(key, m_fieldKey[item.code]))
        return true;
    m_fieldStamp[item.code] = m_stamp;
    m_fieldKey[item.code] = key;
    m_fieldValue[item.code] = item.value;
    return true;
}

QuotePushDecoder::Result QuotePushDecoder::finishPayload()
{
    if (m_compress > 0) {
        if (m_dataKind != StringData)
            return refuse("compressed payload is not a string");
        if (!decodeCompressed())
            return Refused;
    } else if (m_dataKind != ObjectData || m_payloadMembers == 0) {
        return refuse("no payload object");
    }

    if (JsonReader::isAscii(m_id) && JsonReader::isAscii(m_exchange)) {
        // Written over the decoder's own text, which keeps its room.
        const std::size_t length = m_id.size() + (m_outer ? 1 + m_exchange.size() : 0);
        m_instrumentID.resize(int(length));
        QChar *out = m_instrumentID.data();
        for (const char c : m_id)
            *out++ = QLatin1Char(c);
        if (m_outer) {
            *out++ = QLatin1Char('.');
            for (const char c : m_exchange)
                *out++ = QLatin1Char(c);
        }
    } else {
        m_instrumentID = JsonReader::textOf(m_id);
        if (m_outer)
            m_instrumentID += QLatin1Char('.') + JsonReader::textOf(m_exchange);
    }
    readTime();
    return Decoded;
}

// "hh:mm:ss", read position-wise like the message class.
void QuotePushDecoder::readTime()
{
    const std::string &t = m_time;
    if (t.size() == 8 && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[3]) && isDigit(t[4]) && isDigit(t[6])
        && isDigit(t[7])) {
        m_hour = (t[0] - '0') * 10 + (t[1] - '0');
        m_minute = (t[3] - '0') * 10 + (t[4] - '0');
        m_second = (t[6] - '0') * 10 + (t[7] - '0');
        return;
    }
    const QString text = JsonReader::textOf(t);
    const auto part = [&](int from) {
        return from < text.size() ? textToInt(QStringView(text).mid(from, qMin(2, text.size() - from))) : 0;
    };
    m_hour = part(0);
    m_minute = part(3);
    m_second = part(6);
}

// The payload rule for a compressed push: "data" is base64 text of a gzip
// stream holding the payload object, which may be empty.
bool QuotePushDecoder::decodeCompressed()
{
    const HttpCommUtil::GzipResult inflated
        = HttpCommUtil::gzipUncompressBase64(m_dataText, MarketMessageBase::maxPushPayloadBytes, m_inflated);
    // A real push's text is a few kilobytes; the room of a frame's 16 MiB
    // is not kept.
    if (m_dataText.capacity() > keptDataTextBytes)
        m_dataText = QByteArray();
    switch (inflated) {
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
    // The payload is a JSON text of its own, held to a push payload's budget.
    startPass(1);
    const JsonReader::Result read = JsonReader::ofThisThread().read(m_inflated, pushPayloadBudget(), *this);
    return read == JsonReader::Read
           || fail(refusalOf(read, "compressed payload is not JSON", "compressed payload repeats a key",
                             "compressed payload beyond what a push may hold"));
}

void QuotePushDecoder::applyTo(InstrumentQuoteModel &quote, const QString &id) const
{
    if (quote.instrumentID != id)
        quote.instrumentID = id;
    quote.updateTime = m_hour * 10000 + m_minute * 100 + m_second;
    const bool sameDate = JsonReader::isAscii(m_date) ? quote.date == QLatin1String(m_date.data(), int(m_date.size()))
                                          : quote.date == JsonReader::textOf(m_date);
    if (!sameDate)
        quote.date = JsonReader::textOf(m_date);
    for (int code = 0; code < quoteCodes; ++code) {
        if (m_fieldStamp[code] != m_stamp)
            continue;
        QuoteFieldItem item;
        item.code = qint16(code);
        item.value = m_fieldValue[code];
        item.applyTo(quote);
    }
}

// The key as QString::toInt reads it; plain digits without the library.
int QuotePushDecoder::keyCode(std::string_view key)
{
    if (key.size() >= 1 && key.size() <= 5 && std::all_of(key.begin(), key.end(), isDigit)) {
        int code = 0;
        for (const char c : key)
            code = code * 10 + (c - '0');
        return code;
    }
    return textToInt(JsonReader::textOf(key));
}
