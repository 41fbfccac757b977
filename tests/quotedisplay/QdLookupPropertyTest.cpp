// The bisections and last-hit caches of the time scale and of the bar and
// tick lists against plain linear searches, on random seeded sessions, bars
// and query orders (increasing, decreasing and jumping).
#include "ChartTestTimes.h"

#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdTickList.h"
#include "quotedisplay/QdTimeScaleClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace QuoteDisplay;

namespace {

constexpr int kRounds = 40;
// One round of the time scale test makes three batches of this many time lookups and three of this
// many reverse lookups, all on the same scale object.
constexpr int kQueries = 600;

// Both ends are milliseconds as QdExchangeTime counts them, and the references treat both ends as
// inside the session. That is unambiguous only because the sessions never touch.
struct Span
{
    int64_t begin;
    int64_t end;
    int day;
};

// Disjoint, non-touching sessions with random lengths and gaps, in seconds
// from a base time, cut into trading days of one to four sessions.
std::vector<Span> randomSessions(std::mt19937 &random, int64_t base)
{
    std::uniform_int_distribution<int> count(1, 30);
    std::uniform_int_distribution<int64_t> length(1, 4 * 3600);
    // The minimum of one second keeps neighbouring sessions apart. With a gap of zero the end of
    // one would equal the begin of the next, and the references could no longer tell which session
    // such an instant belongs to.
    std::uniform_int_distribution<int64_t> gap(1, 10 * 3600);
    std::uniform_int_distribution<int> perDay(1, 4);
    std::vector<Span> spans;
    int64_t t = base;
    // The day is a plain label that goes up by one after one to four sessions and does not follow
    // the calendar date of the times. A lookup that returned the calendar date inside a session
    // would therefore soon disagree with it. At most 30 sessions use at most 30 labels, so the
    // highest is 20260130.
    int day = 20260101;
    int leftInDay = perDay(random);
    for (int i = count(random); i > 0; --i) {
        t += gap(random) * 1000;
        const int64_t end = t + length(random) * 1000;
        spans.push_back({t, end, day});
        t = end;
        if (--leftInDay == 0) {
            ++day;
            leftInDay = perDay(random);
        }
    }
    return spans;
}

std::vector<int64_t> queryOrder(std::mt19937 &random, int64_t from, int64_t to, int kind)
{
    // Both bounds can be drawn. The vector is filled first and ordered afterwards, so the three
    // kinds differ in order and not in how the times are spread.
    std::uniform_int_distribution<int64_t> any(from, to);
    std::vector<int64_t> times(kQueries);
    for (int64_t &t : times)
        t = any(random);
    // Kind 0 is ascending. Kind 1 sorts through reverse iterators, which leaves the vector
    // descending. Any other kind keeps the drawn order and so jumps about.
    if (kind == 0)
        std::sort(times.begin(), times.end());
    else if (kind == 1)
        std::sort(times.rbegin(), times.rend());
    return times;
}

// Linear references over the sessions.
int64_t referenceTradingMsecs(const std::vector<Span> &spans, int64_t t)
{
    int64_t cumulative = 0;
    for (const Span &s : spans) {
        // A time in the gap before this session counts only the sessions already finished. With
        // sessions 0..1000 and 5000..7000, time 3000 gives 1000 and time 6000 gives 1000 + 1000 =
        // 2000.
        if (t < s.begin)
            return cumulative;
        if (t <= s.end)
            return cumulative + (t - s.begin);
        cumulative += s.end - s.begin;
    }
    return cumulative;
}

int64_t referenceWallMsecs(const std::vector<Span> &spans, int64_t m)
{
    // A negative trading time is held at the first begin, and a time at or past the total falls
    // out of the loop to the last end.
    if (m < 0)
        return spans.front().begin;
    int64_t cumulative = 0;
    for (const Span &s : spans) {
        const int64_t length = s.end - s.begin;
        // The comparison is strict, so a trading time equal to a session's cumulative end moves on
        // to the next session. With sessions 0..1000 and 5000..7000, 1000 gives 5000, 999 gives
        // 999, and 3000 gives 7000, the last end.
        if (m < cumulative + length)
            return s.begin + (m - cumulative);
        cumulative += length;
    }
    return spans.back().end;
}

int referenceTradingDay(const std::vector<Span> &spans, int64_t t)
{
    // From the first begin to the last end, a time in a gap takes the day of the next session,
    // because the loop stops at the first session that has not yet ended. Outside that span no
    // session applies and the calendar day is the expected answer.
    if (t >= spans.front().begin && t <= spans.back().end) {
        for (const Span &s : spans) {
            if (t <= s.end)
                return s.day;
        }
    }
    return QdExchangeTime::calendarDay(QdExchangeTime::fromMsecs(t));
}

TEST(QdLookupPropertyTest, TimeScaleMatchesLinearSearch)
{
    // The fixed seed makes a failure repeatable. Adding, removing or reordering draws changes all
    // the data after that point.
    std::mt19937 random(20261211);
    const int64_t base = QdExchangeTime::toMsecs(bj(2026, 1, 1, 0, 0));
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<Span> spans = randomSessions(random, base);
        std::vector<QdTimeSegment> sessions;
        for (const Span &s : spans)
            sessions.push_back({QdExchangeTime::fromMsecs(s.begin), QdExchangeTime::fromMsecs(s.end), s.day});
        // The segments go in unsorted while the references read the sorted spans, so the scale has
        // to establish the order itself for the results to agree.
        std::shuffle(sessions.begin(), sessions.end(), random);
        QdTimeScaleClass scale;
        scale.addSegments(sessions);
        // As the spans neither overlap nor touch, none may be merged or dropped.
        ASSERT_EQ(scale.getSegmentCount(), static_cast<int>(spans.size()));

        const int64_t total = referenceTradingMsecs(spans, spans.back().end);
        // The scale is not rebuilt between kinds, so whatever a lookup remembers from one batch is
        // carried into the next, including the jump from the latest times back to the earliest.
        for (int kind = 0; kind < 3; ++kind) {
            // The hour added on either side brings in times before the first session and after the
            // last one.
            for (int64_t t : queryOrder(random, spans.front().begin - 3600000, spans.back().end + 3600000, kind)) {
                const QDateTime time = QdExchangeTime::fromMsecs(t);
                ASSERT_EQ(scale.toTradingMsecs(time), referenceTradingMsecs(spans, t)) << round << " " << t;
                const bool inside = std::any_of(spans.begin(), spans.end(),
                                                [t](const Span &s) { return s.begin <= t && t <= s.end; });
                ASSERT_EQ(scale.contains(time), inside) << round << " " << t;
                ASSERT_EQ(scale.getTradingDay(time), referenceTradingDay(spans, t)) << round << " " << t;
            }
            // One second beyond either end of the total separates the two conversions: the plain
            // one clamps to the first begin or the last end, while the strict one returns a null
            // time. Zero and the total itself are still valid for both.
            for (int64_t m : queryOrder(random, -1000, total + 1000, kind)) {
                ASSERT_EQ(QdExchangeTime::toMsecs(scale.fromTradingMsecs(m)), referenceWallMsecs(spans, m))
                    << round << " " << m;
                const QDateTime strict = scale.fromTradingMsecsStrict(m);
                ASSERT_EQ(strict.isNull(), m < 0 || m > total) << round << " " << m;
            }
            // Every session boundary converts to the begin of the later session.
            int64_t cumulative = 0;
            // Random draws seldom hit a cumulative total exactly, so each is tried on purpose. The
            // last session is left out because no later begin follows it and its total converts to
            // its own end.
            for (size_t i = 0; i + 1 < spans.size(); ++i) {
                cumulative += spans[i].end - spans[i].begin;
                ASSERT_EQ(QdExchangeTime::toMsecs(scale.fromTradingMsecs(cumulative)), spans[i + 1].begin);
            }
        }
    }
}

// Adjacent or gapped one-to-five-minute bars; the bar list's answers must be
// among those a linear search accepts.
TEST(QdLookupPropertyTest, BarListMatchesLinearSearch)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> count(1, 60);
    std::uniform_int_distribution<int> minutes(1, 5);
    std::uniform_int_distribution<int> gapMinutes(0, 3);
    const int64_t base = QdExchangeTime::toMsecs(bj(2026, 12, 11, 9, 0));
    for (int round = 0; round < kRounds; ++round) {
        std::vector<QdBarType> bars;
        int64_t t = base;
        for (int i = count(random); i > 0; --i) {
            // A gap of zero makes two bars share an edge, which is the case where more than one
            // answer may be right.
            t += gapMinutes(random) * 60000;
            const int64_t end = t + minutes(random) * 60000;
            bars.push_back(chartBar(QdExchangeTime::fromMsecs(t), QdExchangeTime::fromMsecs(end), i));
            t = end;
        }
        // Built in random order through UpdateBar, it must end up sorted.
        std::vector<QdBarType> shuffled = bars;
        // The expected order is that of the unshuffled vector, whose start times strictly increase
        // because each bar lasts at least a minute.
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        QdBarList list;
        for (const QdBarType &bar : shuffled)
            list.UpdateBar(bar);
        ASSERT_EQ(list.getCount(), static_cast<int>(bars.size()));
        for (size_t i = 0; i < bars.size(); ++i)
            ASSERT_EQ(list[static_cast<int>(i)].startTime, bars[i].startTime);

        const int n = list.getCount();
        std::uniform_int_distribution<int64_t> anySecond(-120, (t - base) / 1000 + 120);
        for (int q = 0; q < kQueries; ++q) {
            // Whole minutes half of the time, to land on bar edges.
            int64_t s = anySecond(random);
            // The double modulo rounds down for negative offsets too: -61 % 60 is -1, plus 60 is
            // 59, and -61 - 59 gives -120. A single modulo would round -61 up to -60.
            if (q % 2 == 0)
                s -= ((s % 60) + 60) % 60;
            const int64_t at = base + s * 1000;
            const QDateTime time = QdExchangeTime::fromMsecs(at);

            int containing = -1;
            int lastEndingBefore = -1;
            std::vector<int> inclusive;
            for (int i = 0; i < n; ++i) {
                const int64_t b = QdExchangeTime::toMsecs(bars[i].startTime);
                const int64_t e = QdExchangeTime::toMsecs(bars[i].endTime);
                // The end is excluded here, so at an edge shared by two bars only the one that
                // starts there contains the time.
                if (b <= at && at < e)
                    containing = i;
                // With both ends included, a shared edge is accepted by both neighbours. The index
                // lookup may return either of them.
                if (b <= at && at <= e)
                    inclusive.push_back(i);
                if (e < at)
                    lastEndingBefore = i;
            }
            const QdBarType *found = list.getBar(time);
            // The pointer is turned into an index by subtracting the address of the first bar,
            // which relies on the list storing its bars contiguously.
            ASSERT_EQ(found ? static_cast<int>(found - &list[0]) : -1, containing) << round << " " << s;

            const int index = list.getIndex(time, 0);
            // When no bar touches the time, the index is that of the last bar that ended before
            // it, or 0 when the time precedes them all.
            if (inclusive.empty())
                ASSERT_EQ(index, std::max(lastEndingBefore, 0)) << round << " " << s;
            else
                ASSERT_NE(std::find(inclusive.begin(), inclusive.end(), index), inclusive.end()) << round << " " << s;
            const int offset = static_cast<int>(random() % 7) - 3;
            // The offset, -3 to 3, is added to the index found and the sum is clamped to the list.
            // The base index comes from the call just before, so repeating a time must pick the
            // same bar even at a shared edge.
            ASSERT_EQ(list.getIndex(time, offset), std::clamp(index + offset, 0, n - 1));
        }
    }
}

TEST(QdLookupPropertyTest, TickListMatchesLinearSearch)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<int> count(1, 80);
    std::uniform_int_distribution<int> step(0, 3); // repeated times included
    const int64_t base = QdExchangeTime::toMsecs(bj(2026, 12, 11, 21, 0));
    for (int round = 0; round < kRounds; ++round) {
        QdTickList list;
        std::vector<int64_t> times;
        int64_t t = base;
        for (int i = count(random); i > 0; --i) {
            t += step(random) * 500;
            times.push_back(t);
            QdTickType tick;
            tick.time = QdExchangeTime::fromMsecs(t);
            // The price is the tick's position counted from 1, which tells ticks with the same
            // time apart.
            tick.price = static_cast<double>(times.size());
            list.AddTick(tick);
        }
        const int n = static_cast<int>(times.size());
        // Queries step in the same 500 ms units as the ticks, so they often hit a tick time
        // exactly, and they reach two seconds beyond both ends.
        std::uniform_int_distribution<int64_t> anyHalfSecond(-4, (t - base) / 500 + 4);
        for (int q = 0; q < kQueries; ++q) {
            const int64_t at = base + anyHalfSecond(random) * 500;
            int lastAtOrBefore = -1;
            for (int i = 0; i < n; ++i) {
                // Equal times resolve to the last of them. With ticks at 0, 0 and 500 ms, a query
                // at 0 expects index 1 and price 2.
                if (times[i] <= at)
                    lastAtOrBefore = i;
            }
            const QdTickType &tick = list.getTick(QdExchangeTime::fromMsecs(at));
            if (at < times.front() || at > times.back())
                ASSERT_TRUE(tick.time.isNull());
            else
                ASSERT_EQ(tick.price, lastAtOrBefore + 1.0) << round << " " << at;
            // Unlike getTick, which yields a tick with a null time outside the list's span, the
            // index is clamped: 0 before the first tick and the last index after the final one.
            ASSERT_EQ(list.getIndex(QdExchangeTime::fromMsecs(at), 0), std::max(lastAtOrBefore, 0));
        }
    }
}

} // namespace
