#pragma once

#include <atomic>

// The waits of the login besides its queries' spacing (LOCQuerySchedule):
// the quiet wait for order and trade returns and the pause between two
// post-login queries. Each vendor has its own quiet time (its traits); tests
// and benchmarks set one override for the process, read at the start of each
// wait, so that these waits take milliseconds. The waits run on the steady
// clock unless a test injects its own clock.
class LOCCTPLoginPacing
{
public:
    struct Values
    {
        int quietMs = 500;
        int pauseMs = 500;
    };

    // The vendor's own times (the quiet time is also the pause between two
    // queries), or the override when one is set.
    static Values forVendor(int vendorQuietMs);
    static void set(const Values &values);
    // Back to every vendor's own times.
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
    // the steady clock back.
    static void setClock(const Clock &clock);

    // Milliseconds of the clock (monotonic).
    static long long monotonicMs();
    static void sleepMs(int ms);

private:
    static std::atomic<bool> overridden;
    static std::atomic<int> quietMs;
    static std::atomic<int> pauseMs;
    static std::atomic<long long (*)()> clockNow;
    static std::atomic<void (*)(int)> clockSleep;
};
