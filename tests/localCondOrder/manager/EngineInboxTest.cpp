#include "localCondOrder/manager/EngineInbox.h"

#include "support/ThreadCall.h"

#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

namespace {

// An engine object with its inbox on a thread of its own.
class EngineThread
{
public:
    EngineThread()
        : inbox(new EngineInbox(&engine))
    {
        engine.moveToThread(&thread);
        QObject::connect(
            &thread, &QThread::finished, &thread, [this] { ended.store(true, std::memory_order_release); },
            Qt::DirectConnection);
        thread.start();
    }

    ~EngineThread()
    {
        thread.quit();
        thread.wait();
        // The join happens inside Qt, where a race detector cannot see it:
        // the flag the thread set last orders its work before what follows.
        ended.load(std::memory_order_acquire);
    }

    // Keeps the thread busy until the returned promise is kept, so that what
    // is posted meanwhile waits as one lot.
    std::promise<void> hold()
    {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        const auto holding = std::make_shared<std::promise<void>>();
        std::future<void> held = holding->get_future();
        inbox->post([released, holding] {
            holding->set_value();
            released.wait();
        });
        held.wait();
        return release;
    }

    QObject engine;
    EngineInbox *inbox;
    QThread thread;
    std::atomic<bool> ended{false};
};

} // namespace

// A task that waits with the thread's events running (as a quote
// registration waits for the market-data server) must not hold back the
// tasks handed before its wait began: one of them may be what it waits for,
// or what another thread waits for while holding up the answer.
TEST(EngineInboxTest, TasksBehindAWaitingTaskRunInsideItsWait)
{
    EngineThread engine;
    std::mutex mutex;
    QStringList ran;
    const auto note = [&](const QString &text) {
        std::lock_guard<std::mutex> lock(mutex);
        ran << text;
    };
    QEventLoop *waiting = nullptr;
    bool answered = false;
    std::promise<void> waited;
    std::future<void> done = waited.get_future();

    std::promise<void> release = engine.hold();
    engine.inbox->post([&] {
        note("wait begins");
        QEventLoop loop;
        waiting = &loop;
        // Only a guard against a hang.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        waiting = nullptr;
        note(answered ? "wait answered" : "wait timed out");
        waited.set_value();
    });
    engine.inbox->post([&] { note("behind it"); });
    engine.inbox->post([&] {
        answered = true;
        if (waiting)
            waiting->quit();
        note("answer");
    });
    release.set_value();
    done.wait();

    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, QStringList({"wait begins", "behind it", "answer", "wait answered"}));
}

TEST(EngineInboxTest, RunsTasksInTheOrderHandedAndNoneAfterClosing)
{
    EngineThread engine;
    QStringList ran;
    std::promise<void> release = engine.hold();
    for (const char *name : {"first", "second", "third"})
        ASSERT_TRUE(engine.inbox->post([&ran, name] { ran << name; }));
    release.set_value();
    ASSERT_TRUE(engine.inbox->postAndWait([] {}));
    EXPECT_EQ(ran, QStringList({"first", "second", "third"}));

    release = engine.hold();
    ASSERT_TRUE(engine.inbox->post([&ran] { ran << "dropped"; }));
    engine.inbox->close();
    release.set_value();
    EXPECT_FALSE(engine.inbox->post([&ran] { ran << "refused"; }));
    EXPECT_FALSE(engine.inbox->postAndWait([] {}));
    // After the wake-up the dropped task had.
    ThreadCall::run(&engine.engine, [] {});
    EXPECT_EQ(ran, QStringList({"first", "second", "third"}));
}
