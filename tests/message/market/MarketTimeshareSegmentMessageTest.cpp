/*
 * Tests the time-share and trading-day-segment messages, domestic and overseas, from the request
 * text to the records read from an answer. The parameterized tests feed the same JSON once plain
 * and once compressed, and both forms must give the same records. Records are stored per requested
 * instrument, under the bare id for domestic messages and under "instrument.exchange" for overseas
 * ones. Further tests cover the dates and times of a single segment and the outcome of good and
 * bad payloads.
 */
#include "message/market/MarketGetOuterSegmentMessage.h"
#include "message/market/MarketGetOuterTimeshareMessage.h"
#include "message/market/MarketGetSegmentMessage.h"
#include "message/market/MarketGetTimeshareMessage.h"

#include "message/market/RequestAnswer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Builds the expected value in local time, the same reading the segments give to the server's
// dates and times, so the tests hold in whatever time zone they run.
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

TEST(TimeshareMessageTest, WritesTheRequest)
{
    MarketGetTimeshareMessage domestic(12, "rb2405");
    EXPECT_EQ(requestText(domestic),
              R"({"command":132,"instrumentList":["rb2405"],"session":12,"version":1})");
    EXPECT_EQ(domestic.toString(), "MarketGetTimeshareMessage sessionid:12 instruments:rb2405");
    // Zero until an answer has been read.
    EXPECT_EQ(domestic.tradingDay, 0);

    MarketGetOuterTimeshareMessage outer(7, "AB2412.XYZ");
    EXPECT_EQ(
        requestText(outer),
        R"({"command":132,"instrumentList":[{"exchangeID":"XYZ","instrumentID":"AB2412"}],"session":7,"version":1})");
    EXPECT_EQ(outer.toString(),
              "MarketGetOuterTimeshareMessage sessionid:7 instruments:AB2412.XYZ");

    // Without a point there is no exchange to send, so the key is left out and the request goes
    // out with an empty list.
    MarketGetOuterTimeshareMessage noPoint(7, "AB2412");
    EXPECT_EQ(requestText(noPoint),
              R"({"command":132,"instrumentList":[],"session":7,"version":1})");
}

// The parameter is only the form of the answer; each test brings its own JSON.
class TimeshareAnswerTest : public ::testing::TestWithParam<AnswerForm>
{
};

TEST_P(TimeshareAnswerTest, ReadsPointsOfRequestedInstruments)
{
    // Only rb2405 is asked for, so the ag2406 block in the answer must leave no entry in the map,
    // not even an empty one.
    MarketGetTimeshareMessage message(12, "rb2405");
    ASSERT_TRUE(message.fromJson(answerOf(R"({"tradingDay": 20240105, "timeshare": [
        {"instrumentID": "rb2405", "timeshare": [
            {"date": 20240105, "time": 931, "volume": 12.6, "lastPrice": "3500.5",
             "settlementPrice": 3499.25, "partial": 1},
            {"date": 20240105, "time": 932, "volume": 2147483000, "oi": 1800000, "lastPrice": 3501},
            5]},
        {"instrumentID": "ag2406", "timeshare": [{"date": 20240105}]},
        {"instrumentID": "rb2405", "timeshare": [{"time": 933, "volume": true}]}]})",
                                          GetParam())));
    EXPECT_EQ(message.tradingDay, 20240105);
    EXPECT_EQ(message.timeshare.keys(), QStringList{"rb2405"});
    const QList<TimeshareItem> points = message.timeshare.value("rb2405");
    // The two rb2405 blocks are joined in the order of the answer: three points from the first and
    // one from the second.
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points.at(0).date, 20240105);
    EXPECT_EQ(points.at(0).time, 931);
    // Whole-number fields are rounded, not cut: 12.6 becomes 13. The price sent as the string
    // "3500.5" is read as a number too.
    EXPECT_EQ(points.at(0).volume, 13);
    EXPECT_EQ(points.at(0).oi, 0);
    EXPECT_FLOAT_EQ(points.at(0).lastPrice, 3500.5f);
    EXPECT_FLOAT_EQ(points.at(0).settlementPrice, 3499.25f);
    EXPECT_EQ(points.at(0).partial, 1);
    // minute volumes beyond 16 bits are kept whole
    EXPECT_EQ(points.at(1).volume, 2147483000);
    EXPECT_EQ(points.at(1).oi, 1800000);
    // The bare 5 in the array is no object but still takes a place, as a point with all its fields
    // at zero.
    EXPECT_EQ(points.at(2).date, 0);
    EXPECT_EQ(points.at(2).lastPrice, 0.0f);
    EXPECT_EQ(points.at(3).time, 933);
    // A JSON true counts as 1.
    EXPECT_EQ(points.at(3).volume, 1);
}

// A point with a price beyond what a float holds would be drawn at
// infinity: it is logged and skipped, the answer's other points taken.
TEST_P(TimeshareAnswerTest, PointsWithAPriceBeyondAFloatAreSkipped)
{
    // Has to exist before the answer is read, or the messages about dropped points would be
    // missed.
    LogCapture log;
    MarketGetTimeshareMessage message(12, "rb2405");
    // A float ends near 3.4e38. So 1e39 is too large, and the text "-1.797e308" fits a double but
    // no float, which drops the points at 932 and 933. The point at 934 stays: 3.4e38 still fits,
    // and a tiny value such as 1e-45 is no reason to drop it.
    ASSERT_TRUE(message.fromJson(answerOf(R"({"tradingDay": 20240105, "timeshare": [
        {"instrumentID": "rb2405", "timeshare": [
            {"time": 931, "lastPrice": 3500.5},
            {"time": 932, "lastPrice": 1e39},
            {"time": 933, "settlementPrice": "-1.797e308"},
            {"time": 934, "lastPrice": 3.4e38, "settlementPrice": 1e-45}]}]})",
                                          GetParam())));
    const QList<TimeshareItem> points = message.timeshare.value("rb2405");
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points.at(0).time, 931);
    EXPECT_EQ(points.at(1).time, 934);
    EXPECT_EQ(points.at(1).lastPrice, 3.4e38f);
    // One error per dropped point, naming the instrument and the field that was out of range.
    EXPECT_EQ(log.countAt(QStringLiteral("rb2405的分时点已丢弃：lastPrice"), LogCapture::Error), 1);
    EXPECT_EQ(log.countAt(QStringLiteral("rb2405的分时点已丢弃：settlementPrice"), LogCapture::Error), 1);
}

TEST_P(TimeshareAnswerTest, OverseasKeysAndEmptyArrays)
{
    MarketGetOuterTimeshareMessage message(7, "AB2412.XYZ");
    // The key is put together from instrumentID and exchangeID. The first entry has the whole key
    // in instrumentID and no exchange, so it matches nothing and its point (time 1) is dropped;
    // the second one matches. The trading day may come as a string.
    ASSERT_TRUE(message.fromJson(answerOf(R"({"tradingDay": "20240105", "timeshare": [
        {"instrumentID": "AB2412.XYZ", "timeshare": [{"time": 1}]},
        {"instrumentID": "AB2412", "exchangeID": "XYZ", "timeshare": [{"time": 2}]}]})",
                                          GetParam())));
    EXPECT_EQ(message.tradingDay, 20240105);
    ASSERT_EQ(message.timeshare.value("AB2412.XYZ").size(), 1);
    EXPECT_EQ(message.timeshare.value("AB2412.XYZ").at(0).time, 2);

    // An answer without points is a success and still delivers its trading day.
    MarketGetTimeshareMessage empty(1, "rb2405");
    ASSERT_TRUE(
        empty.fromJson(answerOf(R"({"tradingDay": 20240108, "timeshare": []})", GetParam())));
    EXPECT_EQ(empty.tradingDay, 20240108);
    EXPECT_TRUE(empty.timeshare.value("rb2405").isEmpty());
}

TEST_P(TimeshareAnswerTest, ReadsDomesticSegments)
{
    // rb2405 is requested twice but gets one entry, and its segments are not doubled. rb2410 is
    // missing from the answer and still keeps an entry with an empty list, while ag2406 was not
    // requested and is ignored.
    MarketGetSegmentMessage message(12, {"rb2405", "rb2410", "rb2405"}, -1);
    ASSERT_TRUE(message.fromJson(answerOf(R"({"tradingDaySegments": {
        "rb2405": [
            {"tradingDay": 20240105, "segmentList": [
                {"segmentStartDate": 20240104, "segmentStartTime": 2100,
                 "segmentEndDate": 20240105, "segmentEndTime": 230},
                {"segmentStartDate": 20240105, "segmentStartTime": 900,
                 "segmentEndDate": 20240105, "segmentEndTime": 1015}]},
            {"tradingDay": 20240108, "segmentList": [
                {"segmentStartDate": 20240105, "segmentStartTime": 2100,
                 "segmentEndDate": 20240106, "segmentEndTime": 100}]}],
        "ag2406": [{"tradingDay": 20240105, "segmentList": [{"segmentStartDate": 20240104}]}]}})",
                                          GetParam())));
    EXPECT_EQ(message.tradingDaySegments.keys(), (QStringList{"rb2405", "rb2410"}));
    EXPECT_TRUE(message.tradingDaySegments.value("rb2410").isEmpty());
    const QList<TradingDaySegment> segments = message.tradingDaySegments.value("rb2405");
    // The days are flattened into one list, two segments of the first day and one of the second,
    // so each segment carries its own trading day.
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments.at(0).tradingDay, 20240105);
    // A night session belongs to the next trading day: this segment of 20240105 starts at 21:00 on
    // 4 January. The start date must come from the segment itself, not from the trading day.
    EXPECT_EQ(segments.at(0).startDateTime, local(2024, 1, 4, 21, 0));
    EXPECT_EQ(segments.at(0).endDateTime, local(2024, 1, 5, 2, 30));
    EXPECT_EQ(segments.at(0).startText, "202401042100");
    // The time is padded to four digits before it is joined to the date, so 230 becomes 0230.
    EXPECT_EQ(segments.at(0).endText, "202401050230");
    EXPECT_EQ(segments.at(1).startDateTime, local(2024, 1, 5, 9, 0));
    EXPECT_EQ(segments.at(2).tradingDay, 20240108);
    EXPECT_EQ(segments.at(2).endDateTime, local(2024, 1, 6, 1, 0));
}

TEST_P(TimeshareAnswerTest, ReadsOverseasSegments)
{
    // Overseas answers hold an array with an instrumentInfo object per block, where domestic ones
    // hold an object keyed by instrument.
    MarketGetOuterSegmentMessage message(7, {"AB2412.XYZ"}, 20240105);
    ASSERT_TRUE(message.fromJson(answerOf(R"({"tradingDaySegments": [
        {"instrumentInfo": {"instrumentID": "AB2412", "exchangeID": "XYZ"}, "tradingDayList": [
            {"tradingDay": 20240105, "segmentList": [
                {"segmentStartDate": 20240104, "segmentStartTime": 1800,
                 "segmentEndDate": 20240105, "segmentEndTime": 1700}]}]},
        {"instrumentInfo": {"instrumentID": "CD2412", "exchangeID": "XYZ"}, "tradingDayList": [
            {"tradingDay": 20240105, "segmentList": [{}]}]},
        {"instrumentInfo": {"instrumentID": "AB2412", "exchangeID": "XYZ"}, "tradingDayList": [
            {"tradingDay": 20240108, "segmentList": [{"segmentStartDate": 20240107}]}]}]})",
                                          GetParam())));
    const QList<TradingDaySegment> segments = message.tradingDaySegments.value("AB2412.XYZ");
    // Both AB2412 blocks add to the same list, 1 + 1 = 2, and the CD2412 block was not requested.
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments.at(0).startDateTime, local(2024, 1, 4, 18, 0));
    EXPECT_EQ(segments.at(0).endDateTime, local(2024, 1, 5, 17, 0));
    EXPECT_EQ(segments.at(1).tradingDay, 20240108);
    // A missing start time reads as 0, which is midnight of the start date. A missing end date has
    // no such fallback and leaves the end invalid, so users of a segment have to test isValid.
    EXPECT_EQ(segments.at(1).startDateTime, local(2024, 1, 7, 0, 0));
    EXPECT_FALSE(segments.at(1).endDateTime.isValid());
}

INSTANTIATE_TEST_SUITE_P(Forms, TimeshareAnswerTest,
                         ::testing::Values(AnswerForm::Plain, AnswerForm::Compressed),
                         [](const auto &info) {
                             return info.param == AnswerForm::Plain ? "Plain" : "Compressed";
                         });

TEST(SegmentMessageTest, WritesTheRequest)
{
    // The trading day is sent only when it is above zero; for -1 and 0 the key is left out of the
    // request altogether.
    const struct
    {
        int tradingDay;
        const char *request;
    } cases[] = {
        {-1, R"({"command":500,"instrumentList":["rb2405"],"session":12,"version":1})"},
        {0, R"({"command":500,"instrumentList":["rb2405"],"session":12,"version":1})"},
        {20240105,
         R"({"command":500,"instrumentList":["rb2405"],"session":12,"tradingDay":20240105,"version":1})"},
    };
    for (const auto &c : cases) {
        MarketGetSegmentMessage message(12, {"rb2405"}, c.tradingDay);
        EXPECT_EQ(requestText(message), c.request) << c.tradingDay;
        EXPECT_EQ(message.toString(), "MarketGetSegmentMessage sessionid:12 exchangeCount:1");
    }

    // The key without an exchange is missing from the request but still counted in the log text,
    // hence two instruments sent and a count of 3.
    MarketGetOuterSegmentMessage outer(7, {"AB2412.XYZ", "AB2412", "CD2503.XYZ"}, 20240105);
    EXPECT_EQ(
        requestText(outer),
        R"({"command":500,"instrumentList":[{"exchangeID":"XYZ","instrumentID":"AB2412"},{"exchangeID":"XYZ","instrumentID":"CD2503"}],"session":7,"tradingDay":20240105,"version":1})");
    EXPECT_EQ(outer.toString(), "MarketGetOuterSegmentMessage sessionid:7 exchangeCount:3");
}

TEST(TradingDaySegmentTest, DatesAndTimesOfASegment)
{
    // A bad date, such as 2024 or 20241301, makes the QDateTime invalid. A good date with a number
    // that is no time of day, such as 2400 or 61, gives midnight of that date. Fractions are
    // rounded first: 20240105.6 becomes 20240106 and 929.5 becomes 930.
    const struct
    {
        const char *segment;
        QDateTime start;
        QDateTime end;
        // The texts are joined from the numbers without checking them: the date as it stands, then
        // the time in four digits. Thus 2024 and 900 give 20240900, and two missing values give
        // "0" + "0000" = "00000".
        const char *startText;
        const char *endText;
    } cases[] = {
        {R"({"segmentStartDate":20240105,"segmentStartTime":900,"segmentEndDate":20240105,"segmentEndTime":1130})",
         local(2024, 1, 5, 9, 0), local(2024, 1, 5, 11, 30), "202401050900", "202401051130"},
        {R"({"segmentStartDate":20240105,"segmentStartTime":0,"segmentEndDate":20240105,"segmentEndTime":2400})",
         local(2024, 1, 5, 0, 0), local(2024, 1, 5, 0, 0), "202401050000", "202401052400"},
        {R"({"segmentStartDate":"20240105","segmentStartTime":"2100","segmentEndDate":20240106,"segmentEndTime":61})",
         local(2024, 1, 5, 21, 0), local(2024, 1, 6, 0, 0), "202401052100", "202401060061"},
        {R"({"segmentStartDate":2024,"segmentStartTime":900,"segmentEndDate":20241301,"segmentEndTime":900})",
         QDateTime(), QDateTime(), "20240900", "202413010900"},
        {R"({"segmentStartDate":20240105.6,"segmentStartTime":929.5})", local(2024, 1, 6, 9, 30),
         QDateTime(), "202401060930", "00000"},
        {R"({})", QDateTime(), QDateTime(), "00000", "00000"},
    };
    for (const auto &c : cases) {
        // The trading day is passed in because the segment object does not hold it; it is copied
        // over even when both dates are invalid.
        const TradingDaySegment segment
            = TradingDaySegment::fromAnswer(QJsonDocument::fromJson(c.segment).object(), 20240105);
        EXPECT_EQ(segment.startDateTime, c.start) << c.segment;
        EXPECT_EQ(segment.endDateTime, c.end) << c.segment;
        EXPECT_EQ(segment.startText, c.startText) << c.segment;
        EXPECT_EQ(segment.endText, c.endText) << c.segment;
        EXPECT_EQ(segment.tradingDay, 20240105);
    }
}

TEST(TimeshareSegmentAnswerTest, PayloadOutcomes)
{
    const QByteArray timeshare
        = R"({"tradingDay":20240105,"timeshare":[{"instrumentID":"rb2405","timeshare":[{"time":931}]}]})";
    // Each outcome is a variant of an answer around this payload. A new message per variant makes
    // sure that records found afterwards come from that variant alone.
    for (const AnswerOutcome &o : payloadOutcomes(timeshare)) {
        MarketGetTimeshareMessage message(1, "rb2405");
        // Feeds the variant to the message, so it has to run before the records are checked.
        expectOutcome(message, o, MarketAnswerReader::EmptySucceeds);
        EXPECT_EQ(message.timeshare.value("rb2405").size(), o.fillsRecords ? 1 : 0) << o.name;
        EXPECT_EQ(message.tradingDay, o.fillsRecords ? 20240105 : 0) << o.name;
    }
    // The empty segment object still counts as one record, which is enough to tell a payload that
    // was read from one that was not.
    const QByteArray segments
        = R"({"tradingDaySegments":{"rb2405":[{"tradingDay":20240105,"segmentList":[{}]}]}})";
    for (const AnswerOutcome &o : payloadOutcomes(segments)) {
        MarketGetSegmentMessage message(1, {"rb2405"}, -1);
        expectOutcome(message, o, MarketAnswerReader::EmptySucceeds);
        EXPECT_EQ(message.tradingDaySegments.value("rb2405").size(), o.fillsRecords ? 1 : 0)
            << o.name;
    }
}

} // namespace
