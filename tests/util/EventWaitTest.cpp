#include "util/EventWait.h"

#include "support/ThreadCpuTime.h"
#include "util/StringUtil.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr int kIdleWaitMs = 300;
// An idle wait blocks in the dispatcher; a polling one burns nearly the
// whole wait. A tenth leaves room for a loaded or instrumented build.
constexpr double kMaxCpuShare = 0.1;

TEST(EventWaitTest, IdleWaitWithAnEventDispatcherCostsAlmostNoProcessorTime)
{
    for (auto wait : {&EventWait::waitWithEvents, &StringUtil::waitWithEvents}) {
        const double before = threadCpuMs();
        wait(kIdleWaitMs);
        EXPECT_LT(threadCpuMs() - before, kIdleWaitMs * kMaxCpuShare);
    }
}

TEST(EventWaitTest, IdleWaitWithoutAnEventDispatcherSleeps)
{
    double used = -1;
    std::thread plain([&used] {
        const double before = threadCpuMs();
        EventWait::waitWithEvents(kIdleWaitMs);
        used = threadCpuMs() - before;
    });
    plain.join();
    EXPECT_GE(used, 0);
    EXPECT_LT(used, kIdleWaitMs * kMaxCpuShare);
}

TEST(EventWaitTest, TimersAndSlotsQueuedFromAnotherThreadRunDuringTheWait)
{
    int timerShots = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&timerShots] { ++timerShots; });
    timer.start(10);

    // The worker only names a slot; Qt carries the call, so nothing of ours
    // crosses the threads.
    bool queuedFromWorker = false;
    QTimer fromWorker;
    fromWorker.setSingleShot(true);
    QObject::connect(&fromWorker, &QTimer::timeout, [&queuedFromWorker] { queuedFromWorker = true; });
    std::thread worker([&fromWorker] {
        QThread::msleep(20);
        QMetaObject::invokeMethod(&fromWorker, "start", Qt::QueuedConnection, Q_ARG(int, 0));
    });
    EventWait::waitWithEvents(150);
    worker.join();

    EXPECT_TRUE(queuedFromWorker);
    EXPECT_GE(timerShots, 2);
}

} // namespace
