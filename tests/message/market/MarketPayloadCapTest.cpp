#include "message/market/HttpCommUtil.h"
#include "message/market/MarketGetTimeshareMessage.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"

#include "PushFrame.h"
#include "support/TestZipArchive.h"

#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>

namespace {

// A payload of the message's shape that inflates to about `size` bytes: the
// padding sits in a member (element) nobody reads.
QByteArray paddedPayload(bool array, qint64 size)
{
    const QByteArray padding(int(size), 'k');
    if (array)
        return R"([{"productCd":"rb","tradeStatus":20},")" + padding + R"("])";
    return R"({"instrumentID":"rb2510","klines":{"1":[]},"pad":")" + padding + R"("})";
}

// A gzip stream of `size` zero bytes, made without holding them.
QByteArray gzipOfZeros(qint64 size)
{
    QByteArray stream = QByteArray::fromHex("1f8b0800000000000003") + TestZipArchive::deflatedZeros(size);
    const QByteArray block(1 << 20, '\0');
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qint64 left = size; left > 0; left -= block.size())
        crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(qMin<qint64>(left, block.size())));
    char trailer[8];
    qToLittleEndian<quint32>(quint32(crc), trailer);
    qToLittleEndian<quint32>(quint32(size), trailer + 4);
    return stream + QByteArray(trailer, 8);
}

struct Kind
{
    const char *name;
    std::function<std::unique_ptr<MarketMessageBase>()> make;
    bool arrayPayload;
};

} // namespace

// A compressed push is cut off at what a push can carry, while it inflates.
TEST(MarketPayloadCapTest, PushesAreCutOffAtWhatAPushCarries)
{
    const Kind pushes[] = {
        {"quote", [] { return std::make_unique<MarketPushInstrumentQuoteMessage>(1); }, false},
        {"overseas quote", [] { return std::make_unique<MarketPushOuterInstrumentQuoteMessage>(1); }, false},
        {"K-line", [] { return std::make_unique<MarketPushKlineMessage>(1); }, false},
        {"overseas K-line", [] { return std::make_unique<MarketPushOuterKlineMessage>(1); }, false},
        {"deal detail", [] { return std::make_unique<MarketPushDealDetailMessage>(1); }, false},
        {"instrument status", [] { return std::make_unique<MarketPushInstrumentStatusMessage>(1); }, false},
        {"trade status", [] { return std::make_unique<MarketPushProductTradeStatusMessage>(1); }, true},
        {"overseas trade status", [] { return std::make_unique<MarketPushOuterProductTradeStatusMessage>(1); }, true},
    };
    const qint64 cap = MarketMessageBase::maxPushPayloadBytes;
    for (const Kind &kind : pushes) {
        SCOPED_TRACE(kind.name);
        const auto within = kind.make();
        EXPECT_TRUE(within->fromJson(pushFrame(51, paddedPayload(kind.arrayPayload, cap - 100),
                                               PayloadForm::Compressed)));
        const auto beyond = kind.make();
        EXPECT_FALSE(beyond->fromJson(pushFrame(51, paddedPayload(kind.arrayPayload, cap + 1),
                                                PayloadForm::Compressed)));
    }
}

// An answer that may count an empty payload as success must not count one
// cut off at its cap as empty.
TEST(MarketPayloadCapTest, AnAnswerBeyondItsCapIsNoEmptySuccess)
{
    QJsonObject answer{{"opCode", 1}, {"result", 0}, {"c", 1}};
    answer.insert("data", QString::fromLatin1(
                              gzipOfZeros(MarketTimeshareMessageBase::maxTimesharePayloadBytes + 1).toBase64()));
    MarketGetTimeshareMessage beyond(1, QStringLiteral("rb2510"));
    EXPECT_FALSE(beyond.fromJson(answer));

    answer.insert("data", packedPayload(""));
    MarketGetTimeshareMessage empty(1, QStringLiteral("rb2510"));
    EXPECT_TRUE(empty.fromJson(answer));
}

TEST(MarketPayloadCapTest, InflationStopsOneByteBeyondTheCap)
{
    const QByteArray text(5000, 'x');
    const QByteArray packed = HttpCommUtil::gzipCompress(text);
    bool tooLarge = true;
    EXPECT_EQ(HttpCommUtil::gzipUncompress(packed, 5000, &tooLarge), text);
    EXPECT_FALSE(tooLarge);
    EXPECT_TRUE(HttpCommUtil::gzipUncompress(packed, 4999, &tooLarge).isEmpty());
    EXPECT_TRUE(tooLarge);
}
