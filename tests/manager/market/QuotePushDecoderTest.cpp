#include "manager/market/QuotePushDecoder.h"

#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "model/InstrumentQuoteModel.h"
#include "message/market/HttpCommUtil.h"

#include "support/GzipSamples.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// What became of a frame: left to the message classes, dropped, or merged
// into a quote (id and every field of the result).
struct Outcome
{
    enum Kind { Other, Dropped, Merged };
    Kind kind = Other;
    QString text;

    bool operator==(const Outcome &o) const { return kind == o.kind && text == o.text; }
};

std::ostream &operator<<(std::ostream &out, const Outcome &outcome)
{
    static const char *names[] = {"other", "dropped", "merged"};
    return out << names[outcome.kind] << " " << outcome.text.toStdString();
}

QString hex(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, " %a", value);
    return QString::fromLatin1(text);
}

// Every field, floating-point ones in hexadecimal so that a difference in
// the last bit shows.
QString describe(const InstrumentQuoteModel &q)
{
    QString text = QStringLiteral("id=%1 time=%2 date=%3 clear=%4").arg(q.instrumentID).arg(q.updateTime).arg(q.date).arg(q.clearFlag);
    const float prices[] = {q.openPrice, q.highestPrice, q.lowestPrice, q.code6Price, q.lastPrice, q.preClosePrice,
                            q.preSettlementPrice, q.settlementPrice, q.upperLimitPrice, q.lowerLimitPrice,
                            q.bidPrice1, q.askPrice1, q.bidPrice2, q.askPrice2, q.bidPrice3, q.askPrice3,
                            q.bidPrice4, q.askPrice4, q.bidPrice5, q.askPrice5};
    for (float price : prices)
        text += hex(price);
    const qint32 counts[] = {q.volume, q.openInterest, q.buyVolume, q.sellVolume, q.preOpenInterest,
                             q.bidVolume1, q.askVolume1, q.bidVolume2, q.askVolume2, q.bidVolume3, q.askVolume3,
                             q.bidVolume4, q.askVolume4, q.bidVolume5, q.askVolume5};
    for (qint32 count : counts)
        text += QStringLiteral(" %1").arg(count);
    return text + hex(q.turnover);
}

// A stored quote with something in every field, so that a field set by
// mistake shows.
InstrumentQuoteModel storedQuote()
{
    InstrumentQuoteModel quote;
    quote.instrumentID = QStringLiteral("before");
    quote.date = QStringLiteral("20000101");
    quote.updateTime = 1;
    quote.lastPrice = 1.0f;
    quote.volume = 2;
    quote.turnover = 3.0;
    quote.askVolume5 = 4;
    return quote;
}

// The JSON library and the message classes, as the connection handled every
// frame before.
Outcome throughMessages(const QByteArray &frame, bool outer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(frame, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return {Outcome::Dropped, {}};
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("opCode")).toInt() != 50)
        return {Outcome::Other, {}};
    std::unique_ptr<MarketPushQuoteMessageBase> push;
    if (outer)
        push = std::make_unique<MarketPushOuterInstrumentQuoteMessage>(0);
    else
        push = std::make_unique<MarketPushInstrumentQuoteMessage>(0);
    if (!push->fromJson(object))
        return {Outcome::Dropped, {}};
    InstrumentQuoteModel quote = storedQuote();
    quote.instrumentID = push->instrumentID;
    quote.updateTime = push->hour * 10000 + push->minute * 100 + push->second;
    quote.date = push->date;
    for (const QuoteFieldItem &item : push->quote)
        item.applyTo(quote);
    return {Outcome::Merged, describe(quote)};
}

Outcome inOnePass(QuotePushDecoder &decoder, const QByteArray &frame)
{
    switch (decoder.decode(frame)) {
    case QuotePushDecoder::NotQuote:
        return {Outcome::Other, {}};
    case QuotePushDecoder::Refused:
        return {Outcome::Dropped, {}};
    case QuotePushDecoder::Decoded:
        break;
    }
    InstrumentQuoteModel quote = storedQuote();
    decoder.applyTo(quote, decoder.instrumentID());
    return {Outcome::Merged, describe(quote)};
}

QByteArray frameWith(const QByteArray &data, const QByteArray &head = "\"opCode\":50,\"versionRet\":1,\"result\":0,\"message\":\"\",\"c\":0")
{
    return "{" + head + ",\"data\":" + data + "}";
}

QByteArray payload(const QByteArray &quote, const QByteArray &id = "\"instrumentID\":\"rb2510\"",
                   const QByteArray &time = "\"time\":\"21:05:09\"")
{
    return "{" + id + ",\"quoteType\":\"1\",\"type\":\"0\",\"date\":\"20250102\"," + time + ",\"quote\":{" + quote + "}}";
}

QByteArray packed(const QByteArray &json)
{
    return "\"" + HttpCommUtil::gzipCompress(json).toBase64() + "\"";
}

const QByteArray fullQuote = "\"1\":3561.5,\"2\":3570,\"3\":3550.25,\"4\":3555,\"5\":3561.5,\"6\":3562,\"11\":1523400,"
                             "\"12\":54231987654.5,\"13\":1203456,\"14\":1198765,\"15\":3558,\"16\":3560,\"41\":761200,"
                             "\"42\":762200,\"51\":3561,\"52\":120,\"53\":3562,\"54\":85,\"55\":3560,\"56\":121,\"57\":3563,"
                             "\"58\":86,\"59\":3559,\"60\":122,\"61\":3564,\"62\":87,\"63\":3558,\"64\":123,\"65\":3565,"
                             "\"66\":88,\"67\":3557,\"68\":124,\"69\":3566,\"70\":89,\"91\":3900,\"92\":3200,\"7\":1,\"99\":5";

struct Case
{
    const char *name;
    QByteArray frame;
    bool outer = false;
    // The one-pass decoder refuses what the JSON library lets through.
    bool stricter = false;
};

} // namespace

// Both readings of one corpus, malformed frames included: the same frames
// merge, with the same result in every field, and the same frames are
// refused; only the listed stricter cases differ, and the one-pass decoder
// then refuses.
TEST(QuotePushDecoderTest, ReadsWhatTheMessageClassesRead)
{
    const QByteArray outerId = "\"instrumentID\":\"CL2501\",\"exchangeID\":\"NYMEX\"";
    const Case cases[] = {
        {"full domestic quote", frameWith(payload(fullQuote))},
        {"full overseas quote", frameWith(payload(fullQuote, outerId)), true},
        {"overseas without exchange", frameWith(payload("\"5\":1", "\"instrumentID\":\"CL2501\"")), true},
        {"overseas id not a string", frameWith(payload("\"5\":1", "\"instrumentID\":5,\"exchangeID\":\"NYMEX\"")), true},
        {"code 5 only", frameWith(payload("\"5\":3561.5"))},
        {"absent marker stored as sent", frameWith(payload("\"1\":1e8,\"11\":100000000"))},
        {"value as a string reads 0", frameWith(payload("\"5\":\"3561\""))},
        {"value true, null, object, array read 0", frameWith(payload("\"1\":true,\"2\":null,\"3\":{\"a\":1},\"4\":[1,2]"))},
        {"key that is not a number", frameWith(payload("\"abc\":5,\"5\":1"))},
        {"keys of one code: the greatest wins", frameWith(payload("\"5\":1,\"05\":2,\"005\":3"))},
        {"keys of one code, other order", frameWith(payload("\"005\":3,\"5\":1,\"05\":2"))},
        {"key with spaces and sign", frameWith(payload("\" 5\":1,\"+11\":7,\"-1\":4,\"5 \":9"))},
        {"key wrapping past 16 bits", frameWith(payload("\"65541\":12.7,\"65547\":8.25"))},
        {"key beyond 32 bits", frameWith(payload("\"4294967301\":1,\"99999999999\":2"))},
        {"escaped key", frameWith(payload("\"\\u0035\":42.5"))},
        {"key with an ideographic space", frameWith(payload("\"5\":1,\"\\u30005\":2"))},
        {"truncation and rounding", frameWith(payload("\"11\":120.9,\"13\":-7.9,\"5\":0.1,\"12\":0.1,\"52\":1e300,\"54\":-2147483649"))},
        {"numbers of every form", frameWith(payload("\"1\":-0,\"2\":-0.0,\"3\":1.5e3,\"4\":1E+2,\"5\":2.5e-3,\"6\":12345678901234567890,\"11\":9007199254740993"))},
        {"escaped instrument id", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\\u00325\\/10\""))},
        {"non-ASCII instrument id", frameWith(payload("\"5\":1", "\"instrumentID\":\"螺纹\\ud83d\\ude00\""))},
        {"time with one-digit hour", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb2510\"", "\"time\":\"9:30:05\""))},
        {"time with spaces and signs", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb2510\"", "\"time\":\" 9:+3:-5\""))},
        {"time too short", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb2510\"", "\"time\":\"21:0\""))},
        {"time missing", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb2510\"", "\"x\":1"))},
        {"time not a string", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb2510\"", "\"time\":210509"))},
        {"no quote object", frameWith("{\"instrumentID\":\"rb2510\",\"date\":\"20250102\",\"time\":\"21:05:09\"}")},
        {"quote not an object", frameWith("{\"instrumentID\":\"rb2510\",\"quote\":[1,2]}")},
        {"unknown members of every type", frameWith("{\"x\":{\"a\":[1,{\"b\":null}],\"c\":true},\"instrumentID\":\"rb2510\",\"quote\":{\"5\":1},\"y\":false}")},
        {"members in another order", "{\"data\":" + payload("\"5\":1") + ",\"c\":0,\"opCode\":50}"},
        {"whitespace everywhere", " {\n\t\"opCode\" : 50 ,\r\n \"data\" : { \"instrumentID\" : \"rb2510\" , \"quote\" : { \"5\" : 1 } } }\n "},
        {"opCode as 50.0", frameWith(payload("\"5\":1"), "\"opCode\":50.0")},
        {"opCode as 5e1", frameWith(payload("\"5\":1"), "\"opCode\":5e1")},
        {"opCode as text", frameWith(payload("\"5\":1"), "\"opCode\":\"50\"")},
        {"opCode of a K-line push", frameWith(payload("\"5\":1"), "\"opCode\":51")},
        {"no opCode", frameWith(payload("\"5\":1"), "\"c\":0")},
        {"top level an array", "[{\"opCode\":50}]"},
        {"empty data object", frameWith("{}")},
        {"data missing", "{\"opCode\":50,\"c\":0}"},
        {"data an array", frameWith("[1]")},
        {"data null", frameWith("null")},
        {"data text without c", frameWith("\"abc\"")},
        {"compressed", frameWith(packed(payload(fullQuote)), "\"opCode\":50,\"c\":1")},
        {"compressed overseas", frameWith(packed(payload("\"5\":1", outerId)), "\"opCode\":50,\"c\":1"), true},
        {"compressed with escaped slashes",
         frameWith(packed(payload(fullQuote)).replace("/", "\\/"), "\"opCode\":50,\"c\":1")},
        {"compressed empty object", frameWith(packed("{}"), "\"opCode\":50,\"c\":1")},
        {"compressed with a byte order mark", frameWith(packed("\xef\xbb\xbf" + payload(fullQuote)), "\"opCode\":50,\"c\":1")},
        {"compressed with a byte order mark and space",
         frameWith(packed("\xef\xbb\xbf \n" + payload("\"5\":1")), "\"opCode\":50,\"c\":1")},
        {"compressed with a byte order mark inside", frameWith(packed(" \xef\xbb\xbf" + payload("\"5\":1")), "\"opCode\":50,\"c\":1")},
        {"compressed beyond what a push carries",
         frameWith(packed(payload("\"5\":1,\"x\":\"" + QByteArray(int(MarketMessageBase::maxPushPayloadBytes), 'a') + "\"")),
                   "\"opCode\":50,\"c\":1")},
        {"compressed array", frameWith(packed("[1]"), "\"opCode\":50,\"c\":1")},
        {"compressed not JSON", frameWith(packed("{\"a\":"), "\"opCode\":50,\"c\":1")},
        {"compressed but not gzip", frameWith("\"" + payload("\"5\":1").toBase64() + "\"", "\"opCode\":50,\"c\":1")},
        {"compressed text that is no base64", frameWith("\"!!!!\"", "\"opCode\":50,\"c\":1")},
        {"compressed empty member before more",
         frameWith("\"" + (GzipSamples::zerosMember(0) + HttpCommUtil::gzipCompress(payload("\"5\":1"))).toBase64() + "\"",
                   "\"opCode\":50,\"c\":1")},
        {"compressed flag with an object", frameWith(payload("\"5\":1"), "\"opCode\":50,\"c\":1")},
        {"c 256 narrows to plain", frameWith(payload("\"5\":1"), "\"opCode\":50,\"c\":256")},
        {"c 257 narrows to compressed", frameWith(packed(payload("\"5\":1")), "\"opCode\":50,\"c\":257")},
        {"c as text is plain", frameWith(payload("\"5\":1"), "\"opCode\":50,\"c\":\"1\"")},
        {"c fractional is plain", frameWith(payload("\"5\":1"), "\"opCode\":50,\"c\":1.5")},
        {"truncated frame", frameWith(payload("\"5\":1")).left(40)},
        {"truncated inside a number", frameWith(payload("\"5\":1")).chopped(5) + "1"},
        {"text after the object", frameWith(payload("\"5\":1")) + "x"},
        {"NUL after the object", frameWith(payload("\"5\":1")) + QByteArray(1, '\0')},
        {"number out of range", frameWith(payload("\"5\":1e400"))},
        {"number too small", frameWith(payload("\"5\":1e-400"))},
        {"leading zero", frameWith(payload("\"5\":01"))},
        {"invalid UTF-8 in a string", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\xc0\xaf\""))},
        {"encoded surrogate", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\xed\xa0\x80\""))},
        {"unterminated string", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb2510"))},
        {"trailing comma", frameWith(payload("\"5\":1,"))},
        {"bad literal", frameWith(payload("\"5\":tru"))},
        {"number ending in a point", frameWith(payload("\"5\":1.")), false, true},
        {"number starting with a point", frameWith(payload("\"5\":-.5")), false, true},
        {"number without fraction digits", frameWith(payload("\"5\":1.e5")), false, true},
        {"unknown escape", frameWith(payload("\"5\":1", "\"instrumentID\":\"r\\xb\"")), false, true},
        {"raw tab in a string", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\t2510\"")), false, true},
        {"unpaired surrogate escape", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\\ud800\"")), false, true},
        {"repeated quote code", frameWith(payload("\"5\":1,\"5\":2")), false, true},
        {"repeated payload key", frameWith(payload("\"5\":1", "\"instrumentID\":\"a\",\"instrumentID\":\"rb2510\"")), false, true},
        {"repeated top-level key", frameWith(payload("\"5\":1"), "\"opCode\":50,\"c\":0,\"c\":0"), false, true},
        {"repeated key in an escaped spelling", frameWith(payload("\"5\":1,\"\\u0035\":2")), false, true},
        {"repeated key in a skipped object", frameWith("{\"x\":{\"a\":1,\"a\":2},\"instrumentID\":\"rb2510\"}"), false, true},
        {"byte order mark", "\xef\xbb\xbf" + frameWith(payload("\"5\":1")), false, true},
        {"nested too deep", frameWith("{\"x\":" + QByteArray(40, '[') + QByteArray(40, ']') + ",\"instrumentID\":\"rb2510\"}"), false, true},
    };

    QuotePushDecoder inner(false);
    QuotePushDecoder outer(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome expected = throughMessages(c.frame, c.outer);
        const Outcome actual = inOnePass(c.outer ? outer : inner, c.frame);
        if (c.stricter) {
            EXPECT_NE(expected.kind, Outcome::Dropped) << "not stricter: the message classes refuse it too";
            EXPECT_NE(actual.kind, Outcome::Merged);
        } else {
            EXPECT_EQ(actual, expected);
        }
    }
}

TEST(QuotePushDecoderTest, RefusesPastItsCaps)
{
    QByteArray many;
    for (int code = 0; code <= QuotePushDecoder::maxQuoteFields; ++code)
        many += QStringLiteral("\"%1\":1,").arg(code % 100, 3 + code / 100, 10, QLatin1Char('0')).toLatin1();
    many.chop(1);
    QByteArray keys;
    for (int n = 0; n <= QuotePushDecoder::maxKeys; ++n)
        keys += QStringLiteral("\"k%1\":1,").arg(n).toLatin1();
    keys.chop(1);
    const struct
    {
        const char *name;
        QByteArray frame;
    } cases[] = {
        {"quote codes", frameWith(payload(many))},
        {"keys", frameWith("{" + keys + "}")},
    };
    QuotePushDecoder decoder(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoder.decode(c.frame), QuotePushDecoder::Refused);
    }
    // A decoder that refused reads the next frame as usual.
    EXPECT_EQ(decoder.decode(frameWith(payload("\"5\":1"))), QuotePushDecoder::Decoded);
    EXPECT_EQ(decoder.instrumentID(), "rb2510");
}

TEST(QuotePushDecoderTest, CompressedPayloadRefusalsNameTheirReason)
{
    const QByteArray packedQuote = HttpCommUtil::gzipCompress(payload("\"5\":1"));
    const QByteArray oversized = HttpCommUtil::gzipCompress(
        payload("\"5\":1,\"x\":\"" + QByteArray(int(MarketMessageBase::maxPushPayloadBytes), 'a') + "\""));
    const struct
    {
        const char *name;
        QByteArray stream;
        const char *reason;
    } cases[] = {
        {"beyond what a push carries", oversized, "compressed payload inflates beyond what a push may carry"},
        {"cut short", GzipSamples::cut(packedQuote, 3), "compressed payload is cut short"},
        {"a wrong CRC", GzipSamples::withBadCrc(packedQuote), "compressed payload fails its CRC or length check"},
        {"not gzip", payload("\"5\":1"), "compressed payload is corrupt or not gzip"},
        {"zero bytes", GzipSamples::zerosMember(0), "compressed payload is empty"},
        {"an empty member before more", GzipSamples::zerosMember(0) + packedQuote,
         "compressed payload is empty with more data after it"},
    };
    QuotePushDecoder decoder(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoder.decode(frameWith("\"" + c.stream.toBase64() + "\"", "\"opCode\":50,\"c\":1")),
                  QuotePushDecoder::Refused);
        EXPECT_STREQ(decoder.refusal(), c.reason);
    }
    EXPECT_EQ(decoder.decode(frameWith("\"服务器错误\"", "\"opCode\":50,\"c\":1")), QuotePushDecoder::Refused);
    EXPECT_STREQ(decoder.refusal(), "compressed payload is not base64 text");
}

// Damaged copies of real frames: whatever the one-pass decoder merges, the
// message classes merge the same way, and nothing they refuse is merged.
TEST(QuotePushDecoderTest, DamagedFramesNeverMergeDifferently)
{
    const QByteArray seeds[] = {
        frameWith(payload(fullQuote)),
        frameWith(payload("\"5\":1,\"05\":-2.5e1,\"x\":[true,null,{\"a\":\"\\u00e9\"}]", "\"instrumentID\":\"rb\\/2510\"")),
    };
    QuotePushDecoder decoder(false);
    quint32 random = 12345;
    const auto next = [&] { return random = random * 1664525u + 1013904223u; };
    int merged = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray frame = seeds[round % 2];
        for (int edits = 1 + next() % 3; edits > 0; --edits) {
            const int at = int(next() % quint32(frame.size()));
            static const char alphabet[] = "{}[]\",:0123456789.-+eE \\u\x80\xc3\xa9tfn5";
            const char c = alphabet[next() % (sizeof alphabet - 1)];
            switch (next() % 3) {
            case 0: frame[at] = c; break;
            case 1: frame.insert(at, c); break;
            default: frame.remove(at, 1); break;
            }
        }
        const Outcome expected = throughMessages(frame, false);
        const Outcome actual = inOnePass(decoder, frame);
        if (actual.kind == Outcome::Merged) {
            ++merged;
            EXPECT_EQ(actual, expected) << frame.toStdString();
        }
        if (expected.kind == Outcome::Dropped) {
            EXPECT_NE(actual.kind, Outcome::Merged) << frame.toStdString();
        }
    }
    EXPECT_GT(merged, 100) << "the damage should leave many frames readable";
}
