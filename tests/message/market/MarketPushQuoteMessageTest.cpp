/*
 * Follows a quote push from its frame to the stored quote. A message decodes the payload into code
 * and value items, and applying an item to an InstrumentQuoteModel sets the field its code
 * selects. The parameterised tests send each payload plain and compressed; the expected results
 * agree except for an empty object. The other tests use handwritten frames or call innerParseImpl,
 * listFromJson and applyTo directly. Changes to a quote are found by comparing named snapshots of
 * its numbers, so a write to the wrong field shows up too.
 */
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "message/market/MarketPushOuterInstrumentQuoteMessage.h"
#include "message/market/QuoteFieldItem.h"
#include "model/InstrumentQuoteModel.h"

#include "PushFrame.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Every number of a quote with its name, so that a test can see exactly which
// fields an update touched.
std::vector<std::pair<const char *, double>> quoteFields(const InstrumentQuoteModel &q)
{
    // A numeric field left out here is invisible to changedFields, so a stray write to it would
    // pass. The names must match those in the table of EachCodeSetsItsOwnField.
    return {
        {"clearFlag", q.clearFlag}, {"updateTime", q.updateTime}, {"openPrice", q.openPrice},
        {"highestPrice", q.highestPrice}, {"lowestPrice", q.lowestPrice}, {"code6Price", q.code6Price},
        {"lastPrice", q.lastPrice}, {"volume", q.volume}, {"turnover", q.turnover},
        {"openInterest", q.openInterest}, {"preClosePrice", q.preClosePrice},
        {"preSettlementPrice", q.preSettlementPrice}, {"settlementPrice", q.settlementPrice},
        {"buyVolume", q.buyVolume}, {"sellVolume", q.sellVolume}, {"preOpenInterest", q.preOpenInterest},
        {"upperLimitPrice", q.upperLimitPrice}, {"lowerLimitPrice", q.lowerLimitPrice},
        {"bidPrice1", q.bidPrice1}, {"bidVolume1", q.bidVolume1}, {"askPrice1", q.askPrice1},
        {"askVolume1", q.askVolume1}, {"bidPrice2", q.bidPrice2}, {"bidVolume2", q.bidVolume2},
        {"askPrice2", q.askPrice2}, {"askVolume2", q.askVolume2}, {"bidPrice3", q.bidPrice3},
        {"bidVolume3", q.bidVolume3}, {"askPrice3", q.askPrice3}, {"askVolume3", q.askVolume3},
        {"bidPrice4", q.bidPrice4}, {"bidVolume4", q.bidVolume4}, {"askPrice4", q.askPrice4},
        {"askVolume4", q.askVolume4}, {"bidPrice5", q.bidPrice5}, {"bidVolume5", q.bidVolume5},
        {"askPrice5", q.askPrice5}, {"askVolume5", q.askVolume5},
    };
}

// Names of the fields whose values differ.
std::vector<std::string> changedFields(const InstrumentQuoteModel &before, const InstrumentQuoteModel &after)
{
    // Both lists come from the same function, so index i means the same field in each.
    const auto a = quoteFields(before);
    const auto b = quoteFields(after);
    std::vector<std::string> changed;
    for (size_t i = 0; i < a.size(); ++i) {
        // Overwriting a field with an equal value does not count as a change, so tests must push
        // values that differ from the stored ones.
        if (a[i].second != b[i].second)
            changed.push_back(a[i].first);
    }
    return changed;
}

std::vector<std::pair<int, double>> itemsOf(const QVector<QuoteFieldItem> &items)
{
    // Pairs can be compared and printed by gtest directly; the order of the items is kept.
    std::vector<std::pair<int, double>> out;
    for (const QuoteFieldItem &item : items)
        out.emplace_back(item.code, item.value);
    return out;
}

// Stateless fixture whose parameter is the payload form given to pushFrame.
class QuotePushTest : public testing::TestWithParam<PayloadForm>
{
};

TEST_P(QuotePushTest, DecodesTheUpdateAndAppliesOnlyItsCodes)
{
    const QByteArray payload = R"({"instrumentID":"rb2510","date":"20250102","time":"21:05:09","type":"1",)"
                               R"("quoteType":"L2","quote":{"5":3561.5,"11":120,"51":3561,"52":7}})";
    MarketPushInstrumentQuoteMessage push(7);
    ASSERT_TRUE(push.fromJson(pushFrame(50, payload, GetParam())));
    EXPECT_EQ(push.command, 50);
    EXPECT_EQ(push.instrumentID, QStringLiteral("rb2510"));
    EXPECT_EQ(push.date, QStringLiteral("20250102"));
    EXPECT_EQ(push.time, QStringLiteral("21:05:09"));
    EXPECT_EQ(push.type, QStringLiteral("1"));
    EXPECT_EQ(push.quoteType, QStringLiteral("L2"));
    // Hour, minute and second are derived from the time string, which is also kept as text.
    EXPECT_EQ(push.hour, 21);
    EXPECT_EQ(push.minute, 5);
    EXPECT_EQ(push.second, 9);
    // Keys in text order: "11" before "5".
    EXPECT_EQ(itemsOf(push.quote), (std::vector<std::pair<int, double>>{{11, 120}, {5, 3561.5}, {51, 3561}, {52, 7}}));
    EXPECT_EQ(push.toString(), QStringLiteral("MarketPushInstrumentQuoteMessage sessionid:7 instrumentid:rb2510 21:05:09"));

    // Start values differ from the pushed ones. openPrice and askPrice1 have no item in the push,
    // so they must survive it.
    InstrumentQuoteModel stored;
    stored.openPrice = 3550.0f;
    stored.volume = 100;
    stored.askPrice1 = 3562.0f;
    const InstrumentQuoteModel before = stored;
    for (const QuoteFieldItem &item : push.quote)
        item.applyTo(stored);
    // Names come back in the order of quoteFields, not of the push: lastPrice is listed before
    // volume although code 11 was applied before code 5.
    EXPECT_EQ(changedFields(before, stored),
              (std::vector<std::string>{"lastPrice", "volume", "bidPrice1", "bidVolume1"}));
    EXPECT_EQ(stored.lastPrice, 3561.5f);
    EXPECT_EQ(stored.volume, 120);
    EXPECT_EQ(stored.bidPrice1, 3561.0f);
    EXPECT_EQ(stored.bidVolume1, 7);
}

// The overseas key is the instrument, a dot and the exchange. An exchangeID that is not a string
// counts as absent, so the number 7 gives "CL2501." and not "CL2501.7".
TEST_P(QuotePushTest, OverseasKeyJoinsTheExchange)
{
    const struct
    {
        QByteArray payload;
        QString key;
    } cases[] = {
        {R"({"instrumentID":"CL2501","exchangeID":"NYMEX","time":"09:30:05"})", QStringLiteral("CL2501.NYMEX")},
        {R"({"instrumentID":"CL2501","time":"09:30:05"})", QStringLiteral("CL2501.")},
        {R"({"instrumentID":"CL2501","exchangeID":7,"time":"09:30:05"})", QStringLiteral("CL2501.")},
    };
    for (const auto &c : cases) {
        MarketPushOuterInstrumentQuoteMessage push(3);
        ASSERT_TRUE(push.fromJson(pushFrame(50, c.payload, GetParam())));
        EXPECT_EQ(push.instrumentID, c.key);
        EXPECT_EQ(push.toString(), "MarketPushOuterInstrumentQuoteMessage sessionid:3 instrumentid:" + c.key
                                       + " 09:30:05");
    }
}

TEST_P(QuotePushTest, PayloadRuleForPushes)
{
    // A push is parsed whatever result it carries.
    MarketPushInstrumentQuoteMessage failed(1);
    // The last argument puts result 3 into the frame; the message must keep that code and still
    // decode its data.
    EXPECT_TRUE(failed.fromJson(pushFrame(50, R"({"instrumentID":"rb2510"})", GetParam(), 3)));
    EXPECT_EQ(failed.result, 3);
    EXPECT_EQ(failed.instrumentID, QStringLiteral("rb2510"));

    // A payload of the wrong kind is refused in either form.
    MarketPushInstrumentQuoteMessage array(1);
    // The array holds a valid quote object, yet it is not unwrapped, and the ID stays empty.
    EXPECT_FALSE(array.fromJson(pushFrame(50, R"([{"instrumentID":"rb2510"}])", GetParam())));
    EXPECT_TRUE(array.instrumentID.isEmpty());

    // An empty object is refused plain, and accepted when it came compressed.
    MarketPushOuterInstrumentQuoteMessage empty(1);
    EXPECT_EQ(empty.fromJson(pushFrame(50, "{}", GetParam())), GetParam() == PayloadForm::Compressed);
}

// A price beyond what a float holds would be infinite in the quote: the push
// is refused with the field named in the log, whatever form it came in, on
// either connection and whichever key spells its code, so the stored quote
// keeps its last good values. A volume or the turnover that large is no
// price, and a price a float holds, however large or small, is taken.
TEST_P(QuotePushTest, PricesBeyondAFloatAreRefused)
{
    const struct
    {
        const char *quote;
        // Text the log must contain, or null when the push has to be accepted.
        const char *field;
    } cases[] = {
        {R"({"5":1e39})", "lastPrice"},
        {R"({"1":-1e39})", "openPrice"},
        {R"({"53":1.797e308})", "askPrice1"},
        {R"({"05":1e39,"5":1})", "lastPrice"},
        {R"({"69":3.5e38})", "askPrice5"},
        {R"({"8":1e39})", "无对应字段"},
        {R"({"92":3.4028234663852886e38,"91":-3.4028234663852886e38})", nullptr},
        {R"({"5":1e-45,"3":4.9e-324})", nullptr},
        {R"({"11":1e39,"12":1.797e308})", nullptr},
        {R"({"5":100000000})", nullptr},
    };
    // The accepted cases include both ends of the float range, 3.4028234663852886e38 and its
    // negative, and 4.9e-324, which merely underflows. "05" reads as code 5, so its 1e39 refuses
    // the push even though "5" itself holds a good price. Code 8 sets no field but is still
    // checked as a price.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quote);
        const QByteArray payload = QByteArray(R"({"instrumentID":"CL2501","exchangeID":"NYMEX","quote":)") + c.quote + "}";
        MarketPushInstrumentQuoteMessage domestic(1);
        MarketPushOuterInstrumentQuoteMessage overseas(1);
        // Created afresh for each case, so the counts below start from zero.
        LogCapture log;
        // A null field turns into true here, meaning accepted.
        EXPECT_EQ(domestic.fromJson(pushFrame(50, payload, GetParam())), !c.field);
        EXPECT_EQ(overseas.fromJson(pushFrame(50, payload, GetParam())), !c.field);
        if (!c.field) {
            EXPECT_EQ(log.countAt(QStringLiteral("行情推送已丢弃"), LogCapture::Error), 0);
            continue;
        }
        // A refused push leaves no items behind, not even the valid ones, so applying its quote
        // changes nothing.
        EXPECT_TRUE(domestic.quote.isEmpty());
        EXPECT_TRUE(overseas.quote.isEmpty());
        // Two errors, one from the domestic message and one from the overseas message.
        EXPECT_EQ(log.countAt(QStringLiteral("行情推送已丢弃"), LogCapture::Error), 2);
        EXPECT_EQ(log.count(QString::fromUtf8(c.field)), 2) << log.messages().join('\n').toStdString();
    }
}

// The form's name goes into the test name, so a failure shows whether plain or compressed input
// caused it.
INSTANTIATE_TEST_SUITE_P(Forms, QuotePushTest, testing::Values(PayloadForm::Plain, PayloadForm::Compressed),
                         [](const testing::TestParamInfo<PayloadForm> &info) { return formName(info.param); });

// The frames have, in turn, no data, JSON text in a string without the c mark, the same text
// marked c but not compressed, an object marked c, and an empty string marked c. Each must be
// refused with the message left unfilled.
TEST(QuotePushFrameTest, UndecodableFramesAreRefused)
{
    const QByteArray frames[] = {
        R"({"opCode":50})",
        R"({"opCode":50,"data":"{\"instrumentID\":\"rb2510\"}"})",
        R"({"opCode":50,"c":1,"data":"{\"instrumentID\":\"rb2510\"}"})",
        R"({"opCode":50,"c":1,"data":{"instrumentID":"rb2510"}})",
        R"({"opCode":50,"c":1,"data":""})",
    };
    for (const QByteArray &frame : frames) {
        MarketPushInstrumentQuoteMessage push(1);
        EXPECT_FALSE(push.fromJson(parseJson(frame))) << frame.constData();
        EXPECT_TRUE(push.instrumentID.isEmpty());
    }
}

// Two characters are taken at offsets 0, 3 and 6, and a part that is not a number becomes 0. For
// "9:30:05" these are "9:", "0:" and "5", which gives 00:00:05. "23:59" has nothing at offset 6,
// so its seconds are 0.
TEST(QuotePushTimeTest, TimeIsReadByPosition)
{
    const struct
    {
        const char *time;
        int hour, minute, second;
        const char *shown;
    } cases[] = {
        {"21:05:09", 21, 5, 9, "21:05:09"},
        {"9:30:05", 0, 0, 5, "00:00:05"},
        {"", 0, 0, 0, "00:00:00"},
        {"ab:cd:ef", 0, 0, 0, "00:00:00"},
        {"23:59", 23, 59, 0, "23:59:00"},
    };
    for (const auto &c : cases) {
        MarketPushInstrumentQuoteMessage push(12);
        QJsonObject payload{{"instrumentID", "ag2506"}, {"time", c.time}};
        push.innerParseImpl(payload);
        EXPECT_EQ(push.hour, c.hour) << c.time;
        EXPECT_EQ(push.minute, c.minute) << c.time;
        EXPECT_EQ(push.second, c.second) << c.time;
        // The text is rebuilt from the parsed numbers and padded to two digits, so it can differ
        // from the time that was pushed.
        EXPECT_EQ(push.toString(),
                  QStringLiteral("MarketPushInstrumentQuoteMessage sessionid:12 instrumentid:ag2506 ") + c.shown);
    }
}

// Price codes pass through float, so 0.1 becomes double(0.1f); code 12 keeps the full double; the
// other codes shown here drop the fraction toward zero, so 120.9 gives 120 and -5.7 gives -5.
// Strings and null read as 0, unlike the lenient K-line fields. The key 65541 is 65536 + 5 and
// narrows to code 5, yet its 0.1 becomes 0, so the precision follows the key before narrowing.
TEST(QuoteFieldItemTest, ValuesTakeThePrecisionOfTheirCode)
{
    const struct
    {
        const char *json;
        int code;
        double value;
    } cases[] = {
        {R"({"5":0.1})", 5, double(0.1f)},
        {R"({"8":0.1})", 8, double(0.1f)},
        {R"({"15":0.1})", 15, double(0.1f)},
        {R"({"69":0.1})", 69, double(0.1f)},
        {R"({"92":0.1})", 92, double(0.1f)},
        {R"({"12":12345678.91})", 12, 12345678.91},
        {R"({"11":120.9})", 11, 120},
        {R"({"11":-5.7})", 11, -5},
        {R"({"70":9.9})", 70, 9},
        {R"({"7":2.5})", 7, 2},
        {R"({"50":0.1})", 50, 0},
        {R"({"5":"3561"})", 5, 0},
        {R"({"5":null})", 5, 0},
        {R"({"ab":7.7})", 0, 7},
        {R"({"65541":0.1})", 5, 0},
    };
    for (const auto &c : cases) {
        // Fresh outputs per case, so that the size check sees the items of this one key.
        QVector<QuoteFieldItem> items;
        QString refusal;
        ASSERT_TRUE(QuoteFieldItem::listFromJson(parseJson(c.json), items, refusal)) << c.json;
        ASSERT_EQ(items.size(), 1) << c.json;
        EXPECT_EQ(items[0].code, c.code) << c.json;
        EXPECT_EQ(items[0].value, c.value) << c.json;
    }
}

TEST(QuoteFieldItemTest, EachCodeSetsItsOwnField)
{
    // Codes outside this table and the book below must leave the quote untouched.
    std::vector<std::pair<int, const char *>> table = {
        {1, "openPrice"}, {2, "highestPrice"}, {3, "lowestPrice"}, {4, "preClosePrice"}, {5, "lastPrice"},
        {6, "code6Price"}, {11, "volume"}, {12, "turnover"}, {13, "openInterest"}, {14, "preOpenInterest"},
        {15, "preSettlementPrice"}, {16, "settlementPrice"}, {41, "buyVolume"}, {42, "sellVolume"},
        {91, "upperLimitPrice"}, {92, "lowerLimitPrice"},
    };
    // The order matters, since a name's index gives its code: five levels of bid price, bid
    // volume, ask price and ask volume.
    static const char *const book[] = {
        "bidPrice1", "bidVolume1", "askPrice1", "askVolume1", "bidPrice2", "bidVolume2", "askPrice2",
        "askVolume2", "bidPrice3", "bidVolume3", "askPrice3", "askVolume3", "bidPrice4", "bidVolume4",
        "askPrice4", "askVolume4", "bidPrice5", "bidVolume5", "askPrice5", "askVolume5",
    };
    // Index 0 is code 51, bidPrice1, and index 19 is code 70, askVolume5. The third level's bid
    // price has index 8 and so code 59.
    for (int i = 0; i < 20; ++i)
        table.emplace_back(51 + i, book[i]);

    // The sweep goes past both ends of the table and through its gaps, so codes without a field
    // are tested too.
    for (int code = -1; code <= 100; ++code) {
        const InstrumentQuoteModel before;
        InstrumentQuoteModel after;
        // 42 must differ from the default of each field, or a correct write would not be seen as a
        // change.
        QuoteFieldItem{qint16(code), 42.0}.applyTo(after);
        // Stays empty for an unmapped code, which then demands that nothing changed.
        std::vector<std::string> expected;
        for (const auto &entry : table) {
            if (entry.first == code)
                expected.push_back(entry.second);
        }
        EXPECT_EQ(changedFields(before, after), expected) << "code " << code;
    }

    // A pushed absent price replaces the stored one; a later item of the same
    // code wins.
    InstrumentQuoteModel stored;
    stored.lastPrice = 3561.5f;
    QVector<QuoteFieldItem> items;
    QString refusal;
    // 100000000 is the absent price and is exact as a float, so it passes the range check and
    // compares equal after the conversion.
    ASSERT_TRUE(QuoteFieldItem::listFromJson(parseJson(R"({"5":100000000})"), items, refusal));
    for (const QuoteFieldItem &item : items)
        item.applyTo(stored);
    EXPECT_EQ(stored.lastPrice, InstrumentQuoteModel::absentPrice);
    QuoteFieldItem{5, 1.0}.applyTo(stored);
    QuoteFieldItem{5, 2.0}.applyTo(stored);
    EXPECT_EQ(stored.lastPrice, 2.0f);
}

} // namespace
