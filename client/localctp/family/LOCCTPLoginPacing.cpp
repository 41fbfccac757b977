#include "localctp/family/LOCCTPLoginPacing.h"

#include <chrono>
#include <thread>

std::atomic<bool> LOCCTPLoginPacing::overridden{false};
std::atomic<int> LOCCTPLoginPacing::quietMs{Values().quietMs};
std::atomic<int> LOCCTPLoginPacing::pauseMs{Values().pauseMs};

namespace {
long long steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void steadySleep(int ms)
{
    // sleep_for measures on the steady clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

std::atomic<long long (*)()> LOCCTPLoginPacing::clockNow{&steadyNow};
std::atomic<void (*)(int)> LOCCTPLoginPacing::clockSleep{&steadySleep};

LOCCTPLoginPacing::Values LOCCTPLoginPacing::forVendor(int vendorQuietMs)
{
    Values values;
    if (!overridden.load()) {
        values.quietMs = vendorQuietMs;
        values.pauseMs = vendorQuietMs;
        return values;
    }
    values.quietMs = quietMs.load();
    values.pauseMs = pauseMs.load();
    return values;
}

void LOCCTPLoginPacing::set(const Values &values)
{
    quietMs = values.quietMs;
    pauseMs = values.pauseMs;
    overridden = true;
}

void LOCCTPLoginPacing::reset()
{
    overridden = false;
}

void LOCCTPLoginPacing::setClock(const Clock &clock)
{
    const bool whole = clock.now != nullptr && clock.sleep != nullptr;
    clockNow = whole ? clock.now : &steadyNow;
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
