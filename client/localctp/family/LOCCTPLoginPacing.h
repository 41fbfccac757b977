#pragma once

#include <atomic>

// The waits of the post-login queries: the quiet wait for order and trade
// returns, the poll for each answer and the pause between two queries. Each
// vendor has its own quiet and poll times (its traits); tests and benchmarks
// set one override for the process, read at the start of each wait, so a
// whole login runs in milliseconds. The waits run on the steady clock.
class LOCCTPLoginPacing
{
public:
    struct Values
    {
        int quietMs = 500;
        int pollMs = 166;
        int polls = 15;
        int pauseMs = 500;
    };

    // The vendor's own times (the quiet time is also the pause between two
    // queries), or the override when one is set.
    static Values forVendor(int vendorQuietMs, int vendorPollMs);
    static void set(const Values &values);
    // Back to every vendor's own times.
    static void reset();

    // Milliseconds of the steady clock.
    static long long monotonicMs();
    static void sleepMs(int ms);

private:
    static std::atomic<bool> overridden;
    static std::atomic<int> quietMs;
    static std::atomic<int> pollMs;
    static std::atomic<int> polls;
    static std::atomic<int> pauseMs;
};
