/*
 * Tests the path of a server push from raw bytes to a message, and the writing of requests. Fake
 * devices feed the frame reader bytes in chosen pieces, so partial, joined, oversized and
 * undeliverable frames can be reproduced without a network. Payloads then go through a decoder
 * that enforces a budget on their structure, since a frame of legal length may still hold too many
 * values. The last tests cover incomplete writes and headers that cannot be read.
 */
#include "manager/market/MarketFrameCodec.h"

#include "manager/market/ByteBufReadException.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketPushKlineMessage.h"

#include "FakeMarketServer.h"

#include "support/PushFrameOutcome.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <gtest/gtest.h>

#include <utility>

namespace {

// A socket stand-in: bytes arrive when the test feeds them, and a write takes
// at most writeLimit bytes.
class StreamDevice : public QIODevice
{
public:
    StreamDevice() { open(QIODevice::ReadWrite); }

    bool isSequential() const override { return true; }
    // QIODevice may already have moved bytes into its own buffer, for example during a peek, so
    // both stores are added up.
    qint64 bytesAvailable() const override { return m_incoming.size() + QIODevice::bytesAvailable(); }
    void feed(const QByteArray &bytes) { m_incoming += bytes; }

    // A negative limit means that writes are taken whole.
    qint64 writeLimit = -1;
    QByteArray written;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_incoming.size());
        memcpy(data, m_incoming.constData(), size_t(n));
        m_incoming.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 n = writeLimit < 0 ? size : qMin(size, writeLimit);
        written.append(data, int(n));
        return n;
    }

private:
    QByteArray m_incoming;
};

// Promises more bytes than it can deliver, as a broken socket layer might.
class LyingDevice : public QIODevice
{
public:
    explicit LyingDevice(QByteArray deliverable) : m_deliverable(std::move(deliverable)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Claims enough bytes for a header whatever is really there, which leads the reader into a
    // read that comes up short.
    qint64 bytesAvailable() const override { return 10; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, m_deliverable.size());
        memcpy(data, m_deliverable.constData(), size_t(n));
        m_deliverable.remove(0, int(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_deliverable;
};

// For tests that do not look at the announced length.
MarketFrameCodec::ReadResult read(StreamDevice &device, QByteArray &payload)
{
    quint32 length = 0;
    return MarketFrameCodec::readFrame(device, payload, length);
}

} // namespace

TEST(MarketFrameCodecTest, FrameArrivingInPiecesIsReadOnceComplete)
{
    const QByteArray payload = R"({"opCode":120,"result":0})";
    const QByteArray whole = FakeMarketServer::frame(payload);
    StreamDevice device;
    QByteArray out;

    // Two bytes are half a header. The next six complete it and add four of the 25 payload bytes,
    // so eight bytes must still be waiting after the second attempt.
    device.feed(whole.left(2));
    EXPECT_EQ(read(device, out), MarketFrameCodec::NeedMoreData);
    device.feed(whole.mid(2, 6));
    EXPECT_EQ(read(device, out), MarketFrameCodec::NeedMoreData);
    EXPECT_EQ(device.bytesAvailable(), 8) << "an incomplete frame must not be consumed";
    device.feed(whole.mid(8));
    ASSERT_EQ(read(device, out), MarketFrameCodec::FrameRead);
    EXPECT_EQ(out, payload);
    EXPECT_EQ(device.bytesAvailable(), 0);
}

TEST(MarketFrameCodecTest, SeveralFramesInOneReadAreAllTaken)
{
    StreamDevice device;
    // Three complete frames, the middle one empty, followed by half of a fourth header. Each read
    // must take exactly one frame and leave those last two bytes in the device.
    device.feed(FakeMarketServer::frame(QByteArray("{\"opCode\":50}")) + FakeMarketServer::frame(QByteArray())
                + FakeMarketServer::frame(QByteArray("{\"opCode\":60}")) + QByteArray("\0\0", 2));
    QByteArray out;
    ASSERT_EQ(read(device, out), MarketFrameCodec::FrameRead);
    EXPECT_EQ(out, "{\"opCode\":50}");
    ASSERT_EQ(read(device, out), MarketFrameCodec::FrameRead);
    EXPECT_TRUE(out.isEmpty()) << "a frame of length 0 is a frame";
    ASSERT_EQ(read(device, out), MarketFrameCodec::FrameRead);
    EXPECT_EQ(out, "{\"opCode\":60}");
    EXPECT_EQ(read(device, out), MarketFrameCodec::NeedMoreData);
    EXPECT_EQ(device.bytesAvailable(), 2);
}

TEST(MarketFrameCodecTest, OversizedLengthIsRefusedWithoutWaitingForIt)
{
    struct Case { quint32 length; MarketFrameCodec::ReadResult expected; };
    // The greatest allowed length is merely incomplete, while one more is refused at once. A
    // reader that waited for a refused length would stall on bytes that may never come.
    const Case cases[] = {
        {MarketFrameCodec::maxFrameLength, MarketFrameCodec::NeedMoreData},
        {MarketFrameCodec::maxFrameLength + 1, MarketFrameCodec::FrameTooLong},
        {0xFFFFFFFFu, MarketFrameCodec::FrameTooLong},
    };
    for (const Case &c : cases) {
        StreamDevice device;
        QByteArray header(4, '\0');
        qToBigEndian<quint32>(c.length, header.data());
        device.feed(header + "{\"opCode\":50");
        QByteArray out;
        quint32 announced = 0;
        EXPECT_EQ(MarketFrameCodec::readFrame(device, out, announced), c.expected) << c.length;
        // The length is reported on refusal too, so a caller can say what was announced.
        EXPECT_EQ(announced, c.length);
        // Four header bytes and twelve bytes of text were fed, and all sixteen are still there.
        EXPECT_EQ(device.bytesAvailable(), 16) << "nothing is consumed";
    }
}

// A frame of the opCode and an array of count zeros.
QByteArray tinyValues(quint32 count)
{
    QByteArray text = R"({"opCode":50,"data":[)";
    // Each value takes at most two bytes with its comma, and two more close the array and the
    // object, so the text never has to grow.
    text.reserve(text.size() + int(count) * 2 + 2);
    for (quint32 i = 0; i < count; ++i)
        text += i == 0 ? "0" : ",0";
    return text + "]}";
}

// Each element costs three bytes with its comma. At maxFrameLength / 64 + 1 elements the text is
// only about 3/64 of the allowed length, so a refusal comes from the number of arrays and not from
// size.
QByteArray emptyArrays(quint32 count)
{
    QByteArray text = R"({"opCode":50,"data":[)";
    for (quint32 i = 0; i < count; ++i)
        text += i == 0 ? "[]" : ",[]";
    return text + "]}";
}

// Numbering makes the keys distinct, so a refusal is due to their number and not to repetition.
QByteArray objectOfKeys(int count)
{
    QByteArray text = R"({"opCode":50,"data":{)";
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "\"k" : ",\"k") + QByteArray::number(i) + "\":0";
    return text + "}}";
}

TEST(MarketFrameCodecTest, DecodesObjectsAndRejectsTextAndRepeatedKeys)
{
    using Codec = MarketFrameCodec;
    struct Case { QByteArray payload; PushFrameDecoder::Result result; int opCode; };
    // A missing opCode or a top-level array still decodes, with opCode 0. A key counts as repeated
    // only within one object: productCd may appear in two array elements, but not twice in the
    // same one. For keys per object, 1020 pass and 1025 do not.
    const Case cases[] = {
        {R"({"opCode":50,"data":{}})", PushFrameDecoder::Decoded, 50},
        {R"({"result":0})", PushFrameDecoder::Decoded, 0},
        {R"([{"opCode":50}])", PushFrameDecoder::Decoded, 0},
        {"not json!", PushFrameDecoder::NotJson, 0},
        {R"({"opCode":50)", PushFrameDecoder::NotJson, 0},
        {"", PushFrameDecoder::NotJson, 0},
        {R"({"opCode":60,"data":[{"a":1}],"data":[{"a":2}]})", PushFrameDecoder::RepeatedKey, 0},
        {R"({"opCode":60,"data":[{"productCd":"AU","productCd":"CU"}]})", PushFrameDecoder::RepeatedKey, 0},
        {R"({"opCode":60,"data":[{"productCd":"AU"},{"productCd":"CU"}]})", PushFrameDecoder::Decoded, 60},
        // Within the frame length, but more tiny values, arrays or keys of
        // one object than any frame of the greatest length may hold.
        {tinyValues(Codec::maxFrameLength / 10 + 1), PushFrameDecoder::OverBudget, 0},
        {tinyValues(Codec::maxFrameLength / 10 - 8), PushFrameDecoder::Decoded, 50},
        {emptyArrays(Codec::maxFrameLength / 64 + 1), PushFrameDecoder::OverBudget, 0},
        {objectOfKeys(1025), PushFrameDecoder::OverBudget, 0},
        {objectOfKeys(1020), PushFrameDecoder::Decoded, 50},
    };
    // One decoder serves all cases in turn, so a refused payload must leave nothing behind that
    // spoils the next.
    PushFrameDecoder decoder = PushFrameOutcome::decoderOf(Codec::frameBudget(), false);
    for (const Case &c : cases) {
        EXPECT_EQ(decoder.decode(c.payload), c.result) << c.payload.left(80).constData();
        // The opCode is compared only after a successful decode; the zeros in the refused cases
        // are fillers.
        if (c.result == PushFrameDecoder::Decoded) {
            EXPECT_EQ(decoder.opCode(), c.opCode) << c.payload.left(80).constData();
        }
    }
}

// A frame's "data" string is handed to the message as its bytes: the
// decoder inflates them itself, and a tree of the frame holds an empty
// string in its place, the message reading its payload from the bytes.
TEST(MarketFrameCodecTest, DataTextIsKeptAsideForTheMessage)
{
    const QByteArray payload = R"({"instrumentID":"rb2510","klines":{"1":[{"close":3561.5}]}})";
    const QByteArray frame
        = R"({"opCode":51,"c":1,"data":")" + HttpCommUtil::gzipCompress(payload).toBase64() + "\"}";
    PushFrameDecoder decoder = PushFrameOutcome::decoderOf(MarketFrameCodec::frameBudget(), false);
    ASSERT_EQ(decoder.decode(frame), PushFrameDecoder::Decoded);
    EXPECT_EQ(decoder.opCode(), 51);
    // The message is handed over to the caller, who owns it from here on.
    const std::unique_ptr<MarketMessageBase> decoded = decoder.takeMessage();
    // The cast gives null for any other message type, and the assertion then stops the test before
    // the pointer is used.
    const auto *push = qobject_cast<const MarketPushKlineMessage *>(decoded.get());
    ASSERT_TRUE(push);
    EXPECT_TRUE(push->parseResult);
    EXPECT_EQ(push->instrumentID, "rb2510");
    ASSERT_EQ(push->klines.size(), 1);
    EXPECT_EQ(push->klines.at(0).close, 3561.5);

    QJsonObject object;
    QByteArray dataText;
    ASSERT_EQ(PushFrameOutcome::readTree(frame, MarketFrameCodec::frameBudget(), object, dataText),
              PushFrameDecoder::Decoded);
    EXPECT_EQ(object.value("data"), QJsonValue(QString()));
    // The text set aside is still compressed and in base64, exactly as it stood in the frame.
    EXPECT_EQ(dataText, HttpCommUtil::gzipCompress(payload).toBase64());
    MarketPushKlineMessage message(1);
    // The bytes must be handed over before fromJson(), which finds only an empty string under
    // "data" in the object.
    message.keepDataText(dataText);
    ASSERT_TRUE(message.fromJson(object));
    EXPECT_EQ(message.instrumentID, "rb2510");
    ASSERT_EQ(message.klines.size(), 1);
    EXPECT_EQ(message.klines.at(0).close, 3561.5);
    // Without its bytes the message finds no payload in the empty string.
    MarketPushKlineMessage without(1);
    EXPECT_FALSE(without.fromJson(object));

    ASSERT_EQ(PushFrameOutcome::readTree(R"({"opCode":51,"data":{"instrumentID":"rb2510"}})",
                                         MarketFrameCodec::frameBudget(), object, dataText),
              PushFrameDecoder::Decoded);
    // dataText still held the previous frame's text, so this also shows that a frame whose data is
    // an object resets it to null.
    EXPECT_TRUE(dataText.isNull());
}

TEST(MarketFrameCodecTest, ShortOrFailedWriteIsAFailure)
{
    const QByteArray request = "{\n    \"command\": 120\n}\n";
    qint64 written = 0;

    StreamDevice whole;
    EXPECT_TRUE(MarketFrameCodec::writeAll(whole, request, written));
    EXPECT_EQ(written, request.size());
    EXPECT_EQ(whole.written, request);

    StreamDevice halfway;
    // Only five bytes are accepted: the write counts as failed, yet the count tells how far it
    // got.
    halfway.writeLimit = 5;
    EXPECT_FALSE(MarketFrameCodec::writeAll(halfway, request, written));
    EXPECT_EQ(written, 5);

    QByteArray storage;
    QBuffer readOnly(&storage);
    // QIODevice answers a write on a read-only device with -1, and that value is passed on as the
    // count.
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(MarketFrameCodec::writeAll(readOnly, request, written));
    EXPECT_EQ(written, -1);

    // Never opened, so the write must fail here as well.
    QBuffer closed(&storage);
    EXPECT_FALSE(MarketFrameCodec::writeAll(closed, request, written));
}

TEST(MarketFrameCodecTest, UnreadableHeaderRaisesTheReadException)
{
    struct Case { QByteArray deliverable; qint32 position; qint32 available; };
    // With no bytes at all the exception carries -1 for position and available; with two bytes it
    // carries position 0 and the two that were there. Both cases wanted the four header bytes.
    const Case cases[] = {
        {QByteArray(), -1, -1},
        {QByteArray("\0\0", 2), 0, 2},
    };
    for (const Case &c : cases) {
        LyingDevice device(c.deliverable);
        QByteArray out;
        quint32 length = 0;
        try {
            MarketFrameCodec::readFrame(device, out, length);
            // Reached only when nothing was thrown; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << "no exception for " << c.deliverable.size() << " bytes";
        } catch (const ByteBufReadException &e) {
            EXPECT_EQ(e.position, c.position);
            EXPECT_EQ(e.wanted, 4);
            EXPECT_EQ(e.available, c.available);
        }
    }
}
