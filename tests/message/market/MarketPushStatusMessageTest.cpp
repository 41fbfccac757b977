/*
 * Checks the pushes for deal details, instrument status, product trade status and instrument
 * refresh. The first three decode a payload, and their parameterised tests run it plain and
 * compressed through pushFrame. A refresh is accepted on its frame alone, so it is tested with
 * handwritten frames. The tables pair raw JSON with the decoded fields and show where a bad value
 * falls back to a default and where the whole push is refused.
 */
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushInstrumentRefreshMessage.h"
#include "message/market/MarketPushInstrumentStatusMessage.h"
#include "message/market/MarketPushOuterProductTradeStatusMessage.h"
#include "message/market/MarketPushProductTradeStatusMessage.h"

#include "PushFrame.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Has no members of its own; the parameter selects how pushFrame packs the payload.
class StatusPushTest : public testing::TestWithParam<PayloadForm>
{
};

// The trading time is a number read as HHMMSS: 93005 is padded to 093005 and shown as 09:30:05. A
// number that is no time of day, such as 240000, -5 or 1093005, is kept, but its text stays empty.
TEST_P(StatusPushTest, DealDetail)
{
    const struct
    {
        const char *name;
        // Raw JSON, so a case can replace the whole object with null. The fields then become 0,
        // which still gives the texts 00:00:00 and 双开, because 0 is a valid time and a known
        // property.
        QByteArray dealDetail;
        QString instrumentID;
        qint32 tradingTime;
        QString tradingTimeText;
        qint32 property;
        // Codes without a text of their own, here 7 and -1, show 未知, while the number itself is
        // kept.
        QString propertyText;
        double tradingPrice;
        // Fractions are rounded, so a pushed 11.5 is expected as 12.
        qint32 volume;
    } cases[] = {
        {"Full",
         R"({"instrumentID":"rb2510","natureDate":20250102,"tradingTime":93005,"oi":1203456,"property":3,)"
         R"("tradingPrice":3561.5,"volume":12})",
         QStringLiteral("rb2510"), 93005, QStringLiteral("09:30:05"), 3, QStringLiteral("换手"), 3561.5, 12},
        {"Lenient",
         R"({"instrumentID":2510,"tradingTime":"210509","property":"1","tradingPrice":"3561.5","volume":11.5})",
         QStringLiteral("2510"), 210509, QStringLiteral("21:05:09"), 1, QStringLiteral("开仓"), 3561.5, 12},
        {"NoSuchTime", R"({"tradingTime":240000,"property":7})", QString(), 240000, QString(), 7,
         QStringLiteral("未知"), 0, 0},
        {"NegativeTime", R"({"tradingTime":-5,"property":-1})", QString(), -5, QString(), -1,
         QStringLiteral("未知"), 0, 0},
        {"TooManyDigits", R"({"tradingTime":1093005,"property":4})", QString(), 1093005, QString(), 4,
         QStringLiteral("双平"), 0, 0},
        {"Missing", "null", QString(), 0, QStringLiteral("00:00:00"), 0, QStringLiteral("双开"), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MarketPushDealDetailMessage push(4);
        ASSERT_TRUE(push.fromJson(
            pushFrame(52, R"({"instrumentID":"rb2510","type":"d","dealDetail":)" + c.dealDetail + "}", GetParam())));
        // The push has its own instrumentID beside the one inside dealDetail. Neither fills in for
        // the other: this one stays rb2510 where the detail's is empty.
        EXPECT_EQ(push.instrumentID, QStringLiteral("rb2510"));
        EXPECT_EQ(push.type, QStringLiteral("d"));
        const InstrumentDealDetailModel &d = push.dealDetail;
        EXPECT_EQ(d.instrumentID, c.instrumentID);
        EXPECT_EQ(d.tradingTime, c.tradingTime);
        EXPECT_EQ(d.tradingTimeText, c.tradingTimeText);
        EXPECT_EQ(d.property, c.property);
        EXPECT_EQ(d.propertyText, c.propertyText);
        EXPECT_EQ(d.tradingPrice, c.tradingPrice);
        EXPECT_EQ(d.volume, c.volume);
    }

    // Parses the first case again for natureDate and oi, which the table has no columns for.
    MarketPushDealDetailMessage full(4);
    full.fromJson(pushFrame(52, R"({"instrumentID":"rb2510","dealDetail":)" + QByteArray(cases[0].dealDetail) + "}",
                            GetParam()));
    EXPECT_EQ(full.dealDetail.natureDate, 20250102);
    EXPECT_EQ(full.dealDetail.oi, 1203456);
    EXPECT_EQ(full.toString(), QStringLiteral("MarketPushDealDetailMessage sessionid:4 instrumentid:rb2510"));
}

TEST_P(StatusPushTest, InstrumentStatusFlagIsTrueOnlyForTrue)
{
    const struct
    {
        // Inserted without added quotes, so true is a JSON boolean and "\"true\"" a string; the
        // string and the number 1 both count as false.
        const char *clearFlag;
        bool expected;
        const char *shown;
    } cases[] = {
        {"true", true, "0x1"}, {"false", false, "0x0"}, {"1", false, "0x0"}, {"\"true\"", false, "0x0"},
        {"null", false, "0x0"},
    };
    for (const auto &c : cases) {
        MarketPushInstrumentStatusMessage push(2);
        ASSERT_TRUE(push.fromJson(pushFrame(
            59, R"({"instrumentID":"rb2510","type":"s","clearFlag":)" + QByteArray(c.clearFlag) + "}", GetParam())));
        EXPECT_EQ(push.clearFlag, c.expected) << c.clearFlag;
        EXPECT_EQ(push.type, QStringLiteral("s"));
        EXPECT_EQ(push.toString(),
                  QStringLiteral("MarketPushInstrumentStatusMessage sessionid:2 instrumentid:rb2510 clearFlag:")
                      + c.shown);
    }
}

// Keeps one pair per item in list order, so dropped or reordered entries are noticed.
std::vector<std::pair<QString, int>> entriesOf(const QVector<ProductTradeStatusItem> &items)
{
    std::vector<std::pair<QString, int>> out;
    for (const ProductTradeStatusItem &item : items)
        out.emplace_back(item.productCd, item.tradeStatus);
    return out;
}

// The pushed codes map to other numbers: 10 to 0, 30 to 1, 20 to 2, 25 to 3, 40 to 4, 0 to 5 and
// 90 to 6. Anything else gives 5 as well, including 15, the string "20", the fraction 20.5 and a
// missing status.
TEST_P(StatusPushTest, ProductTradeStatusTranslatesTheCodes)
{
    const QByteArray payload = R"([{"productCd":"a","tradeStatus":10},{"productCd":"b","tradeStatus":30},)"
                               R"({"productCd":"c","tradeStatus":20},{"productCd":"d","tradeStatus":25},)"
                               R"({"productCd":"e","tradeStatus":40},{"productCd":"f","tradeStatus":0},)"
                               R"({"productCd":"g","tradeStatus":90},{"productCd":"h","tradeStatus":15},)"
                               R"({"productCd":"i","tradeStatus":"20"},{"productCd":"j"},7,)"
                               R"({"productCd":"AU","exchangeID":"SHFE","tradeStatus":20.5}])";
    MarketPushProductTradeStatusMessage domestic(6);
    ASSERT_TRUE(domestic.fromJson(pushFrame(60, payload, GetParam())));
    // The bare 7 in the array is not skipped but yields an entry with an empty product, so the
    // list has the array's 12 entries. The domestic message leaves SHFE out of the AU key.
    const std::vector<std::pair<QString, int>> expected = {
        {"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 4}, {"f", 5}, {"g", 6}, {"h", 5},
        {"i", 5}, {"j", 5}, {"", 5}, {"AU", 5},
    };
    EXPECT_EQ(entriesOf(domestic.tradeStatusList), expected);
    EXPECT_EQ(domestic.toString(), QStringLiteral("MarketPushProductTradeStatusMessage sessionid:6 productSize:12"));

    MarketPushOuterProductTradeStatusMessage overseas(6);
    ASSERT_TRUE(overseas.fromJson(pushFrame(
        60, R"([{"productCd":"CL","exchangeID":"NYMEX","tradeStatus":20},{"productCd":"GC","tradeStatus":30},3])",
        GetParam())));
    // Both parts of the key may be missing: GC without an exchange becomes "GC.", and the bare 3
    // becomes a lone dot with status 5.
    EXPECT_EQ(entriesOf(overseas.tradeStatusList),
              (std::vector<std::pair<QString, int>>{{"CL.NYMEX", 2}, {"GC.", 1}, {".", 5}}));
    EXPECT_EQ(overseas.toString(),
              QStringLiteral("MarketPushOuterProductTradeStatusMessage sessionid:6 productSize:3"));
}

TEST_P(StatusPushTest, ProductTradeStatusNeedsAnArray)
{
    MarketPushProductTradeStatusMessage object(6);
    // A single product object is not taken as a list of one, in either form.
    EXPECT_FALSE(object.fromJson(pushFrame(60, R"({"productCd":"AU","tradeStatus":20})", GetParam())));
    EXPECT_TRUE(object.tradeStatusList.isEmpty());

    // An empty array is refused plain and accepted, as an empty list, when it
    // came compressed.
    const bool compressed = GetParam() == PayloadForm::Compressed;
    MarketPushProductTradeStatusMessage domestic(6);
    EXPECT_EQ(domestic.fromJson(pushFrame(60, "[]", GetParam())), compressed);
    EXPECT_TRUE(domestic.tradeStatusList.isEmpty());
    MarketPushOuterProductTradeStatusMessage overseas(6);
    EXPECT_EQ(overseas.fromJson(pushFrame(60, "[]", GetParam())), compressed);
}

// Gives one run per payload form, named by formName.
INSTANTIATE_TEST_SUITE_P(Forms, StatusPushTest, testing::Values(PayloadForm::Plain, PayloadForm::Compressed),
                         [](const testing::TestParamInfo<PayloadForm> &info) { return formName(info.param); });

// Compressed data that unpacks to nothing is not the same as a compressed empty array, which is
// accepted. The refusal is checked for messages that expect an array and for those that expect an
// object.
TEST(StatusPushFrameTest, CompressedNothingIsRefused)
{
    // gzip of nothing is nothing: the decompressed text is empty.
    const QJsonObject frame = parseJson(R"({"opCode":60,"c":1,"data":""})");
    MarketPushProductTradeStatusMessage domestic(6);
    EXPECT_FALSE(domestic.fromJson(frame));
    MarketPushDealDetailMessage deal(6);
    EXPECT_FALSE(deal.fromJson(frame));
    MarketPushInstrumentStatusMessage status(6);
    EXPECT_FALSE(status.fromJson(frame));
}

// The data is not decoded at all: a frame without any, and one with a failing result and text that
// is not compressed despite its c mark, are both accepted.
TEST(StatusPushFrameTest, InstrumentRefreshNeedsNoData)
{
    const QByteArray frames[] = {R"({"opCode":200})", R"({"opCode":200,"result":5,"c":1,"data":"garbage"})"};
    for (const QByteArray &frame : frames) {
        MarketPushInstrumentRefreshMessage push(8);
        EXPECT_TRUE(push.fromJson(parseJson(frame))) << frame.constData();
        // The command must still be taken from the frame, even though nothing else in it is
        // needed.
        EXPECT_EQ(push.command, 200);
        EXPECT_EQ(push.toString(), QStringLiteral("MarketPushInstrumentRefreshMessage sessionid:8"));
    }
}

} // namespace
