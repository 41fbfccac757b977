#include "util/SingletonHolder.h"
#include "util/ThreadedManager.h"

#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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

namespace {

// Stands for a reference-data manager: deleted by its teardown.
class FakeReferenceManager : public QObject
{
public:
    FakeReferenceManager() { alive = true; }
    ~FakeReferenceManager() override { alive = false; }
    static inline std::atomic<bool> alive{false};
};

// Stands for the market-data manager: its thread uses the reference manager
// until the very moment it ends, as the real one closes its connections then.
class FakeMarketThreadManager : public ThreadedManager
{
public:
    void start()
    {
        moveToOwnThread();
        connect(thread(), &QThread::finished, this,
                [] { referenceAliveAtThreadEnd = FakeReferenceManager::alive.load(); },
                Qt::DirectConnection);
    }
    static inline std::atomic<bool> referenceAliveAtThreadEnd{false};
};

TEST(SingletonHolderTest, EveryThreadEndsBeforeAnyManagerIsDeleted)
{
    // Deleted before the market manager's place in the exit order.
    SingletonHolder<FakeReferenceManager>::get(ExitOrder::MarketInstrumentManagerPlace);
    SingletonHolder<FakeMarketThreadManager>::get(ExitOrder::MarketManagerPlace)->start();
    FakeMarketThreadManager::referenceAliveAtThreadEnd = false;

    ExitOrder::run();
    EXPECT_TRUE(FakeMarketThreadManager::referenceAliveAtThreadEnd);
    EXPECT_FALSE(FakeReferenceManager::alive);
}

// A manager with a queued slot and a timer, as the real ones have.
class TimerOwningManager : public QObject
{
public:
    void startTimerFromItsOwnThread()
    {
        QMetaObject::invokeMethod(this, [this] {
            slotThread = QThread::currentThread();
            timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { timerThread = QThread::currentThread(); });
            timer->start(1);
        }, Qt::QueuedConnection);
    }
    QTimer *timer = nullptr;
    std::atomic<QThread *> slotThread{nullptr};
    std::atomic<QThread *> timerThread{nullptr};
};

TEST(SingletonHolderTest, ManagerCreatedFirstOnAnotherThreadLivesOnTheGuiThread)
{
    TimerOwningManager *manager = nullptr;
    std::thread other([&manager] {
        manager = SingletonHolder<TimerOwningManager>::get(ExitOrder::TraderDataManagerPlace);
    });
    other.join();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->thread(), qApp->thread());

    manager->startTimerFromItsOwnThread();
    EXPECT_TRUE(waitFor([manager] { return manager->timerThread.load() != nullptr; }));
    EXPECT_EQ(manager->slotThread.load(), qApp->thread());
    EXPECT_EQ(manager->timerThread.load(), qApp->thread());
    ExitOrder::run();
}

} // namespace
