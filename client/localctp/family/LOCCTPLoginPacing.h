#pragma once

#include <atomic>

// The waits of the post-login queries: the quiet wait for order and trade
// returns, the poll for each answer and the pause between two queries. One
// setting for the process, read at the start of each wait; tests and
// benchmarks shorten it so a whole login runs in milliseconds. The waits run
// on the steady clock.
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

    static Values current();
    static void set(const Values &values);

    // Milliseconds of the steady clock.
    static long long monotonicMs();
    static void sleepMs(int ms);

private:
    static std::atomic<int> quietMs;
    static std::atomic<int> pollMs;
    static std::atomic<int> polls;
    static std::atomic<int> pauseMs;
};
