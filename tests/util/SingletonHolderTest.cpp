#include "util/SingletonHolder.h"
#include "util/ThreadedManager.h"

#include <gtest/gtest.h>

namespace {

// Counts its instances so the test sees the teardown delete it.
class CountedThreadedManager : public ThreadedManager
{
public:
    CountedThreadedManager() { ++alive; }
    ~CountedThreadedManager() override { --alive; }
    bool start() { return moveToOwnThread(); }
    static inline int alive = 0;
};

TEST(SingletonHolderTest, TeardownQuitsTheOwnThreadThenDeletes)
{
    CountedThreadedManager *manager =
        SingletonHolder<CountedThreadedManager>::get(ExitOrder::LocalAutoStopLossManagerPlace);
    EXPECT_EQ(manager, SingletonHolder<CountedThreadedManager>::get(ExitOrder::LocalAutoStopLossManagerPlace));
    EXPECT_TRUE(manager->start());
    EXPECT_FALSE(manager->start());
    EXPECT_TRUE(manager->isRunningOnOwnThread());
    EXPECT_EQ(CountedThreadedManager::alive, 1);

    ExitOrder::run();
    EXPECT_EQ(CountedThreadedManager::alive, 0);

    // A later use creates a fresh one with a fresh teardown.
    SingletonHolder<CountedThreadedManager>::get(ExitOrder::LocalAutoStopLossManagerPlace);
    EXPECT_EQ(CountedThreadedManager::alive, 1);
    ExitOrder::run();
    EXPECT_EQ(CountedThreadedManager::alive, 0);
}

} // namespace
