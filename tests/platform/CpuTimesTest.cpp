#include "platform/CpuTimes.h"

#include "support/ThreadCpuTime.h"

#include <gtest/gtest.h>

#include <ctime>

#include <unistd.h>

namespace {

TEST(CpuTimesTest, ParsesTheAggregateLineOfProcStat)
{
    // 100 ticks per second: one tick is 100,000 units of 100 ns.
    const quint64 tick = 100000;
    struct Case
    {
        const char *name;
        QByteArray text;
        bool ok;
        CpuTimes::Sample expected;
    };
    const Case cases[] = {
        {"full line", "cpu  100 5 50 1000 20 3 2 7 0 0\ncpu0 1 2 3 4 5 6 7 8 9 10\n", true,
         {1020 * tick, (50 + 3 + 2 + 1020) * tick, 105 * tick}},
        {"old kernel with seven fields", "cpu 1 2 3 4 5 6 7", true, {9 * tick, (3 + 6 + 7 + 9) * tick, 3 * tick}},
        {"per-processor line first", "cpu0 1 2 3 4 5 6 7\n", false, {}},
        {"too few fields", "cpu 1 2 3 4 5 6\n", false, {}},
        {"not a number", "cpu 1 2 x 4 5 6 7\n", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case &c : cases) {
        CpuTimes::Sample sample;
        ASSERT_EQ(CpuTimes::parseProcStat(c.text, 100, sample), c.ok) << c.name;
        if (!c.ok)
            continue;
        EXPECT_EQ(sample.idle, c.expected.idle) << c.name;
        EXPECT_EQ(sample.kernel, c.expected.kernel) << c.name;
        EXPECT_EQ(sample.user, c.expected.user) << c.name;
    }
    CpuTimes::Sample sample;
    EXPECT_FALSE(CpuTimes::parseProcStat("cpu 1 2 3 4 5 6 7", 0, sample));
}

// The monotonic clock in the samples' units of 100 ns.
quint64 monotonicUnits()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 10000000ULL + quint64(now.tv_nsec) / 100;
}

// The program's processor time counts as busy, the rest of the processors'
// time since boot as idle: between two samples the busy time grows by at
// least what this thread worked and at most by every processor's time, and
// busy and idle together grow by every processor's time that passed.
TEST(CpuTimesTest, ReadsThisProcesssOwnTimes)
{
    const quint64 processors = quint64(sysconf(_SC_NPROCESSORS_ONLN));
    ASSERT_GT(processors, 0u);
    const quint64 beforeStart = monotonicUnits();
    CpuTimes::Sample before;
    ASSERT_TRUE(CpuTimes::readProcessTimes(before));
    const quint64 beforeEnd = monotonicUnits();
    EXPECT_GT(before.idle, 0u);
    EXPECT_EQ(before.kernel, before.idle);

    // 20 ms of this thread's own processor time, whatever the machine's load.
    const double workStart = threadCpuMs();
    volatile quint64 work = 0;
    while (threadCpuMs() - workStart < 20) {
        for (int i = 0; i < 100000; ++i)
            work = work + quint64(i);
    }
    const quint64 worked = quint64((threadCpuMs() - workStart) * 10000);

    const quint64 afterStart = monotonicUnits();
    CpuTimes::Sample after;
    ASSERT_TRUE(CpuTimes::readProcessTimes(after));
    const quint64 afterEnd = monotonicUnits();
    EXPECT_EQ(after.kernel, after.idle);

    // Each sample drops less than one unit when it converts from nanoseconds.
    const quint64 busy = after.user - before.user;
    EXPECT_GE(busy + 1, worked);
    EXPECT_LE(busy, (afterEnd - beforeStart) * processors);
    const quint64 total = (after.user + after.idle) - (before.user + before.idle);
    EXPECT_GE(total, (afterStart - beforeEnd) * processors);
    EXPECT_LE(total, (afterEnd - beforeStart) * processors);
}

TEST(CpuTimesTest, ReadsThisMachinesTimes)
{
    CpuTimes::Sample sample;
    ASSERT_TRUE(CpuTimes::readSystemTimes(sample));
    EXPECT_GT(sample.idle, 0u);
    EXPECT_GE(sample.kernel, sample.idle);
}

} // namespace
