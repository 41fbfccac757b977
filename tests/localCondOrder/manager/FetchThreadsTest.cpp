#include "localCondOrder/manager/FetchThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>

namespace {

// Bounds every wait of these tests: a broken rule fails them instead of
// hanging them. It guards against a hang and measures nothing.
constexpr std::chrono::seconds hangGuard{30};

// A fetch the test holds until it lets it go.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int started = 0;
    int ended = 0;

    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        ++ended;
        changed.notify_all();
    }

    // False when the count did not reach the value within the guard.
    bool waitFor(int &count, int value)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, hangGuard, [&] { return count >= value; });
    }

    int endedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }

    void letGo()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        changed.notify_all();
    }
};

// Runs the step on a thread of its own and waits for it within the guard;
// when it does not end, the gate is let go (so the step can end) and the
// test fails.
void runBounded(Gate &held, const std::function<void()> &step, const char *what)
{
    std::future<void> done = std::async(std::launch::async, step);
    if (done.wait_for(hangGuard) != std::future_status::ready) {
        ADD_FAILURE() << what << " did not end while a fetch was held";
        held.letGo();
    }
    done.get();
}

} // namespace

// Each fetch has a thread of its own: one held at its server holds back
// neither the start nor the end of another.
TEST(FetchThreadsTest, AHeldFetchHoldsBackNoOther)
{
    Gate held;
    Gate free;
    free.open = true;
    auto threads = std::make_unique<FetchThreads>();
    threads->run([&] { held.pass(); });
    ASSERT_TRUE(held.waitFor(held.started, 1));
    runBounded(held, [&] {
        threads->run([&] { free.pass(); });
        threads->run([&] { free.pass(); });
    }, "starting two more fetches");
    EXPECT_TRUE(free.waitFor(free.ended, 2));
    EXPECT_EQ(held.endedCount(), 0);
    held.letGo();
    runBounded(held, [&] { threads.reset(); }, "the owner's end");
    EXPECT_EQ(held.endedCount(), 1);
}

// The owner going waits for a fetch that ends within its wait: while the
// fetch is held the owner is not gone, and what the fetch did is done when it
// is (its thread joined, not left).
TEST(FetchThreadsTest, TheOwnerWaitsForAFetchEndingWithinItsWait)
{
    Gate held;
    auto threads = std::make_unique<FetchThreads>(std::chrono::duration_cast<std::chrono::milliseconds>(hangGuard));
    threads->run([&] { held.pass(); });
    ASSERT_TRUE(held.waitFor(held.started, 1));
    int endedWhenGone = -1;
    std::future<void> gone = std::async(std::launch::async, [&] {
        threads.reset();
        endedWhenGone = held.endedCount();
    });
    // It cannot be gone before the gate opens (unless the guard passed);
    // an owner that does not wait is gone at once.
    EXPECT_EQ(gone.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    held.letGo();
    ASSERT_EQ(gone.wait_for(hangGuard), std::future_status::ready);
    gone.get();
    EXPECT_EQ(endedWhenGone, 1);
}

// The owner's wait is bounded: a fetch held beyond it (its server silent for
// its whole timeout) is left to end on its own, and ends there.
TEST(FetchThreadsTest, TheOwnersWaitForAHeldFetchIsBounded)
{
    Gate held;
    auto threads = std::make_unique<FetchThreads>(std::chrono::milliseconds(50));
    threads->run([&] { held.pass(); });
    ASSERT_TRUE(held.waitFor(held.started, 1));
    runBounded(held, [&] { threads.reset(); }, "the owner's end");
    EXPECT_EQ(held.endedCount(), 0);
    // Let go, the fetch ends on its own thread (before the gate goes).
    held.letGo();
    EXPECT_TRUE(held.waitFor(held.ended, 1));
}
