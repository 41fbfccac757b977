#pragma once

#include <atomic>

// The login's quiet waits: before its post-login queries (and, for some
// vendors, within its chain) the login waits until the broker has sent no
// order or trade return for the vendor's quiet time, as a broker still
// replaying the day is not done with it. This is not a spacing of queries:
// the queries of the login are spaced by the unit's query schedule alone
// (LOCQuerySchedule), and no pause is added between them. The waits read
// the schedule's clock (steady) unless a test injects its own; tests and
// benchmarks also set one quiet time for the process, read at the start of
// each wait, so that these waits take milliseconds.
class LOCCTPLoginPacing
{
public:
    // The vendor's own quiet time, or the override when one is set.
    static int quietMsOf(int vendorQuietMs);
    static void setQuietMs(int ms);
    // Back to every vendor's own time.
    static void reset();

    // A quiet wait gives up waiting for silence after this many rounds.
    static constexpr int kMaxQuietRounds = 20;

    // The clock of every wait: its time in milliseconds and its sleep.
    struct Clock
    {
        long long (*now)();
        void (*sleep)(int ms);
    };
    // Replaces the clock for the process; a clock with a null member puts
    // the schedule's clock back.
    static void setClock(const Clock &clock);

    // Milliseconds of the clock (monotonic).
    static long long monotonicMs();
    static void sleepMs(int ms);

private:
    static std::atomic<bool> overridden;
    static std::atomic<int> quietMs;
    static std::atomic<long long (*)()> clockNow;
    static std::atomic<void (*)(int)> clockSleep;
};
