/*
 * Checks a time scale that lays trading sessions end to end, so a clock time turns into a count of
 * trading milliseconds and back again. Most cases start from the four sessions of oneTradingDay,
 * which last 120, 75, 60 and 90 minutes, 345 in all. Expected counts are sums of those lengths: 2
 * * kHour is both the night's close and the morning's opening, and 2 * kHour + 225 * kMinute is
 * the day's end. The other cases build their own sessions to check merging, sorting, refusal and
 * clearing.
 */
#include "ChartTestTimes.h"

#include "quotedisplay/QdTimeScale.h"

#include <gtest/gtest.h>

#include <ctime>
#include <stdexcept>

using namespace QuoteDisplay;

namespace {

// The trading day as the decimal digits of its date. The night session of Dec 10 carries this
// number too, as it belongs to the next day's trading.
constexpr int kDay = 20261211;
constexpr int64_t kHour = 3600000;
constexpr int64_t kMinute = 60000;

// One trading day: the night of Dec 10, then the morning and afternoon of
// Dec 11.
std::shared_ptr<QdTimeScale> oneTradingDay()
{
    auto scale = QdTimeScale::Create();
    // In trading minutes the sessions cover 0 to 120, 120 to 195, 195 to 255 and 255 to 345.
    // Changing a session here shifts the expected values of most tests below.
    scale->addSegments({
        chartSession(bj(2026, 12, 10, 21, 0), bj(2026, 12, 10, 23, 0), kDay),
        chartSession(bj(2026, 12, 11, 9, 0), bj(2026, 12, 11, 10, 15), kDay),
        chartSession(bj(2026, 12, 11, 10, 30), bj(2026, 12, 11, 11, 30), kDay),
        chartSession(bj(2026, 12, 11, 13, 30), bj(2026, 12, 11, 15, 0), kDay),
    });
    return scale;
}

QDateTime dec11(int hour, int minute, int second = 0)
{
    return bj(2026, 12, 11, hour, minute, second);
}

TEST(QdTimeScaleTest, NewScaleIsEmpty)
{
    auto scale = QdTimeScale::Create();
    EXPECT_EQ(scale->getDayStartTime(), QTime(20, 0));
    EXPECT_EQ(scale->getSegmentCount(), 0);
    EXPECT_EQ(scale->toTradingMsecs(dec11(9, 0)), 0);
    // Zero is a valid count on a filled scale, but with no session there is no time it could stand
    // for, so even the bounded conversion gives null.
    EXPECT_TRUE(scale->fromTradingMsecs(0).isNull());
    EXPECT_TRUE(scale->fromTradingMsecsStrict(0).isNull());
    EXPECT_TRUE(scale->getStartTime().isNull());
    EXPECT_TRUE(scale->getEndTime().isNull());
    EXPECT_FALSE(scale->contains(dec11(9, 0)));
    // With no session to ask, the calendar date of the time is the answer. For Dec 11 it happens
    // to be the same number as kDay.
    EXPECT_EQ(scale->getTradingDay(dec11(9, 0)), kDay);
    EXPECT_TRUE(scale->addTradingSecs(dec11(9, 0), 60).isNull());
}

TEST(QdTimeScaleTest, TradingMillisecondsRunOnlyInsideSessions)
{
    auto scale = oneTradingDay();
    struct Case
    {
        QDateTime time;
        int64_t msecs;
    } cases[] = {
        {bj(2026, 12, 10, 20, 0), 0},                   // before the first session
        {bj(2026, 12, 10, 21, 0), 0},
        {bj(2026, 12, 10, 22, 0), kHour},
        {bj(2026, 12, 10, 23, 0), 2 * kHour},
        {bj(2026, 12, 11, 3, 0), 2 * kHour},            // night gap
        {dec11(9, 0), 2 * kHour},
        {dec11(10, 15), 2 * kHour + 75 * kMinute},
        {dec11(10, 20), 2 * kHour + 75 * kMinute},      // morning break
        {dec11(10, 30), 2 * kHour + 75 * kMinute},
        {dec11(15, 0), 2 * kHour + 225 * kMinute},
        {dec11(18, 0), 2 * kHour + 225 * kMinute},      // after the last session
    };
    // The times rise through the day here and fall in the second pass. The result for a time must
    // not depend on which time was asked before it.
    for (const Case &c : cases)
        EXPECT_EQ(scale->toTradingMsecs(c.time), c.msecs) << c.time.toString().toStdString();
    // Backwards through the cache as well.
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
        EXPECT_EQ(scale->toTradingMsecs(c->time), c->msecs) << c->time.toString().toStdString();
}

TEST(QdTimeScaleTest, GapsMapToTheBeginOfTheNextSession)
{
    auto scale = oneTradingDay();
    // The way back is not an exact inverse: 10:20 lies in the break and counts 195 minutes, and
    // 195 minutes gives 10:30, when trading resumes.
    EXPECT_EQ(scale->fromTradingMsecs(scale->toTradingMsecs(dec11(10, 20))), dec11(10, 30));
    // The night's close and the morning's opening share the count of 120 minutes, so the reverse
    // conversion has to choose one of them; it takes the later.
    EXPECT_EQ(scale->toTradingMsecs(bj(2026, 12, 10, 23, 0)), scale->toTradingMsecs(dec11(9, 0)));
    EXPECT_EQ(scale->fromTradingMsecs(2 * kHour), dec11(9, 0));
    EXPECT_EQ(scale->fromTradingMsecs(kHour + 30 * kMinute), bj(2026, 12, 10, 22, 30));
    // The same boundary found through the cache of the session before it.
    scale->fromTradingMsecs(2 * kHour + 70 * kMinute);
    // The call before, at 190 minutes, lands at 10:10 in the second session. 195 minutes is that
    // session's end, yet the answer must still be the next one's begin, not 10:15.
    EXPECT_EQ(scale->fromTradingMsecs(2 * kHour + 75 * kMinute), dec11(10, 30));
}

TEST(QdTimeScaleTest, ConversionBackIsBoundedOrStrict)
{
    auto scale = oneTradingDay();
    // The count at the last session's end is the whole trading time, 120 + 75 + 60 + 90 = 345
    // minutes, and the upper bound for both conversions.
    const int64_t total = scale->toTradingMsecs(scale->getEndTime());
    EXPECT_EQ(total, 2 * kHour + 225 * kMinute);
    EXPECT_EQ(scale->fromTradingMsecs(-1), bj(2026, 12, 10, 21, 0));
    // The total has no following session to move on to, so here a session end does map to itself.
    EXPECT_EQ(scale->fromTradingMsecs(total), dec11(15, 0));
    EXPECT_EQ(scale->fromTradingMsecs(total + 1), dec11(15, 0));
    // The strict conversion takes 0 to the total, both included, and gives null one millisecond
    // outside, where the bounded one returns the nearest end of the scale.
    EXPECT_TRUE(scale->fromTradingMsecsStrict(-1).isNull());
    EXPECT_TRUE(scale->fromTradingMsecsStrict(total + 1).isNull());
    EXPECT_EQ(scale->fromTradingMsecsStrict(0), bj(2026, 12, 10, 21, 0));
    EXPECT_EQ(scale->fromTradingMsecsStrict(total), dec11(15, 0));
}

TEST(QdTimeScaleTest, ContainsCountsBothSessionEdges)
{
    auto scale = oneTradingDay();
    EXPECT_TRUE(scale->contains(dec11(9, 0)));
    EXPECT_TRUE(scale->contains(dec11(10, 15)));
    EXPECT_FALSE(scale->contains(dec11(10, 15, 1)));
    EXPECT_FALSE(scale->contains(dec11(12, 0)));
    EXPECT_TRUE(scale->contains(dec11(13, 30)));
    EXPECT_FALSE(scale->contains(QDateTime()));
}

TEST(QdTimeScaleTest, TouchingAndOverlappingSessionsMerge)
{
    auto scale = QdTimeScale::Create();
    scale->addSegment(chartSession(dec11(9, 0), dec11(10, 15), kDay));
    scale->addSegment(chartSession(dec11(10, 15), dec11(11, 30), kDay));
    // A shared edge at 10:15 is enough to merge. Kept apart, the two would count the same time but
    // report two segments.
    ASSERT_EQ(scale->getSegmentCount(), 1);
    EXPECT_EQ(scale->getStartTime(), dec11(9, 0));
    EXPECT_EQ(scale->getEndTime(), dec11(11, 30));

    // A session bridging two others joins all three, so no trading minute is
    // counted twice.
    auto bridged = QdTimeScale::Create();
    bridged->addSegments({chartSession(dec11(9, 0), dec11(10, 0), kDay),
                          chartSession(dec11(11, 0), dec11(12, 0), kDay),
                          chartSession(dec11(9, 30), dec11(11, 30), kDay)});
    ASSERT_EQ(bridged->getSegmentCount(), 1);
    // The three lengths add up to 4 hours, but together they cover only 9:00 to 12:00, so the
    // count at 12:00 is 3 hours.
    EXPECT_EQ(bridged->toTradingMsecs(dec11(12, 0)), 3 * kHour);

    // Out of order sessions are kept sorted.
    auto unordered = QdTimeScale::Create();
    unordered->addSegment(chartSession(dec11(13, 0), dec11(14, 0), kDay));
    unordered->addSegment(chartSession(dec11(9, 0), dec11(10, 0), kDay));
    EXPECT_EQ(unordered->getStartTime(), dec11(9, 0));
    // One hour of the morning session plus 30 minutes of the afternoon, although the afternoon was
    // added first: offsets have to be worked out again after an insertion.
    EXPECT_EQ(unordered->toTradingMsecs(dec11(13, 30)), kHour + 30 * kMinute);
}

TEST(QdTimeScaleTest, SessionThatDoesNotEndAfterItBeginsIsRefused)
{
    auto scale = oneTradingDay();
    // An empty session, a reversed one and one without a begin are refused alike and with the same
    // message.
    const QdTimeSegment refused[] = {
        chartSession(dec11(16, 0), dec11(16, 0), kDay),
        chartSession(dec11(17, 0), dec11(16, 0), kDay),
        chartSession(QDateTime(), dec11(16, 0), kDay),
    };
    for (const QdTimeSegment &segment : refused) {
        try {
            scale->addSegment(segment);
            FAIL() << "session taken";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "截止日期必须大于起始日期");
        }
    }
    // A refused session leaves the scale as it was, with the four sessions of the day.
    EXPECT_EQ(scale->getSegmentCount(), 4);

    // Sessions before the refused one stay, with their trading time counted.
    auto partial = QdTimeScale::Create();
    // The third session is empty and throws. The fourth is valid but comes after it, so it is not
    // added, which leaves two.
    EXPECT_THROW(partial->addSegments({chartSession(dec11(9, 0), dec11(10, 0), kDay),
                                       chartSession(dec11(11, 0), dec11(12, 0), kDay),
                                       chartSession(dec11(13, 0), dec11(13, 0), kDay),
                                       chartSession(dec11(14, 0), dec11(15, 0), kDay)}),
                 std::invalid_argument);
    EXPECT_EQ(partial->getSegmentCount(), 2);
    EXPECT_EQ(partial->toTradingMsecs(dec11(11, 30)), kHour + 30 * kMinute);
}

TEST(QdTimeScaleTest, AddTradingSecsSkipsBreaksAndStopsAtTheDaysEnd)
{
    auto scale = oneTradingDay();
    // From 10:14:30, 30 of the 60 seconds fit before 10:15 and the rest run from 10:30, giving
    // 10:30:30. Five hours from 21:00 are 300 minutes: 255 fill the first three sessions, and the
    // remaining 45 after 13:30 give 14:15. A sum ending exactly at a session end stays at 10:15,
    // where fromTradingMsecs would answer 10:30.
    struct Case
    {
        QDateTime time;
        int seconds;
        QDateTime expected;
    } cases[] = {
        {dec11(10, 14, 30), 60, dec11(10, 30, 30)},          // across the morning break
        {dec11(14, 59, 30), 60, dec11(15, 0)},               // never past the day's end
        {dec11(9, 0), 60, dec11(9, 1)},
        {dec11(10, 14), 60, dec11(10, 15)},                  // ends exactly at a session end
        {bj(2026, 12, 10, 22, 59), 120, dec11(9, 1)},        // across the night
        {bj(2026, 12, 10, 21, 0), 5 * 3600, dec11(14, 15)},  // across three breaks
        {dec11(10, 20), 60, QDateTime()},                    // not inside a session
    };
    for (const Case &c : cases)
        EXPECT_EQ(scale->addTradingSecs(c.time, c.seconds), c.expected) << c.time.toString().toStdString();
}

TEST(QdTimeScaleTest, TradingDayOfSessionsGapsAndOutsideTimes)
{
    auto scale = oneTradingDay();
    // Friday's night session belongs to Monday's trading day, so the scale now holds two trading
    // days, both with a session on the calendar date Dec 11.
    scale->addSegment(chartSession(bj(2026, 12, 11, 21, 0), bj(2026, 12, 11, 23, 0), 20261214));
    struct Case
    {
        QDateTime time;
        int day;
    } cases[] = {
        {bj(2026, 12, 10, 22, 0), kDay},
        {bj(2026, 12, 11, 2, 0), kDay},      // night gap: the session after it
        {dec11(16, 0), 20261214},            // gap before the next night
        {bj(2026, 12, 11, 23, 0), 20261214},
        {bj(2026, 12, 12, 1, 0), 20261212},  // after the last session: calendar date
        {bj(2026, 12, 10, 8, 0), 20261210},  // before the first
    };
    for (const Case &c : cases)
        EXPECT_EQ(scale->getTradingDay(c.time), c.day) << c.time.toString().toStdString();
    // The first pair has different calendar dates but one trading day; the second has one calendar
    // date but two trading days.
    EXPECT_TRUE(scale->isSameTradingDay(bj(2026, 12, 10, 21, 30), dec11(14, 0)));
    EXPECT_FALSE(scale->isSameTradingDay(dec11(14, 0), bj(2026, 12, 11, 21, 30)));
}

TEST(QdTimeScaleTest, SegmentOfATradingDaySpansItsSessions)
{
    auto scale = oneTradingDay();
    // The date is matched with the trading day, not with the sessions' calendar dates, so the span
    // begins on the evening of Dec 10.
    const QdTimeSegment day = scale->getSegment(QDate(2026, 12, 11));
    EXPECT_EQ(day.beginTime, bj(2026, 12, 10, 21, 0));
    EXPECT_EQ(day.endTime, dec11(15, 0));
    EXPECT_EQ(day.tradingDay, kDay);
    const QdTimeSegment none = scale->getSegment(QDate(2026, 12, 12));
    EXPECT_TRUE(none.beginTime.isNull());
    EXPECT_TRUE(none.endTime.isNull());
}

// The exchange's clock, not the machine's: the same instants in any zone, and
// a calendar trading day that is a Beijing date.
TEST(QdTimeScaleTest, TimesAreTheExchangesWhateverTheMachineZone)
{
    // A null value means the variable was not set, which differs from set but empty; the end of
    // the test needs this to unset it or write it back.
    const QByteArray savedZone = qgetenv("TZ");
    for (const char *zone : {"America/New_York", "UTC", "Asia/Shanghai"}) {
        qputenv("TZ", zone);
        // The C library reads TZ again only when told to, so a changed variable alone might not
        // take effect.
        tzset();
        auto scale = oneTradingDay();
        // 01:00 Beijing on Dec 12, given as a UTC time of Dec 11.
        const QDateTime utc(QDate(2026, 12, 11), QTime(17, 0), Qt::UTC);
        // This instant is after the last session, so the calendar date decides. A date taken in
        // UTC or New York would be Dec 11.
        EXPECT_EQ(scale->getTradingDay(utc), 20261212) << zone;
        const QDateTime nineUtc(QDate(2026, 12, 11), QTime(1, 0), Qt::UTC); // 09:00 Beijing
        EXPECT_EQ(scale->toTradingMsecs(nineUtc), 2 * kHour) << zone;
        const QDateTime back = scale->fromTradingMsecs(2 * kHour);
        // Comparing two QDateTime values compares instants and would pass in any zone, so the
        // clock time and the date are checked separately.
        EXPECT_EQ(back.time(), QTime(9, 0)) << zone;
        EXPECT_EQ(back.date(), QDate(2026, 12, 11)) << zone;
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    // The checks in the loop are EXPECTs, which do not leave the test, so a failed one still lets
    // the zone be restored for the tests that follow.
    tzset();
}

TEST(QdTimeScaleTest, ClearRemovesEverySession)
{
    auto scale = oneTradingDay();
    // A lookup in the afternoon first, so that anything the scale remembers of it would show up in
    // the conversions after clear.
    scale->toTradingMsecs(dec11(14, 0));
    scale->clear();
    EXPECT_EQ(scale->getSegmentCount(), 0);
    scale->addSegment(chartSession(dec11(9, 0), dec11(10, 0), kDay));
    // Counted from the new session alone: 30 minutes, not the 150 that 9:30 had on the full day.
    EXPECT_EQ(scale->toTradingMsecs(dec11(9, 30)), 30 * kMinute);
    EXPECT_EQ(scale->fromTradingMsecs(30 * kMinute), dec11(9, 30));
}

} // namespace
