#include "util/EventWait.h"

#include "support/ThreadCpuTime.h"
#include "util/StringUtil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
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
    // This thread runs events nowhere but inside the waits below, so what the
    // timer and the worker's call do happened during a wait. The waits are
    // short and repeated until both have shown, bounded only against a hang:
    // a loaded machine may keep the worker from running for a while.
    std::atomic<int> timerShots{0};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&timerShots] { ++timerShots; });
    timer.start(10);

    // The worker only names a slot; Qt carries the call, so nothing of ours
    // crosses the threads. It queues the call once the timer has shown that
    // this thread is inside a wait.
    bool queuedFromWorker = false;
    QTimer fromWorker;
    fromWorker.setSingleShot(true);
    QObject::connect(&fromWorker, &QTimer::timeout, [&queuedFromWorker] { queuedFromWorker = true; });
    std::atomic<bool> waitsOver{false};
    std::thread worker([&fromWorker, &timerShots, &waitsOver] {
        while (timerShots.load() == 0) {
            if (waitsOver.load())
                return;
            std::this_thread::yield();
        }
        QMetaObject::invokeMethod(&fromWorker, "start", Qt::QueuedConnection, Q_ARG(int, 0));
    });
    QElapsedTimer spent;
    spent.start();
    while ((!queuedFromWorker || timerShots.load() < 2) && spent.elapsed() < 30000)
        EventWait::waitWithEvents(50);
    waitsOver = true;
    worker.join();

    EXPECT_TRUE(queuedFromWorker);
    EXPECT_GE(timerShots.load(), 2);
}

} // namespace
