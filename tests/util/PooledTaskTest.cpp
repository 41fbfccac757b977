#include "util/PooledTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The tasks write plain memory the test thread made and reads after
// waitForDone: under the race detector the test fails unless both hand-overs
// are ones it can see.
TEST(PooledTaskTest, WhatTheTasksDidIsOrderedBeforeWaitForDoneReturns)
{
    const int taskCount = 32;
    auto slots = std::make_shared<std::vector<int>>(taskCount, 0);
    for (int i = 0; i < taskCount; ++i)
        PooledTask::start([slots, i] { (*slots)[i] = i + 1; });
    PooledTask::waitForDone();
    for (int i = 0; i < taskCount; ++i)
        EXPECT_EQ((*slots)[i], i + 1);
    slots.reset();
}

} // namespace
