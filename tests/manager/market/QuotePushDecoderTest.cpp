/*
 * Checks QuotePushDecoder, which reads a quote push in one pass, against the message classes that
 * read the same frame in steps. Frames are put together as raw text from the inside out: payload()
 * wraps the quote members, packed() optionally compresses the result, and frameWith() adds the
 * outer object, so broken JSON can be built as easily as valid JSON. A fixed corpus and a run of
 * randomly damaged frames compare the two readings, while two further tests pin down the refusal
 * texts and the decoder's state after a refusal.
 */
#include "manager/market/QuotePushDecoder.h"

#include "message/market/HttpCommUtil.h"
#include "model/InstrumentQuoteModel.h"

#include "support/GzipSamples.h"
#include "support/QuotePushOutcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace QuotePushOutcome;

// The data text is pasted in unchanged, so it may be an object, a quoted string, null or something
// broken. A head passed by the caller replaces all the default members, so it has to bring its own
// opCode and, for packed data, "c" 1.
QByteArray frameWith(const QByteArray &data, const QByteArray &head = "\"opCode\":50,\"versionRet\":1,\"result\":0,\"message\":\"\",\"c\":0")
{
    return "{" + head + ",\"data\":" + data + "}";
}

// The id and time arguments are whole members, name included, not just values. That lets a case
// change the type, leave the member out or repeat it, as with "time":210509 or two instrumentID
// members.
QByteArray payload(const QByteArray &quote, const QByteArray &id = "\"instrumentID\":\"rb2510\"",
                   const QByteArray &time = "\"time\":\"21:05:09\"")
{
    return "{" + id + ",\"quoteType\":\"1\",\"type\":\"0\",\"date\":\"20250102\"," + time + ",\"quote\":{" + quote + "}}";
}

// The result includes the quotation marks, ready to be used as the data of frameWith().
QByteArray packed(const QByteArray &json)
{
    return "\"" + HttpCommUtil::gzipCompress(json).toBase64() + "\"";
}

// Quote codes 1000 to 1000 + count - 1, none of them a field.
QByteArray manyKeys(int count)
{
    QByteArray keys;
    for (int n = 0; n < count; ++n)
        keys += "\"" + QByteArray::number(1000 + n) + "\":1,";
    // Drops the comma after the last member, which would make the object malformed: two keys give
    // "1000":1,"1001":1.
    keys.chop(1);
    return keys;
}

// Members only, without the braces, because payload() adds them. The same text is used for
// domestic, overseas and compressed frames.
const QByteArray fullQuote = "\"1\":3561.5,\"2\":3570,\"3\":3550.25,\"4\":3555,\"5\":3561.5,\"6\":3562,\"11\":1523400,"
                             "\"12\":54231987654.5,\"13\":1203456,\"14\":1198765,\"15\":3558,\"16\":3560,\"41\":761200,"
                             "\"42\":762200,\"51\":3561,\"52\":120,\"53\":3562,\"54\":85,\"55\":3560,\"56\":121,\"57\":3563,"
                             "\"58\":86,\"59\":3559,\"60\":122,\"61\":3564,\"62\":87,\"63\":3558,\"64\":123,\"65\":3565,"
                             "\"66\":88,\"67\":3557,\"68\":124,\"69\":3566,\"70\":89,\"91\":3900,\"92\":3200,\"7\":1,\"99\":5";

struct Case
{
    const char *name;
    QByteArray frame;
    // Chooses the overseas decoder and the matching reading by the message classes; domestic cases
    // leave it out.
    bool outer = false;
};

void expectSameOutcome(const Outcome &actual, const Outcome &expected)
{
    // Prints both outcomes, so a mismatch shows which side read what.
    EXPECT_TRUE(sameOutcome(actual, expected)) << "decoder: " << actual << "\nmessages: " << expected;
}

} // namespace

// Both readings of one corpus, malformed frames included: the same frames
// merge, with the same result in every field, and the same frames are
// refused, the shapes the JSON reader refuses and Qt's parser would take
// included.
TEST(QuotePushDecoderTest, ReadsWhatTheMessageClassesRead)
{
    // Takes the place of the default id member, since an overseas quote is identified by
    // instrument and exchange.
    const QByteArray outerId = "\"instrumentID\":\"CL2501\",\"exchangeID\":\"NYMEX\"";
    // A case states no expected result: the message classes supply it, so a new one needs only a
    // name and a frame. Several values sit on a boundary. Key 65541 is 65536 + 5 and turns into
    // code 5 when cut to 16 bits, and 4294967301 is 5 beyond 32 bits. For "c", the low byte of 256
    // is 0 and that of 257 is 1. 1024 keys are paired with 1025, and 3.4028234663852886e38, the
    // largest float, with 1e39.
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
        {"keys that start with a byte order mark", "{\"opCode\":50,\"data\":{\"\xEF\xBB\xBFquote\":{\"5\":1},\"\xEF\xBB\xBFinstrumentID\":\"x\",\"instrumentID\":\"\xEF\xBB\xBFrb\",\"quote\":{\"\xEF\xBB\xBF" "5\":2}}}"},
        {"compressed keys that start with a byte order mark",
         frameWith(packed("{\"\xEF\xBB\xBFquote\":{\"11\":1e39},\"instrumentID\":\"rb\"}"), "\"opCode\":50,\"c\":1")},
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
        {"number ending in a point", frameWith(payload("\"5\":1."))},
        {"number starting with a point", frameWith(payload("\"5\":-.5"))},
        {"number without fraction digits", frameWith(payload("\"5\":1.e5"))},
        {"unknown escape", frameWith(payload("\"5\":1", "\"instrumentID\":\"r\\xb\""))},
        {"raw tab in a string", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\t2510\""))},
        {"unpaired surrogate escape", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\\ud800\""))},
        {"repeated quote code", frameWith(payload("\"5\":1,\"5\":2"))},
        {"repeated payload key", frameWith(payload("\"5\":1", "\"instrumentID\":\"a\",\"instrumentID\":\"rb2510\""))},
        {"repeated top-level key", frameWith(payload("\"5\":1"), "\"opCode\":50,\"c\":0,\"c\":0")},
        {"repeated key in an escaped spelling", frameWith(payload("\"5\":1,\"\\u0035\":2"))},
        {"repeated key in a skipped object", frameWith("{\"x\":{\"a\":1,\"a\":2},\"instrumentID\":\"rb2510\"}")},
        {"byte order mark", "\xef\xbb\xbf" + frameWith(payload("\"5\":1"))},
        {"nested too deep", frameWith("{\"x\":" + QByteArray(40, '[') + QByteArray(40, ']') + ",\"instrumentID\":\"rb2510\"}")},
        {"nested as deep as a frame may", frameWith("{\"x\":" + QByteArray(31, '[') + QByteArray(31, ']') + ",\"instrumentID\":\"rb2510\",\"quote\":{\"5\":1}}")},
        {"more keys than an object may hold", frameWith(payload(manyKeys(1025)))},
        {"as many keys as an object may hold", frameWith(payload(manyKeys(1024)))},
        {"unfinished character at the end", frameWith(payload("\"5\":1")).left(60) + "\xE0"},
        {"unfinished character in a string", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\xE8\x9E\""))},
        {"lone trailing surrogate escape", frameWith(payload("\"5\":1", "\"instrumentID\":\"rb\\udc00\""))},
        {"comment", frameWith(payload("\"5\":1")) + "/**/"},
        {"price beyond a float", frameWith(payload("\"5\":1e39"))},
        {"negative price beyond a float", frameWith(payload("\"1\":-1e39"))},
        {"price at a double's limit", frameWith(payload("\"53\":1.797e308"))},
        {"price beyond a float in a key of another spelling", frameWith(payload("\"05\":1e39,\"5\":1"))},
        {"price beyond a float for code 8", frameWith(payload("\"8\":1e39"))},
        {"largest float price", frameWith(payload("\"5\":3.4028234663852886e38,\"2\":-3.4028234663852886e38"))},
        {"tiny price", frameWith(payload("\"5\":1e-45,\"3\":4.9e-324"))},
        {"volume beyond a float", frameWith(payload("\"11\":1e39,\"52\":1.797e308"))},
        {"turnover at a double's limit", frameWith(payload("\"12\":1.797e308"))},
        {"compressed price beyond a float", frameWith(packed(payload("\"5\":1e39")), "\"opCode\":50,\"c\":1")},
    };

    // Each decoder is reused for its whole share of the corpus, so anything left over from one
    // frame would show as a difference in a later one.
    QuotePushDecoder inner(false);
    QuotePushDecoder outer(true);
    // Indexed by the outcome's kind, so the kinds that occur must stay within 0 to 2.
    int kinds[3] = {};
    for (const Case &c : cases) {
        // Adds the case name to a failure message; it holds until the end of this round of the
        // loop.
        SCOPED_TRACE(c.name);
        const Outcome expected = throughMessages(c.frame, c.outer);
        const Outcome actual = inOnePass(c.outer ? outer : inner, c.frame);
        expectSameOutcome(actual, expected);
        ++kinds[actual.kind];
    }
    // Agreement alone would also be reached if both readings refused everything, so the corpus
    // must contain a good number of frames of either sort.
    EXPECT_GT(kinds[Outcome::Merged], 30);
    EXPECT_GT(kinds[Outcome::Dropped], 30);
}

// A refusal leaves nothing behind: the next frame reads as usual.
TEST(QuotePushDecoderTest, ReadsTheNextFrameAfterARefusal)
{
    QuotePushDecoder decoder(false);
    // One key more than the 1024 that the corpus treats as the most an object may hold.
    EXPECT_EQ(decoder.decode(frameWith(payload(manyKeys(1025)))), QuotePushDecoder::Refused);
    EXPECT_STREQ(decoder.refusal(), "beyond what a frame may hold");
    // Code 5 is valid and comes before the price that no float can hold, so the decoder has
    // already read one value when it refuses the frame.
    EXPECT_EQ(decoder.decode(frameWith(payload("\"5\":1,\"6\":1e39"))), QuotePushDecoder::Refused);
    // Only the field name is looked for, so the rest of the message may change without breaking
    // the test.
    EXPECT_NE(std::string(decoder.refusal()).find("code6Price"), std::string::npos) << decoder.refusal();
    EXPECT_EQ(decoder.decode(frameWith(payload("\"5\":1"))), QuotePushDecoder::Decoded);
    EXPECT_EQ(decoder.instrumentID(), "rb2510");
    InstrumentQuoteModel quote;
    // Applied to a new model, so the values checked below come from the last frame alone.
    decoder.applyTo(quote, decoder.instrumentID());
    EXPECT_EQ(quote.lastPrice, 1.0f);
    // The last frame has no code 6, so the field must show the absent marker and not the 1e39 of
    // the refused frame before it.
    EXPECT_EQ(quote.code6Price, InstrumentQuoteModel::absentPrice);
}

TEST(QuotePushDecoderTest, CompressedPayloadRefusalsNameTheirReason)
{
    const QByteArray packedQuote = HttpCommUtil::gzipCompress(payload("\"5\":1"));
    // The filler alone is as long as the limit, so the JSON around it takes the payload past it. A
    // run of one letter compresses well, so the size shows only while inflating.
    const QByteArray oversized = HttpCommUtil::gzipCompress(
        payload("\"5\":1,\"x\":\"" + QByteArray(int(MarketMessageBase::maxPushPayloadBytes), 'a') + "\""));
    // The streams are raw bytes, encoded in the loop. The last two entries both begin with an
    // empty gzip member and differ only in whether data follows, which has to give two different
    // reasons.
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
    // Shared by the whole table, so each reason must replace the one from the case before.
    QuotePushDecoder decoder(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The text is valid base64 in each of these cases, so the refusal has to come from the
        // decompression and not from the decoding before it.
        EXPECT_EQ(decoder.decode(frameWith("\"" + c.stream.toBase64() + "\"", "\"opCode\":50,\"c\":1")),
                  QuotePushDecoder::Refused);
        EXPECT_STREQ(decoder.refusal(), c.reason);
    }
    // Kept out of the table because the loop there encodes its input; this text has to reach the
    // decoder unencoded to fail at the base64 step.
    EXPECT_EQ(decoder.decode(frameWith("\"服务器错误\"", "\"opCode\":50,\"c\":1")), QuotePushDecoder::Refused);
    EXPECT_STREQ(decoder.refusal(), "compressed payload is not base64 text");
}

// Damaged copies of real frames: the decoder and the message classes come to
// the same outcome.
TEST(QuotePushDecoderTest, DamagedFramesNeverMergeDifferently)
{
    // The second seed adds what the first lacks: two spellings of code 5, an exponent, nested
    // values and escapes, so edits also fall on those parts.
    const QByteArray seeds[] = {
        frameWith(payload(fullQuote)),
        frameWith(payload("\"5\":1,\"05\":-2.5e1,\"x\":[true,null,{\"a\":\"\\u00e9\"}]", "\"instrumentID\":\"rb\\/2510\"")),
    };
    QuotePushDecoder decoder(false);
    // A fixed start value gives the same damaged frames in each run, which makes a failure
    // repeatable. The arithmetic is unsigned and wraps at 32 bits.
    quint32 random = 12345;
    const auto next = [&] { return random = random * 1664525u + 1013904223u; };
    int merged = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray frame = seeds[round % 2];
        // One to three edits; the start value is drawn once for each frame.
        for (int edits = 1 + next() % 3; edits > 0; --edits) {
            // The position is taken from the current size, which earlier edits may have changed.
            // Both seeds are far longer than three bytes, so removals can't empty the frame and
            // the division by its size stays valid.
            const int at = int(next() % quint32(frame.size()));
            // JSON punctuation, digits and letters of the literals, plus single bytes that break
            // or form UTF-8 sequences. The t must stay right after \xa9: a hex digit there, such
            // as the f, would be read as part of the escape.
            static const char alphabet[] = "{}[]\",:0123456789.-+eE \\u\x80\xc3\xa9tfn5";
            // The array's size counts the closing NUL, so subtracting 1 keeps it from being drawn.
            const char c = alphabet[next() % (sizeof alphabet - 1)];
            // Overwrites, inserts before the position, or removes one byte.
            switch (next() % 3) {
            case 0: frame[at] = c; break;
            case 1: frame.insert(at, c); break;
            default: frame.remove(at, 1); break;
            }
        }
        // Damage may leave a frame valid, for instance when one digit replaces another, so the
        // expected outcome is worked out anew for each frame.
        const Outcome expected = throughMessages(frame, false);
        const Outcome actual = inOnePass(decoder, frame);
        merged += actual.kind == Outcome::Merged;
        // Puts the damaged frame itself into the failure message, since the round number alone
        // would not show what was read.
        SCOPED_TRACE(frame.toStdString());
        expectSameOutcome(actual, expected);
    }
    // Guards the comparison: if nearly all of the 4000 frames were refused, equal outcomes would
    // say little about how values are read.
    EXPECT_GT(merged, 100) << "the damage should leave many frames readable";
}
