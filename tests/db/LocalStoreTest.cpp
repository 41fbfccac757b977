#include "db/LocalStore.h"

#include "support/WaitFor.h"
#include "util/PostedCalls.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// A gate the store's work waits at until the test opens it.
class Gate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }

    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// What ran, in order, and on which thread.
struct Runs
{
    void note(int step)
    {
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back(step);
        threads.push_back(QThread::currentThread());
    }

    std::vector<int> taken()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }

    std::mutex mutex;
    std::vector<int> steps;
    std::vector<QThread *> threads;
};

} // namespace

// The store runs what is posted one piece after the other, in the order
// posted, on a thread of its own, never the poster's; an answer comes back
// on the poster's thread, after the work it answers.
TEST(LocalStoreTest, WorkRunsInOrderOnItsOwnThreadAndAnswersComeBackToThePoster)
{
    LocalStore store;
    QObject context;
    PostedCalls answers(&context);
    Runs runs;
    for (int step = 1; step <= 3; ++step)
        ASSERT_TRUE(store.post(QStringLiteral("步骤"), [&runs, step] { runs.note(step); }));
    QThread *answeredOn = nullptr;
    int answer = 0;
    ASSERT_TRUE(store.ask<int>(
        QStringLiteral("步骤"),
        [&runs] {
            runs.note(4);
            return 42;
        },
        answers.poster(),
        [&](int result) {
            answeredOn = QThread::currentThread();
            answer = result;
        }));
    ASSERT_TRUE(waitFor([&] { return answer == 42; }));
    EXPECT_EQ(runs.taken(), (std::vector<int>{1, 2, 3, 4}));
    for (QThread *thread : runs.threads) {
        EXPECT_NE(thread, QThread::currentThread());
        EXPECT_EQ(thread, runs.threads.front());
    }
    EXPECT_EQ(answeredOn, QThread::currentThread());
}

// While a piece of work waits (on another program's lock, as a statement
// does), the store says what it waits for and since when; once it ran,
// nothing, and the mark taken after it has passed. runAndWait returns after
// what was posted before it.
TEST(LocalStoreTest, WhatItWaitsForIsToldUntilItRan)
{
    LocalStore store;
    Gate gate;
    Runs runs;
    const quint64 before = store.mark();
    store.post(QStringLiteral("交易账户"), [&] {
        gate.wait();
        runs.note(1);
    });
    const quint64 mark = store.mark();
    EXPECT_TRUE(store.passed(before));
    ASSERT_TRUE(waitFor([&] { return store.waiting().forMs >= 50; }));
    EXPECT_EQ(store.waiting().what, QStringLiteral("交易账户"));
    EXPECT_FALSE(store.passed(mark));
    gate.open();
    store.runAndWait([&] { runs.note(2); });
    EXPECT_EQ(runs.taken(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(store.passed(mark));
    EXPECT_TRUE(store.waiting().what.isEmpty());
}

// A stop runs what was posted before it (an exit keeps what the trader
// stored), and refuses what comes after; runAndWait then runs on the caller.
TEST(LocalStoreTest, AStopRunsWhatWasPostedAndRefusesWhatComesAfter)
{
    LocalStore store;
    Gate gate;
    Runs runs;
    store.post(QStringLiteral("网格单"), [&] {
        gate.wait();
        runs.note(1);
    });
    store.post(QStringLiteral("网格单"), [&] { runs.note(2); });
    QThread *stopper = QThread::create([&] { store.stop(); });
    stopper->start();
    // The stop waits for the work posted before it.
    EXPECT_FALSE(stopper->wait(100));
    gate.open();
    ASSERT_TRUE(stopper->wait());
    delete stopper;
    EXPECT_EQ(runs.taken(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(store.post(QStringLiteral("网格单"), [&] { runs.note(3); }));
    store.runAndWait([&] { runs.note(4); });
    EXPECT_EQ(runs.taken(), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(runs.threads.back(), QThread::currentThread());
}

// A test program whose case ends while the store thread still has work of
// it: its exit order stops the store, running that work, before the process
// destroys its first static (the work reaches the exit order's own list).
TEST(LocalStoreTest, TheStoreThreadStopsBeforeTheStaticsOfAProgramThatEndsAtOnce)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_exit_probe"));
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("store thread at the first static's end: stopped, its work ran")))
        << output.toStdString();
}
