#include "util/ExitOrder.h"

#include "util/PooledTask.h"

#include <map>
#include <mutex>
#include <utility>

namespace {
struct Entry
{
    std::function<void()> teardown;
    std::function<void()> stopThread;
};

// A standard lock, so that a race detector sees the singletons that threads
// create at once register in turn.
std::mutex &teardownMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<int, Entry> &teardowns()
{
    static std::map<int, Entry> map;
    return map;
}

// The next thread stop still to run: highest place first, the log thread's
// last so that the others' final lines reach it. Empty when none is left.
std::function<void()> takeNextThreadStop()
{
    std::lock_guard<std::mutex> lock(teardownMutex());
    std::map<int, Entry> &map = teardowns();
    for (auto it = map.rbegin(); it != map.rend(); ++it) {
        if (it->first != ExitOrder::LogManagerPlace && it->second.stopThread)
            return std::exchange(it->second.stopThread, {});
    }
    auto log = map.find(ExitOrder::LogManagerPlace);
    if (log != map.end() && log->second.stopThread)
        return std::exchange(log->second.stopThread, {});
    return {};
}
} // namespace

void ExitOrder::registerTeardown(Place place, std::function<void()> teardown,
                                 std::function<void()> stopThread)
{
    std::lock_guard<std::mutex> lock(teardownMutex());
    teardowns()[int(place)] = Entry{std::move(teardown), std::move(stopThread)};
}

void ExitOrder::stopThreads()
{
    // The tasks the windows left call the managers while their threads still
    // serve them.
    PooledTask::waitForDone();
    // One at a time and outside the lock: a thread may create a singleton as
    // it ends, whose thread is then stopped too.
    while (std::function<void()> stop = takeNextThreadStop())
        stop();
    // What a thread started on the pool until it ended.
    PooledTask::waitForDone();
}

void ExitOrder::run()
{
    stopThreads();
    for (;;) {
        std::function<void()> next;
        {
            // One at a time, so that a teardown may register or look up others
            // without deadlocking on the list.
            std::lock_guard<std::mutex> lock(teardownMutex());
            if (teardowns().empty())
                return;
            auto last = std::prev(teardowns().end());
            next = std::move(last->second.teardown);
            teardowns().erase(last);
        }
        if (next)
            next();
    }
}
