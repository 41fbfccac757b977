// A text that ends inside a multi-byte character, on every path a server's
// JSON takes: an HTTP answer's body (a message read whole, a list read into
// records), a compressed payload inside an answer or a push, and a frame of
// the long connection (the quote decoder and the frame decoder). Each is
// refused as malformed. The plain texts lie in buffers of exactly their size,
// nothing after them, which AddressSanitizer watches for a read beyond.
#include "manager/market/MarketFrameCodec.h"
#include "manager/market/QuotePushDecoder.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketPushKlineMessage.h"

#include "support/PushFrameOutcome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The text in a buffer of exactly its size, seen as a QByteArray that does
// not own it (and so has no NUL byte after it).
class ExactBytes
{
public:
    explicit ExactBytes(const QByteArray &text)
        : m_bytes(new char[std::size_t(text.size())])
    {
        std::memcpy(m_bytes.get(), text.constData(), std::size_t(text.size()));
        m_view = QByteArray::fromRawData(m_bytes.get(), text.size());
    }

    const QByteArray &view() const { return m_view; }

private:
    std::unique_ptr<char[]> m_bytes;
    QByteArray m_view;
};

// Texts ending in the first bytes of a character of two, three and four
// bytes, in a value, in a key and after an escape.
const QByteArray kTexts[] = {
    "\"\xE0",
    "{\"a\":\"\xC3",
    "{\"a\":\"\xE8\x9E",
    "{\"\xF0\x9F\x98",
    "{\"a\":\"x\\n\xF4\x8F",
    "{\"opCode\":50,\"data\":{\"instrumentID\":\"rb\xE8\x9E",
    "{\"opCode\":51,\"c\":1,\"data\":\"\xE0",
    "{\"instrumentList\":[{\"instrumentID\":\"\xE8",
};

QJsonObject compressedAnswer(const QByteArray &payload)
{
    return {{"opCode", 1}, {"result", 0}, {"c", 1},
            {"data", QString::fromLatin1(HttpCommUtil::gzipCompress(payload).toBase64())}};
}

} // namespace

TEST(TruncatedCharacterTest, AnswerBodiesAreMalformed)
{
    for (const QByteArray &text : kTexts) {
        SCOPED_TRACE(text.toHex().constData());
        const ExactBytes body(text);
        MarketFetchQuoteMessage snapshot(1, QStringList{"rb2405"});
        QJsonObject answer;
        EXPECT_EQ(snapshot.readAnswerText(body.view(), HttpCommUtil::plainAnswerBudget(snapshot), answer),
                  MarketMessageBase::AnswerMalformed);
        MarketGetInstrumentMessage list(1, 0);
        EXPECT_EQ(list.readAnswerText(body.view(), HttpCommUtil::plainAnswerBudget(list), answer),
                  MarketMessageBase::AnswerMalformed);
        EXPECT_TRUE(list.instrumentList.isEmpty());
    }
}

TEST(TruncatedCharacterTest, CompressedPayloadsAreMalformed)
{
    for (const QByteArray &text : kTexts) {
        SCOPED_TRACE(text.toHex().constData());
        MarketFetchQuoteMessage snapshot(1, QStringList{"rb2405"});
        EXPECT_FALSE(snapshot.fromJson(compressedAnswer(text)));
        EXPECT_EQ(snapshot.result, -1);
        EXPECT_EQ(snapshot.message, QStringLiteral("无法解析服务器返回的数据"));
        MarketGetInstrumentMessage list(1, 0);
        EXPECT_FALSE(list.fromJson(compressedAnswer(text)));
        EXPECT_EQ(list.message, QStringLiteral("无法解析服务器返回的数据"));
        MarketPushKlineMessage push(1);
        EXPECT_FALSE(push.fromJson(compressedAnswer(text)));

        QuotePushDecoder decoder(false);
        const QByteArray frame = R"({"opCode":50,"c":1,"data":")" + HttpCommUtil::gzipCompress(text).toBase64() + "\"}";
        EXPECT_EQ(decoder.decode(frame), QuotePushDecoder::Refused);
        EXPECT_STREQ(decoder.refusal(), "compressed payload is not JSON");

        PushFrameDecoder frames = PushFrameOutcome::decoderOf(MarketFrameCodec::frameBudget(), false);
        ASSERT_EQ(frames.decode(R"({"opCode":51,"c":1,"data":")" + HttpCommUtil::gzipCompress(text).toBase64() + "\"}"),
                  PushFrameDecoder::Decoded);
        EXPECT_FALSE(frames.takeMessage()->parseResult);
    }
}

TEST(TruncatedCharacterTest, FramesAreMalformed)
{
    for (const QByteArray &text : kTexts) {
        SCOPED_TRACE(text.toHex().constData());
        const ExactBytes frame(text);
        PushFrameDecoder frames = PushFrameOutcome::decoderOf(MarketFrameCodec::frameBudget(), false);
        EXPECT_EQ(frames.decode(frame.view()), PushFrameDecoder::NotJson);
        QuotePushDecoder decoder(false);
        const bool quote = text.startsWith("{\"opCode\":50");
        EXPECT_EQ(decoder.decode(frame.view()), quote ? QuotePushDecoder::Refused : QuotePushDecoder::NotQuote);
        if (quote) {
            EXPECT_STREQ(decoder.refusal(), "malformed JSON");
        }
    }
}
