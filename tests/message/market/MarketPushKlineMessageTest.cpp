/*
 * Feeds pushed K-line JSON to the domestic and overseas messages and to PushKlineBar, then checks
 * the bars and the records made from them. The parameterised tests wrap a payload with pushFrame
 * and run once per PayloadForm, so both forms must decode alike. The remaining tests skip the
 * frame and pass parsed JSON straight in. Bars from the shared template differ in minute and
 * close, so a list of minutes is enough to tell which bars were taken.
 */
#include "message/market/MarketPushKlineMessage.h"
#include "message/market/MarketPushOuterKlineMessage.h"
#include "message/market/PushKlineBar.h"
#include "model/sinalKlineData.h"

#include "PushFrame.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The close is written in general number format, so 1e39 becomes 1e+39, which is still a valid
// JSON number.
QByteArray bar(int minute, double close)
{
    // arg() fills the lowest-numbered marker left, so the minute must be passed before the close.
    return QStringLiteral(R"({"kLineType":1,"customValue":3,"year":2025,"month":1,"day":2,"hour":21,)"
                          R"("minute":%1,"second":0,"high":3570.5,"open":3560,"low":3555,"close":%2,)"
                          R"("settlement":3561.25,"volume":1520,"turnover":54123456.5,"oi":1203456.9,)"
                          R"("endDate":20250102,"endTime":210600})")
        .arg(minute)
        .arg(close)
        .toUtf8();
}

// The order of the bars is kept, so comparing the result checks both which bars were read and
// their sequence.
std::vector<int> minutesOf(const QVector<PushKlineBar> &bars)
{
    std::vector<int> minutes;
    for (const PushKlineBar &b : bars)
        minutes.push_back(b.minute);
    return minutes;
}

// Holds no state; it exists so that GetParam() can supply the payload form.
class KlinePushTest : public testing::TestWithParam<PayloadForm>
{
};

// When the first key holds no array, the later keys are not tried: "1" with a bare object gives no
// bars although "5" has a valid one.
TEST_P(KlinePushTest, OnlyTheFirstKeyIsRead)
{
    const struct
    {
        const char *name;
        QByteArray klines;
        std::vector<int> minutes;
    } cases[] = {
        {"FirstOfTwoKeys", "{\"1\":[" + bar(1, 3561) + "," + bar(2, 3562) + "],\"5\":[" + bar(5, 3565) + "]}", {1, 2}},
        // Keys in text order: "10" comes before "5".
        {"TextOrder", "{\"5\":[" + bar(5, 3565) + "],\"10\":[" + bar(10, 3570) + "]}", {10}},
        {"FirstMemberNotAnArray", "{\"1\":" + bar(1, 3561) + ",\"5\":[" + bar(5, 3565) + "]}", {}},
        {"ElementsThatAreNotObjectsSkipped", "{\"1\":[7,\"x\"," + bar(3, 3563) + ",null]}", {3}},
        {"NoKey", "{}", {}},
        {"NotAnObject", "[" + bar(1, 3561) + "]", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MarketPushKlineMessage push(5);
        // The klines value is spliced in as raw JSON, so a case can use the wrong kind. The push
        // must still be accepted when no bar comes out of it.
        ASSERT_TRUE(push.fromJson(
            pushFrame(51, R"({"instrumentID":"rb2510","type":"k","klines":)" + c.klines + "}", GetParam())));
        EXPECT_EQ(push.instrumentID, QStringLiteral("rb2510"));
        EXPECT_EQ(push.type, QStringLiteral("k"));
        EXPECT_EQ(minutesOf(push.klines), c.minutes);
    }
}

TEST_P(KlinePushTest, OverseasKeyJoinsTheExchange)
{
    MarketPushOuterKlineMessage push(9);
    ASSERT_TRUE(push.fromJson(pushFrame(
        51, R"({"instrumentID":"CL2501","exchangeID":"NYMEX","klines":{"1":[)" + bar(1, 71.5) + "]}}", GetParam())));
    EXPECT_EQ(push.instrumentID, QStringLiteral("CL2501.NYMEX"));
    ASSERT_EQ(push.klines.size(), 1);
    EXPECT_EQ(push.klines[0].close, 71.5);
    EXPECT_EQ(push.toString(), QStringLiteral("MarketPushOuterKlineMessage sessionid:9 instrumentid:CL2501.NYMEX"));

    // Without an exchangeID the dot stays at the end of the key, and absent klines give an empty
    // list instead of a refusal.
    MarketPushOuterKlineMessage noExchange(9);
    ASSERT_TRUE(noExchange.fromJson(pushFrame(51, R"({"instrumentID":"CL2501"})", GetParam())));
    EXPECT_EQ(noExchange.instrumentID, QStringLiteral("CL2501."));
    EXPECT_TRUE(noExchange.klines.isEmpty());
}

// Runs the suite once per form. The lambda's result becomes part of the test name, so it must be
// unique and made of characters gtest permits.
INSTANTIATE_TEST_SUITE_P(Forms, KlinePushTest, testing::Values(PayloadForm::Plain, PayloadForm::Compressed),
                         [](const testing::TestParamInfo<PayloadForm> &info) { return formName(info.param); });

// A value of the wrong kind does not reject the bar: numeric strings are converted, booleans count
// as 1 or 0, and what cannot be read becomes 0, "nan" included.
TEST(PushKlineBarTest, BarsAreReadLeniently)
{
    const struct
    {
        const char *json;
        // Year and month hold 16 bits: 70000 - 65536 leaves 4464, while 300 fits. The 32-bit
        // volume turns 4294967297, which is 2^32 + 1, into 1.
        qint16 year;
        qint16 month;
        double high;
        qint32 volume;
        double oi;
    } cases[] = {
        {R"({"year":2025,"month":1,"high":3570.5,"volume":1520,"oi":12.5})", 2025, 1, 3570.5, 1520, 12.5},
        {R"({"year":"2025","month":"1","high":"3570.5","volume":"1520","oi":"12.5"})", 2025, 1, 3570.5, 1520, 12.5},
        {R"({"year":true,"month":false,"high":true,"volume":true,"oi":false})", 1, 0, 1.0, 1, 0.0},
        // Numbers round half up; a fraction in a string is not an integer.
        {R"({"year":2024.5,"month":-2.5,"high":1e3,"volume":"12.5","oi":-3})", 2025, -2, 1000.0, 0, -3.0},
        {R"({"year":null,"month":[1],"high":"abc","volume":{},"oi":"nan"})", 0, 0, 0.0, 0, 0.0},
        // Narrowed by keeping the low bits.
        {R"({"year":70000,"month":300,"volume":4294967297})", 4464, 300, 0.0, 1, 0.0},
        {R"({})", 0, 0, 0.0, 0, 0.0},
    };
    for (const auto &c : cases) {
        const PushKlineBar b = PushKlineBar::fromJson(parseJson(c.json));
        EXPECT_EQ(b.year, c.year) << c.json;
        EXPECT_EQ(b.month, c.month) << c.json;
        EXPECT_EQ(b.high, c.high) << c.json;
        EXPECT_EQ(b.volume, c.volume) << c.json;
        EXPECT_EQ(b.oi, c.oi) << c.json;
    }
}

TEST(PushKlineBarTest, EveryBarBecomesOneListenerRecord)
{
    // The klines object sits under "k" so that value("k") yields the QJsonValue that
    // listFromKlines takes.
    const QVector<PushKlineBar> bars = PushKlineBar::listFromKlines(
        parseJson("{\"k\":{\"1\":[" + bar(1, 3561) + "," + bar(2, 3562.1) + "]}}").value("k"));
    ASSERT_EQ(bars.size(), 2);
    const PushKlineBar &first = bars[0];
    EXPECT_EQ(first.kLineType, 1);
    EXPECT_EQ(first.customValue, 3);
    EXPECT_EQ(first.settlement, 3561.25);
    EXPECT_EQ(first.turnover, 54123456.5);
    EXPECT_EQ(first.endDate, 20250102);
    EXPECT_EQ(first.endTime, 210600);

    // A bar knows neither its instrument nor how many bars came with it, so the caller passes
    // both.
    const sinalKlineData data = bars[1].toSinalKlineData(QStringLiteral("rb2510"), qint16(bars.size()));
    EXPECT_EQ(data.instrumentID, QStringLiteral("rb2510"));
    EXPECT_EQ(data.barCount, 2);
    EXPECT_EQ(data.kLineType, 1);
    EXPECT_EQ(data.year, 2025);
    EXPECT_EQ(data.month, 1);
    EXPECT_EQ(data.day, 2);
    EXPECT_EQ(data.hour, 21);
    EXPECT_EQ(data.minute, 2);
    EXPECT_EQ(data.second, 0);
    EXPECT_EQ(data.high, 3570.5f);
    EXPECT_EQ(data.open, 3560.0f);
    EXPECT_EQ(data.low, 3555.0f);
    // The record holds prices as floats. 3562.1 has no exact binary form, so the expected value
    // needs the f suffix to compare equal.
    EXPECT_EQ(data.close, 3562.1f);
    EXPECT_EQ(data.settlement, 3561.25f);
    EXPECT_EQ(data.volume, 1520);
    EXPECT_EQ(data.turnover, 54123456.5);
    // Open interest is truncated toward zero.
    EXPECT_EQ(data.oi, 1203456);
    EXPECT_EQ(data.endDate, 20250102);
    EXPECT_EQ(data.endTime, 210600);

    // The record's month is narrower than the bar's: 300 is 256 + 44, so 44 remains.
    PushKlineBar wide;
    wide.month = 300;
    wide.oi = -7.9;
    const sinalKlineData narrowed = wide.toSinalKlineData(QString(), 1);
    EXPECT_EQ(narrowed.month, 44);
    EXPECT_EQ(narrowed.oi, -7);
}

// A bar with a price beyond what a float holds would be drawn at infinity:
// it is logged and skipped, and the push's other bars are taken.
TEST(PushKlineBarTest, BarsWithAPriceBeyondAFloatAreSkipped)
{
    // Must exist before the bars are parsed, or their errors would not be counted.
    LogCapture log;
    QByteArray bars = bar(1, 3561) + "," + bar(2, 1e39) + "," + bar(3, 3562);
    // The string "-1e39" shows that the range check also covers converted strings and negative
    // prices.
    bars += "," + bar(4, 3563).replace("\"high\":3570.5", "\"high\":\"-1e39\"");
    // Bar 5 stays: 3.4e38 is just below the float maximum of about 3.4028e38, and a tiny
    // settlement is no overflow.
    bars += "," + bar(5, 3.4e38).replace("\"settlement\":3561.25", "\"settlement\":1e-45");
    const QVector<PushKlineBar> read = PushKlineBar::listFromKlines(parseJson("{\"k\":{\"1\":[" + bars + "]}}").value("k"));
    EXPECT_EQ(minutesOf(read), (std::vector<int>{1, 3, 5}));
    // The logged position counts from 1 over the pushed array, skipped bars included, so minute 4
    // is still the fourth bar.
    EXPECT_EQ(log.countAt(QStringLiteral("第2根K线的close超出浮点数所能表示的范围"), LogCapture::Error), 1);
    EXPECT_EQ(log.countAt(QStringLiteral("第4根K线的high超出浮点数所能表示的范围"), LogCapture::Error), 1);
}

TEST(KlinePushTextTest, DescribesTheInstrument)
{
    MarketPushKlineMessage push(5);
    // The ID contains %25, which a further arg() call would take for a marker; the text must show
    // it unchanged.
    push.innerParseImpl(parseJson(R"({"instrumentID":"rb%2510"})"));
    EXPECT_EQ(push.toString(), QStringLiteral("MarketPushKlineMessage sessionid:5 instrumentid:rb%2510"));
}

} // namespace
