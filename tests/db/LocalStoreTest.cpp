#include "db/LocalStore.h"

#include "LocalDbTest.h"
#include "ShortBusyWait.h"
#include "SqliteFile.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "util/PostedCalls.h"

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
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
    qint64 answer = 0;
    ASSERT_TRUE(store.change(
        {QStringLiteral("步骤"), QStringLiteral("步骤4")},
        [&runs](QString *, qint64 *id) {
            runs.note(4);
            *id = 42;
            return true;
        },
        answers.poster(),
        [&](const LocalStore::Change &done) {
            answeredOn = QThread::currentThread();
            answer = done.id;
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

namespace {

// Changes of the watch list against a database another program holds.
class LocalStoreHeldTest : public StartedDbTest
{
protected:
    void SetUp() override
    {
        StartedDbTest::SetUp();
        ASSERT_EQ(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    }

    void TearDown() override
    {
        holder.exec(QStringLiteral("ROLLBACK"));
        StartedDbTest::TearDown();
    }

    // Adds the instrument to the watch list on the store thread, as one
    // change (of action, when given); its answer goes into answers.
    void watch(LocalStore &store, const QString &id, std::shared_ptr<LocalStore::Action> action = nullptr)
    {
        store.change({QStringLiteral("自选合约"), QStringLiteral("加入自选合约") + id, nullptr, std::move(action)},
                     [id](QString *, qint64 *) {
                         CustomInstrument row;
                         row.instrumentid = id;
                         return LocalDBManager::instance()->insertCustomInstrument(row);
                     },
                     calls.poster(), [this](const LocalStore::Change &done) { answers.push_back(done); });
    }

    ShortBusyWait shortWait;
    SqliteFile holder{databasePath()};
    QObject context;
    PostedCalls calls{&context};
    std::vector<LocalStore::Change> answers;
};

const QString heldWords = QStringLiteral("本地数据库正被其他程序占用，请关闭占用它的程序后重试");

} // namespace

// One trader action waits on a held database once: the changes of it after
// the one the database refused are refused at once with the same words.
// Another action tries again.
TEST_F(LocalStoreHeldTest, OneActionWaitsOnceOnAHeldDatabase)
{
    LocalStore store;
    const std::shared_ptr<LocalStore::Action> action = LocalStore::newAction();
    for (const char *id : {"rb2405", "m2405", "p2405"})
        watch(store, QString::fromLatin1(id), action);
    ASSERT_TRUE(waitFor([&] { return answers.size() == 3; }));
    for (const LocalStore::Change &answer : answers) {
        EXPECT_FALSE(answer.stored);
        EXPECT_EQ(answer.words, heldWords);
    }
    EXPECT_EQ(store.counts().refused, 1u);
    EXPECT_EQ(store.counts().refusedUntried, 2u);

    watch(store, QStringLiteral("ag2412"));
    ASSERT_TRUE(waitFor([&] { return answers.size() == 4; }));
    EXPECT_EQ(store.counts().refused, 2u);
}

// A change of a list its owner could not read is refused at once, in the
// list's words, not behind the work posted before it.
TEST_F(LocalStoreHeldTest, AChangeOfAListNotReadIsRefusedAtOnce)
{
    LocalStore store;
    QObject retries;
    StoredListRead watchList({QStringLiteral("自选合约"), QStringLiteral("不会列出"), QStringLiteral("加入或移除自选合约"),
                              QString()},
                             {&retries, {}, {60000, 60000}}, [] { return StoredListRead::Outcome::Failed; });
    EXPECT_FALSE(watchList.start());
    Gate gate;
    store.post(QStringLiteral("交易账户"), [&] { gate.wait(); });
    std::optional<LocalStore::Change> answered;
    store.change({QStringLiteral("自选合约"), QStringLiteral("加入自选合约rb2405"), &watchList},
                 [](QString *, qint64 *) { return true; }, calls.poster(),
                 [&](const LocalStore::Change &done) { answered = done; });
    const bool atOnce = waitFor([&] { return answered.has_value(); }, 5000);
    gate.open();
    ASSERT_TRUE(atOnce);
    EXPECT_FALSE(answered->stored);
    EXPECT_EQ(answered->words,
              QStringLiteral("已保存的自选合约尚未从本地数据库读出，暂不能加入自选合约rb2405：读出后再试"));
}

// An exit while the database is held waits for one refusal, not one per
// change still posted; the changes it did not try are named in the log.
TEST_F(LocalStoreHeldTest, AnExitWaitsOnceAndNamesTheChangesNotStored)
{
    LocalStore store;
    Gate gate;
    store.post(QStringLiteral("交易账户"), [&] { gate.wait(); });
    for (const char *id : {"rb2405", "m2405", "p2405", "ag2412"})
        watch(store, QString::fromLatin1(id));
    LogCapture log;
    QThread *stopper = QThread::create([&] { store.stop(); });
    stopper->start();
    // Every mark counts as passed once the stop began: the changes posted
    // before it run from then on.
    ASSERT_TRUE(waitFor([&] { return store.passed(std::numeric_limits<quint64>::max()); }));
    gate.open();
    ASSERT_TRUE(stopper->wait());
    delete stopper;
    EXPECT_EQ(store.counts().refused, 1u);
    EXPECT_EQ(store.counts().refusedUntried, 3u);
    EXPECT_EQ(log.count(QStringLiteral("退出时未保存加入自选合约rb2405")), 0);
    for (const char *id : {"m2405", "p2405", "ag2412"})
        EXPECT_EQ(log.count(QStringLiteral("退出时未保存加入自选合约%1：%2").arg(QString::fromLatin1(id), heldWords)), 1) << id;
}

// A test program whose case ends while the store thread still has work of
// it: its exit order stops the store, running that work, before the process
// destroys its first static (the work reaches the exit order's own list).
TEST(LocalStoreTest, TheStoreThreadStopsBeforeTheStaticsOfAProgramThatEndsAtOnce)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/store_exit_probe"), QStringList());
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("store thread at the first static's end: stopped, its work ran")))
        << output.toStdString();
}
