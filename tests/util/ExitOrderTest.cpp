#include "util/ExitOrder.h"

#include "util/PooledTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

TEST(ExitOrderTest, RunsHighestPlaceFirstAndOnlyOnce)
{
    std::vector<int> ended;
    // Registered in the order the singletons happen to be created.
    const ExitOrder::Place created[] = {
        ExitOrder::MarketManagerPlace, ExitOrder::PopupManagePlace,
        ExitOrder::UserSettingManagerPlace, ExitOrder::LogManagerPlace,
        ExitOrder::LocalDBManagerPlace};
    for (ExitOrder::Place place : created)
        ExitOrder::registerTeardown(place, [&ended, place] { ended.push_back(place); });

    ExitOrder::run();
    EXPECT_EQ(ended, (std::vector<int>{23, 13, 12, 6, 1}));

    ExitOrder::run();
    EXPECT_EQ(ended.size(), 5u);
}

TEST(ExitOrderTest, TeardownMayRegisterAnotherWithoutDeadlock)
{
    std::vector<int> ended;
    ExitOrder::registerTeardown(ExitOrder::TraderDataManagerPlace, [&ended] {
        ended.push_back(22);
        ExitOrder::registerTeardown(ExitOrder::PopupManagePlace, [&ended] { ended.push_back(1); });
    });
    ExitOrder::run();
    EXPECT_EQ(ended, (std::vector<int>{22, 1}));
}

TEST(ExitOrderTest, EveryThreadStopRunsBeforeTheFirstTeardownAndTheLogThreadsLast)
{
    std::vector<std::string> steps;
    const auto record = [&steps](std::string step) { return [&steps, step] { steps.push_back(step); }; };
    ExitOrder::registerTeardown(ExitOrder::LocalAutoStopLossManagerPlace, record("delete 2"), record("stop 2"));
    ExitOrder::registerTeardown(ExitOrder::LocalDBManagerPlace, record("delete 6"));
    ExitOrder::registerTeardown(ExitOrder::LogManagerPlace, record("delete 12"), record("stop 12"));
    ExitOrder::registerTeardown(ExitOrder::MarketManagerPlace, record("delete 13"), record("stop 13"));
    ExitOrder::registerTeardown(ExitOrder::MarketInstrumentManagerPlace, record("delete 16"));

    ExitOrder::stopThreads();
    ExitOrder::run();
    EXPECT_EQ(steps, (std::vector<std::string>{"stop 13", "stop 2", "stop 12", "delete 16", "delete 13",
                                                "delete 12", "delete 6", "delete 2"}));
}

// The global pool's tasks call the managers: one a window left ends before
// the managers' threads stop, and one a thread started as it stopped ends
// before the first teardown deletes anything. Each task is let go just
// before the step it must end ahead of.
TEST(ExitOrderTest, ThePoolsTasksEndBeforeTheThreadStopsAndBeforeTheFirstTeardown)
{
    std::mutex lock;
    std::condition_variable changed;
    bool windowTaskGoes = false;
    bool threadTaskGoes = false;
    std::atomic<bool> threadStopped{false};
    std::atomic<bool> windowTaskEndedAfterAStop{false};
    std::atomic<bool> threadTaskEnded{false};
    bool threadTaskEndedBeforeTeardown = false;
    const auto waitUntil = [&](const bool &goes) {
        std::unique_lock<std::mutex> locker(lock);
        changed.wait(locker, [&goes] { return goes; });
    };
    const auto letGo = [&](bool &goes) {
        {
            std::lock_guard<std::mutex> locker(lock);
            goes = true;
        }
        changed.notify_all();
    };

    PooledTask::start([&] {
        waitUntil(windowTaskGoes);
        windowTaskEndedAfterAStop = threadStopped.load();
    });
    // The market thread hands the pool a task as it stops; the log thread,
    // stopped last, lets it go.
    ExitOrder::registerTeardown(
        ExitOrder::MarketManagerPlace, [&] { threadTaskEndedBeforeTeardown = threadTaskEnded.load(); },
        [&] {
            threadStopped = true;
            PooledTask::start([&] {
                waitUntil(threadTaskGoes);
                threadTaskEnded = true;
            });
        });
    ExitOrder::registerTeardown(ExitOrder::LogManagerPlace, [] {}, [&] { letGo(threadTaskGoes); });

    letGo(windowTaskGoes);
    ExitOrder::run();
    EXPECT_FALSE(windowTaskEndedAfterAStop);
    EXPECT_TRUE(threadTaskEndedBeforeTeardown);
}
