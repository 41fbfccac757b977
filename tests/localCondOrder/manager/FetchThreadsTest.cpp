#include "localCondOrder/manager/FetchThreads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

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

    void waitFor(int &count, int value)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return count >= value; });
    }
};

} // namespace

TEST(FetchThreadsTest, AHeldFetchHoldsBackNoOtherAndTheOwnerWaitsForIt)
{
    Gate held;
    Gate free;
    free.open = true;
    {
        FetchThreads threads;
        threads.run([&] { held.pass(); });
        held.waitFor(held.started, 1);
        threads.run([&] { free.pass(); });
        threads.run([&] { free.pass(); });
        free.waitFor(free.ended, 2);
        {
            std::lock_guard<std::mutex> lock(held.mutex);
            EXPECT_EQ(held.ended, 0);
            held.open = true;
        }
        held.changed.notify_all();
    }
    // The owner went only once the held fetch had ended.
    std::lock_guard<std::mutex> lock(held.mutex);
    EXPECT_EQ(held.ended, 1);
}
