#include "message/market/HttpCommUtil.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"

#include "PushFrame.h"

#include <gtest/gtest.h>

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
