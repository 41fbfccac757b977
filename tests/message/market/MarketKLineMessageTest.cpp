/*
 * Runs one set of request and answer checks over four K-line message classes, with plain and with
 * compressed answers. A table row hides the concrete class behind a factory and a reader of its
 * bar map, so the shared test bodies work on MarketMessageBase. The fixture's parse() builds a
 * message for key(), wraps the given entries in an answer, feeds it to fromJson and hands back
 * what the map holds for that key. The tests after the instantiation need no such parameters: they
 * cover key forms, a default bar and payload outcomes.
 */
#include "message/market/MarketGetDayKLineMessage.h"
#include "message/market/MarketGetOuterDayKLineMessage.h"
#include "message/market/MarketGetOuterWeekKLineMessage.h"
#include "message/market/MarketGetWeekKLineMessage.h"

#include "message/market/RequestAnswer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using KLineMap = QMap<QString, InstrumentKLineData>;

// The four classes differ in command, class name and key form only.
struct KLineClass
{
    // Compared with the start of toString(), so it has to spell the class name exactly.
    const char *name;
    std::function<std::unique_ptr<MarketMessageBase>(const QString &, qint64, qint32)> make;
    // Casts without a check, so it may be given only a message built by make of the same row. It
    // returns a copy of the map, which outlives the message.
    std::function<KLineMap(MarketMessageBase &)> klinedata;
    // Shared by the domestic and the overseas class of one period, so it does not tell the two
    // apart.
    int command;
    bool outer;
};

// The lambdas capture nothing: the message type is fixed by the template argument, which make and
// klinedata of one row therefore share.
template <typename Message>
KLineClass klineClass(const char *name, int command, bool outer)
{
    return {name,
            [](const QString &key, qint64 timestamp, qint32 count) {
                // Session 12 is the number WritesTheRequest expects in the request text and in
                // toString().
                return std::make_unique<Message>(12, key, timestamp, count);
            },
            [](MarketMessageBase &m) { return static_cast<Message &>(m).klinedata; }, command,
            outer};
}

const KLineClass klineClasses[] = {
    klineClass<MarketGetDayKLineMessage>("MarketGetDayKLineMessage", 111, false),
    klineClass<MarketGetWeekKLineMessage>("MarketGetWeekKLineMessage", 112, false),
    klineClass<MarketGetOuterDayKLineMessage>("MarketGetOuterDayKLineMessage", 111, true),
    klineClass<MarketGetOuterWeekKLineMessage>("MarketGetOuterWeekKLineMessage", 112, true),
};

class KLineTest : public ::testing::TestWithParam<std::tuple<KLineClass, AnswerForm>>
{
protected:
    const KLineClass &cls() const { return std::get<0>(GetParam()); }
    AnswerForm form() const { return std::get<1>(GetParam()); }
    QString key() const { return cls().outer ? "AB2412.XYZ" : "rb2405"; }

    // Builds the id members of an answer entry without braces, so callers can append more.
    // Overseas, "AB2412.XYZ" becomes instrumentID "AB2412" and exchangeID "XYZ".
    QByteArray idMembers(const QString &forKey) const
    {
        if (!cls().outer)
            return "\"instrumentID\":\"" + forKey.toUtf8() + "\"";
        // An overseas key must contain a point, as parts.at(1) has no element to return otherwise.
        const QStringList parts = forKey.split('.');
        return "\"instrumentID\":\"" + parts.at(0).toUtf8() + "\",\"exchangeID\":\""
               + parts.at(1).toUtf8() + "\"";
    }

    // The entry of key() after parsing answer entries (members after the ids).
    InstrumentKLineData parse(const QByteArrayList &entries)
    {
        // Several entries end up in one answer, which lets a test send the same instrument twice
        // in a single fromJson call.
        QByteArrayList elements;
        for (const QByteArray &entry : entries)
            elements << "{" + entry + "}";
        const auto message = cls().make(key(), 0, 200);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this
        // method returns one.
        EXPECT_TRUE(
            message->fromJson(answerOf("{\"klinedata\":[" + elements.join(',') + "]}", form())));
        const KLineMap map = cls().klinedata(*message);
        // The map must hold the requested key and no other, even when the answer names an
        // instrument that was not asked for.
        EXPECT_EQ(map.keys(), QStringList{key()});
        return map.value(key());
    }
};

TEST_P(KLineTest, WritesTheRequest)
{
    // An overseas instrument is sent as an object with its exchange, a domestic one as a bare
    // string.
    const QString list
        = cls().outer ? R"([{"exchangeID":"XYZ","instrumentID":"AB2412"}])" : R"(["rb2405"])";
    const auto recent = cls().make(key(), 0, 200);
    // The command is filled in first; being a number, it cannot bring in a marker that the second
    // arg() would replace.
    EXPECT_EQ(QString::fromUtf8(requestText(*recent)),
              QString(R"({"command":%1,"count":200,"instrumentList":%2,"session":12,"version":1})")
                  .arg(cls().command)
                  .arg(list));
    // With timestamp 0 the request above has no "timestamp" member; a non-zero one is written in
    // full, beyond 32 bits.
    const auto earlier = cls().make(key(), 1704412800000, 50);
    EXPECT_EQ(
        QString::fromUtf8(requestText(*earlier)),
        QString(
            R"({"command":%1,"count":50,"instrumentList":%2,"session":12,"timestamp":1704412800000,"version":1})")
            .arg(cls().command)
            .arg(list));
    EXPECT_EQ(recent->toString(), QString("%1 sessionid:12 instruments:%2").arg(cls().name, key()));
    // value() gives a default entry for an absent key too, so these lines check the content, not
    // that the key is present.
    const KLineMap fresh = cls().klinedata(*recent);
    EXPECT_TRUE(fresh.value(key()).kline.isEmpty());
    EXPECT_EQ(fresh.value(key()).partialkline.startIndex, -1);
}

TEST_P(KLineTest, ReadsBarsAndThePartialBar)
{
    // Three elements of different quality: a complete bar, a bare number, and a bar whose values
    // have unexpected types.
    const InstrumentKLineData data = parse({idMembers(key()) + R"(,
        "kline": [
            {"ts": 1704412800000, "startDate": 20240105, "startTime": 2100, "endDate": 20240105,
             "endTime": 1500, "tradingDay": 20240105, "open": 3500.5, "high": 3550, "low": 3490,
             "close": 3520, "volume": 1200, "value": 4.2e9, "oi": 30000, "settlement": 3515.5,
             "fin": 1, "startIndex": 7, "endIndex": 9, "startFlag": true, "endFlag": true},
            5,
            {"startDate": "20240108", "volume": 12.6, "open": "3500.5", "fin": true, "oi": null}
        ],
        "partialkline": {"startDate": 20240109, "close": 3600, "fin": false})"});
    // Has to stop the test on a wrong size, since at(0) to at(2) below would go out of range.
    ASSERT_EQ(data.kline.size(), 3);
    const KLineModel &b = data.kline.at(0);
    EXPECT_EQ(b.ts, 1704412800000);
    EXPECT_EQ(b.startDate, 20240105);
    EXPECT_EQ(b.startTime, 2100);
    EXPECT_EQ(b.endDate, 20240105);
    EXPECT_EQ(b.endTime, 1500);
    EXPECT_EQ(b.tradingDay, 20240105);
    EXPECT_EQ(b.open, 3500.5);
    EXPECT_EQ(b.high, 3550);
    EXPECT_EQ(b.low, 3490);
    EXPECT_EQ(b.close, 3520);
    EXPECT_EQ(b.volume, 1200);
    EXPECT_EQ(b.value, 4.2e9);
    EXPECT_EQ(b.oi, 30000);
    EXPECT_EQ(b.settlement, 3515.5);
    EXPECT_EQ(b.fin, 1);
    // minute-only keys are not read from day and week bars
    EXPECT_EQ(b.startIndex, -1);
    // The answer said 9, so 0 is the untouched default; startIndex above starts from -1 instead.
    EXPECT_EQ(b.endIndex, 0);
    EXPECT_FALSE(b.startFlag);
    EXPECT_FALSE(b.endFlag);

    // The bare 5 is not dropped: it becomes a default bar and keeps its place, so the following
    // bar stays at index 2.
    const KLineModel &number = data.kline.at(1);
    EXPECT_EQ(number.ts, 0);
    EXPECT_EQ(number.startDate, 0);
    EXPECT_EQ(number.close, 0);
    EXPECT_EQ(number.startIndex, -1);

    // Lenient conversion: numeric strings are read as numbers, 12.6 rounds to 13, true gives 1 and
    // null gives 0.
    const KLineModel &loose = data.kline.at(2);
    EXPECT_EQ(loose.startDate, 20240108);
    EXPECT_EQ(loose.volume, 13);
    EXPECT_EQ(loose.open, 3500.5);
    EXPECT_EQ(loose.fin, 1);
    EXPECT_EQ(loose.oi, 0);

    EXPECT_EQ(data.partialkline.startDate, 20240109);
    EXPECT_EQ(data.partialkline.close, 3600);
    EXPECT_EQ(data.partialkline.fin, 0);
    EXPECT_EQ(data.partialkline.startIndex, -1);
}

TEST_P(KLineTest, VariantReadsOfBarValues)
{
    // volume is rounded, so 12.4 gives 12 and 12.6 gives 13, while text that is no number, null
    // and an array give 0. fin is reduced to 0 or 1 instead: 2 and 0.5 both give 1, which rounding
    // or truncating alone would not explain.
    const struct
    {
        const char *bar;
        qint32 volume;
        qint16 fin;
    } cases[] = {
        {R"({"volume": 12.4})", 12, 0},
        {R"({"volume": 12.6})", 13, 0},
        {R"({"volume": "15"})", 15, 0},
        {R"({"volume": "abc"})", 0, 0},
        {R"({"volume": null})", 0, 0},
        {R"({"volume": true, "fin": 2})", 1, 1},
        {R"({"volume": [1], "fin": 0.5})", 0, 1},
        {R"({"fin": "1"})", 0, 1},
        {R"({"fin": 0})", 0, 0},
    };
    for (const auto &c : cases) {
        const InstrumentKLineData data
            = parse({idMembers(key()) + ",\"kline\":[" + QByteArray(c.bar) + "]"});
        // Guards the at(0) calls below; a failure here also skips the remaining rows.
        ASSERT_EQ(data.kline.size(), 1) << c.bar;
        EXPECT_EQ(data.kline.at(0).volume, c.volume) << c.bar;
        EXPECT_EQ(data.kline.at(0).fin, c.fin) << c.bar;
    }
}

TEST_P(KLineTest, NullPartialKeepsTheLastMissingPartialReplacesIt)
{
    const QByteArray partial = R"("partialkline": {"startDate": 20240109})";
    // Bars of repeated entries add up, but the partial bar follows the latest entry. In "bar then
    // null" the first entry sets 20240109 and the null leaves it, giving 1 + 1 = 2 bars and
    // 20240109. In "bar then missing" the second entry has no such member, so the date falls back
    // to 0. An object in place of the "kline" array yields no bars, yet the answer still parses.
    const struct
    {
        const char *name;
        QByteArrayList entries;
        int bars;
        // 0 stands for a default partial bar, as no row sends that date.
        qint32 partialStartDate;
    } cases[] = {
        {"null", {idMembers(key()) + R"(,"kline":[{}],"partialkline":null)"}, 1, 0},
        {"missing", {idMembers(key()) + R"(,"kline":[{}])"}, 1, 0},
        {"bar then null",
         {idMembers(key()) + ",\"kline\":[{}]," + partial,
          idMembers(key()) + R"(,"kline":[{}],"partialkline":null)"},
         2,
         20240109},
        {"bar then missing",
         {idMembers(key()) + ",\"kline\":[{}]," + partial, idMembers(key()) + R"(,"kline":[{}])"},
         2,
         0},
        {"unrequested instrument",
         {idMembers(cls().outer ? "ZZ9.XYZ" : "zz9") + ",\"kline\":[{}]," + partial},
         0,
         0},
        {"no kline array", {idMembers(key()) + R"(,"kline":{"ts":1},"partialkline":null)"}, 0, 0},
    };
    for (const auto &c : cases) {
        const InstrumentKLineData data = parse(c.entries);
        EXPECT_EQ(data.kline.size(), c.bars) << c.name;
        EXPECT_EQ(data.partialkline.startDate, c.partialStartDate) << c.name;
        // Holds after a replacement as well, so the partial bar is reset to its defaults and not
        // merely zeroed.
        EXPECT_EQ(data.partialkline.startIndex, -1) << c.name;
    }
}

// Four classes times two answer forms make eight runs of each parameterised test.
INSTANTIATE_TEST_SUITE_P(Classes, KLineTest,
                         ::testing::Combine(::testing::ValuesIn(klineClasses),
                                            ::testing::Values(AnswerForm::Plain,
                                                              AnswerForm::Compressed)),
                         CaseFormName());

TEST(KLineKeyTest, OverseasKeyWithoutPointIsNotSent)
{
    // Without a point there is no exchange to send, so the list goes out empty, while toString()
    // still shows the key as given.
    MarketGetOuterWeekKLineMessage message(7, "AB2412", 0, 200);
    EXPECT_EQ(requestText(message),
              R"({"command":112,"count":200,"instrumentList":[],"session":7,"version":1})");
    EXPECT_EQ(message.toString(), "MarketGetOuterWeekKLineMessage sessionid:7 instruments:AB2412");

    // the domestic form of the same answer entry does not match an overseas key
    MarketGetOuterDayKLineMessage outer(7, "AB2412.XYZ", 0, 200);
    // The full key stands in instrumentID and exchangeID is absent. Parsing succeeds, but the bar
    // is not stored under the requested key.
    ASSERT_TRUE(outer.fromJson(answerOf(
        R"({"klinedata":[{"instrumentID":"AB2412.XYZ","kline":[{}]}]})", AnswerForm::Plain)));
    EXPECT_TRUE(outer.klinedata.value("AB2412.XYZ").kline.isEmpty());
}

TEST(KLineModelTest, DefaultBar)
{
    // A const object without an initialiser compiles only if the type sets up its own defaults.
    const KLineModel bar;
    EXPECT_EQ(bar.startIndex, -1);
    EXPECT_EQ(bar.ts, 0);
    EXPECT_EQ(bar.fin, 0);
    EXPECT_FALSE(bar.startFlag);
}

TEST(KLineAnswerTest, PayloadOutcomes)
{
    // Holds exactly one bar, so the count below is 1 when the payload was taken and 0 when it was
    // not.
    const QByteArray data = R"({"klinedata":[{"instrumentID":"rb2405","kline":[{"ts":1}]}]})";
    for (const AnswerOutcome &o : payloadOutcomes(data)) {
        MarketGetDayKLineMessage message(1, "rb2405", 0, 200);
        // Must come before the count, as nothing else here gives the message an answer.
        expectOutcome(message, o, MarketAnswerReader::EmptySucceeds);
        EXPECT_EQ(message.klinedata.value("rb2405").kline.size(), o.fillsRecords ? 1 : 0) << o.name;
    }
}

} // namespace
