/*
 * Checks the request text and the answer reading of the domestic and the overseas minute K-line
 * messages with one set of tests. A MinuteClass hides the concrete type behind a factory and an
 * accessor, so the parameterised tests can build a message, hand it an answer through fromJson and
 * read the bars back by instrument key. The key given at construction ties these steps together:
 * it shapes the request, it is in klinedata before an answer arrives, and the bars are looked up
 * under it. Two plain tests add the overseas key forms and the payload outcomes.
 */
#include "message/market/MarketGetMinuteKLineDateMessage.h"
#include "message/market/MarketGetOuterMinuteKLineDateMessage.h"

#include "message/market/RequestAnswer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using KLineMap = QMap<QString, InstrumentKLineData>;

struct MinuteClass
{
    const char *name;
    std::function<std::unique_ptr<MarketMessageBase>(const QString &, qint64, qint32, qint32)> make;
    std::function<KLineMap(MarketMessageBase &)> klinedata;
    bool outer;
};

template <typename Message>
MinuteClass minuteClass(const char *name, bool outer)
{
    // Factory and accessor come from the same Message type, which is what makes the unchecked
    // static_cast valid: give klinedata a message built by the make of the same MinuteClass.
    return {name,
            [](const QString &key, qint64 datetime, qint32 minuteUnit, qint32 count) {
                // Session 12 is fixed here and comes back as "session":12 in the expected requests
                // and as sessionid:12 in the expected toString text.
                return std::make_unique<Message>(12, key, datetime, minuteUnit, count);
            },
            [](MarketMessageBase &m) { return static_cast<Message &>(m).klinedata; }, outer};
}

const MinuteClass minuteClasses[] = {
    minuteClass<MarketGetMinuteKLineDateMessage>("MarketGetMinuteKLineDateMessage", false),
    minuteClass<MarketGetOuterMinuteKLineDateMessage>("MarketGetOuterMinuteKLineDateMessage", true),
};

class MinuteKLineTest : public ::testing::TestWithParam<std::tuple<MinuteClass, AnswerForm>>
{
protected:
    const MinuteClass &cls() const { return std::get<0>(GetParam()); }
    AnswerForm form() const { return std::get<1>(GetParam()); }
    QString key() const { return cls().outer ? "AB2412.XYZ" : "rb2405"; }

    // Has to name the same instrument as key(): the overseas AB2412.XYZ is answered as two
    // members, AB2412 and XYZ, the domestic key as a single instrumentID. If the two drift apart,
    // parse looks up a key the answer did not fill.
    QByteArray ids() const
    {
        return cls().outer ? R"("instrumentID":"AB2412","exchangeID":"XYZ")"
                           : R"("instrumentID":"rb2405")";
    }

    InstrumentKLineData parse(const QByteArray &entryMembers)
    {
        const auto message = cls().make(key(), 0, 1, 200);
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function returning void.
        // After a failure the lookup below still runs, so the tests assert the number of bars
        // before they index.
        EXPECT_TRUE(message->fromJson(
            answerOf("{\"klinedata\":[{" + ids() + "," + entryMembers + "}]}", form())));
        // Returns a copy, which outlives the message destroyed at the end of this function.
        return cls().klinedata(*message).value(key());
    }
};

TEST_P(MinuteKLineTest, WritesTheRequest)
{
    const QString list
        = cls().outer ? R"([{"exchangeID":"XYZ","instrumentID":"AB2412"}])" : R"(["rb2405"])";
    // The twelve-digit datetime does not fit 32 bits. The expected text has its members in
    // alphabetical order, the order QJsonObject keeps.
    const auto anchored = cls().make(key(), 202401050930, 5, 200);
    EXPECT_EQ(
        QString::fromUtf8(requestText(*anchored)),
        QString(
            R"({"command":130,"count":200,"datetime":202401050930,"instrumentList":%1,"minuteUnit":5,"session":12,"version":1})")
            .arg(list));
    // A datetime of 0 means no anchor: the member is left out of the request, not sent as 0.
    const auto recent = cls().make(key(), 0, 15, 50);
    EXPECT_EQ(
        QString::fromUtf8(requestText(*recent)),
        QString(
            R"({"command":130,"count":50,"instrumentList":%1,"minuteUnit":15,"session":12,"version":1})")
            .arg(list));
    EXPECT_EQ(anchored->toString(),
              QString("%1 sessionid:12 instruments:%2").arg(cls().name, key()));
    EXPECT_EQ(cls().klinedata(*anchored).keys(), QStringList{key()});
}

TEST_P(MinuteKLineTest, ReadsMinuteBars)
{
    // Three elements: a full bar, one with other spellings and a bare number. The number still
    // makes a bar of defaults, so three are expected, not two.
    const InstrumentKLineData data = parse(R"(
        "kline": [
            {"ts": 1704418200000, "startDate": 20240105, "startTime": 930, "startIndex": 7,
             "endDate": 20240105, "endTime": 935, "endIndex": 11, "tradingDay": 20240105,
             "open": 3500.5, "high": 3510, "low": 3499, "close": 3505, "vol": 123456,
             "val": 4.3e9, "oi": 250000, "settlement": 3502.5, "fin": 1, "startFlag": true,
             "endFlag": 1},
            {"volume": 88, "value": 9.5},
            7
        ],
        "partialkline": {"startDate": 20240105, "startTime": 935, "vol": 3, "endFlag": 2})");
    ASSERT_EQ(data.kline.size(), 3);
    const KLineModel &b = data.kline.at(0);
    EXPECT_EQ(b.ts, 1704418200000);
    EXPECT_EQ(b.startDate, 20240105);
    EXPECT_EQ(b.startTime, 930);
    EXPECT_EQ(b.startIndex, 7);
    EXPECT_EQ(b.endDate, 20240105);
    EXPECT_EQ(b.endTime, 935);
    EXPECT_EQ(b.endIndex, 11);
    EXPECT_EQ(b.tradingDay, 20240105);
    EXPECT_EQ(b.open, 3500.5);
    EXPECT_EQ(b.high, 3510);
    EXPECT_EQ(b.low, 3499);
    EXPECT_EQ(b.close, 3505);
    EXPECT_EQ(b.volume, 123456);
    EXPECT_EQ(b.value, 4.3e9);
    EXPECT_EQ(b.oi, 250000);
    EXPECT_EQ(b.settlement, 3502.5);
    EXPECT_EQ(b.fin, 1);
    EXPECT_TRUE(b.startFlag);
    EXPECT_TRUE(b.endFlag);

    // the day-bar spellings are not minute keys
    const KLineModel &daySpelling = data.kline.at(1);
    EXPECT_EQ(daySpelling.volume, 0);
    EXPECT_EQ(daySpelling.value, 0);
    EXPECT_EQ(daySpelling.startIndex, 0);

    const KLineModel &number = data.kline.at(2);
    EXPECT_EQ(number.startIndex, 0);
    EXPECT_EQ(number.startDate, 0);

    EXPECT_EQ(data.partialkline.startTime, 935);
    EXPECT_EQ(data.partialkline.volume, 3);
    // endFlag was sent as 2: a flag is set by a nonzero number, not just by 1.
    EXPECT_TRUE(data.partialkline.endFlag);
    EXPECT_EQ(data.partialkline.startIndex, 0);
}

TEST_P(MinuteKLineTest, FlagsAndPartialBars)
{
    // A null partial bar gives a startIndex of -1, while a missing one, or one that is no object
    // such as 7, leaves 0. Flags are read loosely: true, nonzero numbers and the strings "true"
    // and "3" set them, false and 0 do not.
    const struct
    {
        const char *members;
        bool startFlag;
        bool endFlag;
        qint32 partialStartIndex;
        qint32 partialStartTime;
    } cases[] = {
        {R"("kline":[{"startFlag":1,"endFlag":true}],"partialkline":null)", true, true, -1, 0},
        {R"("kline":[{"startFlag":false,"endFlag":0}])", false, false, 0, 0},
        {R"("kline":[{"startFlag":0,"endFlag":2}],"partialkline":{"startIndex":4,"startTime":2101})",
         false, true, 4, 2101},
        {R"("kline":[{"startFlag":"true","endFlag":"3"}],"partialkline":7)", true, true, 0, 0},
    };
    for (const auto &c : cases) {
        const InstrumentKLineData data = parse(c.members);
        ASSERT_EQ(data.kline.size(), 1) << c.members;
        EXPECT_EQ(data.kline.at(0).startFlag, c.startFlag) << c.members;
        EXPECT_EQ(data.kline.at(0).endFlag, c.endFlag) << c.members;
        EXPECT_EQ(data.partialkline.startIndex, c.partialStartIndex) << c.members;
        EXPECT_EQ(data.partialkline.startTime, c.partialStartTime) << c.members;
    }
}

// Two classes by two answer forms give four runs of each TEST_P. WritesTheRequest does not use the
// form, so its second run per class repeats the first.
INSTANTIATE_TEST_SUITE_P(Classes, MinuteKLineTest,
                         ::testing::Combine(::testing::ValuesIn(minuteClasses),
                                            ::testing::Values(AnswerForm::Plain,
                                                              AnswerForm::Compressed)),
                         CaseFormName());

TEST(MinuteKLineKeyTest, OverseasKeysAndUnrequestedEntries)
{
    // A key without a point cannot be split into instrument and exchange, so the list goes out
    // empty.
    MarketGetOuterMinuteKLineDateMessage noPoint(7, "AB2412", 0, 1, 200);
    EXPECT_EQ(
        requestText(noPoint),
        R"({"command":130,"count":200,"instrumentList":[],"minuteUnit":1,"session":7,"version":1})");

    MarketGetOuterMinuteKLineDateMessage outer(7, "AB2412.XYZ", 0, 1, 200);
    ASSERT_TRUE(outer.fromJson(answerOf(
        R"({"klinedata":[{"instrumentID":"AB2412.XYZ","kline":[{}]},
                         {"instrumentID":"AB2412","exchangeID":"XYZ","kline":[{"vol":5}]},
                         {"instrumentID":"CD2412","exchangeID":"XYZ","kline":[{"vol":6}]}]})",
        AnswerForm::Plain)));
    // CD2412 was answered but not requested, so it adds no key.
    EXPECT_EQ(outer.klinedata.keys(), QStringList{"AB2412.XYZ"});
    ASSERT_EQ(outer.klinedata.value("AB2412.XYZ").kline.size(), 1);
    // The 5 comes from the entry whose separate AB2412 and XYZ join to the requested key.
    EXPECT_EQ(outer.klinedata.value("AB2412.XYZ").kline.at(0).volume, 5);
}

TEST(MinuteKLineAnswerTest, PayloadOutcomes)
{
    const QByteArray data = R"({"klinedata":[{"instrumentID":"rb2405","kline":[{"vol":1}]}]})";
    for (const AnswerOutcome &o : payloadOutcomes(data)) {
        // A new message per outcome, so that bars read from one payload cannot count for the next.
        MarketGetMinuteKLineDateMessage message(1, "rb2405", 0, 1, 200);
        expectOutcome(message, o, MarketAnswerReader::EmptySucceeds);
        EXPECT_EQ(message.klinedata.value("rb2405").kline.size(), o.fillsRecords ? 1 : 0) << o.name;
    }
}

} // namespace
