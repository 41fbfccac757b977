#include "platform/CpuTimes.h"

#include <gtest/gtest.h>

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

// The program's processor time counts as busy, the rest of the processors'
// time since boot as idle: a process that works adds to its busy time, not
// to its idle time.
TEST(CpuTimesTest, ReadsThisProcesssOwnTimes)
{
    CpuTimes::Sample before;
    ASSERT_TRUE(CpuTimes::readProcessTimes(before));
    EXPECT_GT(before.idle, 0u);
    EXPECT_EQ(before.kernel, before.idle);
    CpuTimes::Sample after = before;
    volatile quint64 work = 0;
    for (int round = 0; round < 100000 && after.user == before.user; ++round) {
        for (int i = 0; i < 100000; ++i)
            work = work + quint64(i);
        ASSERT_TRUE(CpuTimes::readProcessTimes(after));
    }
    EXPECT_GT(after.user, before.user);
    EXPECT_GE(after.user + after.idle, before.user + before.idle);
}

TEST(CpuTimesTest, ReadsThisMachinesTimes)
{
    CpuTimes::Sample sample;
    ASSERT_TRUE(CpuTimes::readSystemTimes(sample));
    EXPECT_GT(sample.idle, 0u);
    EXPECT_GE(sample.kernel, sample.idle);
}

} // namespace
