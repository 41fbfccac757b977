#include "util/HttpPace.h"

#include <gtest/gtest.h>

#include <functional>

using Tulvane::Http::HttpPace;

namespace {

constexpr qint64 kWindowMs = 60000;
constexpr qint64 kLimit = 1024;

// The bytes an answer has brought `ms` after its start.
using Arrival = std::function<qint64(qint64 ms)>;

// Looks at the pace as a transfer does, once a second (and a little late
// each time, as timers are), for `forMs`; the first time it is slower than
// the limit, or -1.
qint64 firstSlowMs(const Arrival &arrival, qint64 forMs)
{
    HttpPace pace(kWindowMs);
    for (qint64 second = 1; second * 1000 <= forMs; ++second) {
        const qint64 ms = second * 1000 + second % 7;
        pace.add(ms, arrival(ms));
        if (pace.slowerThan(kLimit))
            return ms;
    }
    return -1;
}

// A burst of `bytes` every `periodMs`, the first at the start.
Arrival bursts(qint64 bytes, qint64 periodMs)
{
    return [bytes, periodMs](qint64 ms) { return (ms / periodMs + 1) * bytes; };
}

} // namespace

// An answer slower than the limit on average over a whole window is seen so
// within a second of the window's end, however it comes: steadily, in
// bursts that lift a few seconds' average above the limit now and then, or
// not at all. One that keeps the limit on average over every window never
// is.
TEST(HttpPaceTest, APaceBelowTheLimitIsSeenWithinItsWindow)
{
    struct Case
    {
        const char *name;
        Arrival arrival;
        // -1: never slow in ten minutes.
        qint64 slowByMs;
    };
    const Case cases[] = {
        {"silent", [](qint64) { return 0; }, kWindowMs + 1000},
        {"1,000 bytes a second", [](qint64 ms) { return ms; }, kWindowMs + 1000},
        {"4,000 bytes every 4 s", bursts(4000, 4000), kWindowMs + 1000},
        {"8,000 bytes every 8 s", bursts(8000, 8000), kWindowMs + 1000},
        {"a megabyte in 10 s, then nothing", [](qint64 ms) { return qMin<qint64>(ms, 10000) * 100; },
         10000 + kWindowMs + 1000},
        {"1,100 bytes a second", [](qint64 ms) { return ms * 11 / 10; }, -1},
        {"4,400 bytes every 4 s", bursts(4400, 4000), -1},
        {"1,030 bytes a second", [](qint64 ms) { return ms * 1030 / 1000; }, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 slow = firstSlowMs(c.arrival, 10 * kWindowMs);
        if (c.slowByMs < 0) {
            EXPECT_EQ(slow, -1);
        } else {
            EXPECT_GE(slow, c.slowByMs - 2000);
            EXPECT_LE(slow, c.slowByMs + 10);
        }
    }
}

// The window's figures are those of its true span: from the newest sample at
// least a window old to now.
TEST(HttpPaceTest, TheWindowSpansFromItsOldestSampleToNow)
{
    HttpPace pace(1000);
    EXPECT_FALSE(pace.windowFull());
    EXPECT_EQ(pace.bytesPerSecond(), 0.0);
    pace.add(600, 600);
    EXPECT_FALSE(pace.windowFull());
    EXPECT_FALSE(pace.slowerThan(kLimit));
    pace.add(1200, 900);
    ASSERT_TRUE(pace.windowFull());
    EXPECT_EQ(pace.windowSpanMs(), 1200);
    EXPECT_EQ(pace.windowBytes(), 900);
    EXPECT_DOUBLE_EQ(pace.bytesPerSecond(), 750.0);
    EXPECT_TRUE(pace.slowerThan(kLimit));
    EXPECT_FALSE(pace.slowerThan(750));
    // The start is dropped once the sample of 600 ms is a window old.
    pace.add(1700, 2900);
    EXPECT_EQ(pace.windowSpanMs(), 1100);
    EXPECT_EQ(pace.windowBytes(), 2300);
    EXPECT_FALSE(pace.slowerThan(kLimit));
    // Pieces closer than a quarter second keep no sample of their own.
    pace.add(1750, 3000);
    pace.add(2800, 3000);
    EXPECT_EQ(pace.windowSpanMs(), 1100);
    EXPECT_EQ(pace.windowBytes(), 100);
}
