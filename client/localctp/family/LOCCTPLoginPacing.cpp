/*
 * Gives the login's quiet waits their length and their clock, both held in process-wide atomics so
 * that they can be swapped while other threads read them. Each call loads the current function
 * pointer, so a replaced clock takes effect at the next call.
 */
#include "localctp/family/LOCCTPLoginPacing.h"

#include "localctp/localunit/LOCQuerySchedule.h"

#include <chrono>
#include <thread>

std::atomic<bool> LOCCTPLoginPacing::overridden{false};
std::atomic<int> LOCCTPLoginPacing::quietMs{0};

namespace {
long long scheduleNow()
{
    return LOCQuerySchedule::nowUs() / 1000;
}

void steadySleep(int ms)
{
    // sleep_for measures on the steady clock, the schedule's.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

std::atomic<long long (*)()> LOCCTPLoginPacing::clockNow{&scheduleNow};
std::atomic<void (*)(int)> LOCCTPLoginPacing::clockSleep{&steadySleep};

int LOCCTPLoginPacing::quietMsOf(int vendorQuietMs)
{
    return overridden.load() ? quietMs.load() : vendorQuietMs;
}

void LOCCTPLoginPacing::setQuietMs(int ms)
{
    // Stored before the flag, so a thread that sees overridden set also reads this time.
    quietMs = ms;
    overridden = true;
}

void LOCCTPLoginPacing::reset()
{
    overridden = false;
}

void LOCCTPLoginPacing::setClock(const Clock &clock)
{
    const bool whole = clock.now != nullptr && clock.sleep != nullptr;
    clockNow = whole ? clock.now : &scheduleNow;
    clockSleep = whole ? clock.sleep : &steadySleep;
}

long long LOCCTPLoginPacing::monotonicMs()
{
    return clockNow.load()();
}

void LOCCTPLoginPacing::sleepMs(int ms)
{
    clockSleep.load()(ms);
}
