/*
 * Runs LogManager threads and checks what they emit: records go in through addLog or addLogData,
 * come out through logReceived, and a record with stop set ends the thread. Tests that make their
 * own manager gather records over a direct connection and read them after the thread has ended.
 * The test of the process-wide instance receives through the GUI thread's event loop instead.
 */
#include "util/LogManager.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

// Collects the records on the log thread itself (direct connection), under a
// standard lock so that the race detector sees the records handed over.
class Collector
{
public:
    explicit Collector(LogManager &manager)
    {
        // The lambda holds a plain this and the connection lasts as long as the manager, so the
        // thread must have ended before the collector is destroyed. The tests ensure this by
        // waiting for the thread or by resetting the manager first.
        QObject::connect(&manager, &LogManager::logReceived, &manager,
                         [this](const LogManagerData &data) {
                             std::lock_guard<std::mutex> lock(m_mutex);
                             m_records.append(data);
                         },
                         Qt::DirectConnection);
    }

    QList<LogManagerData> records() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

private:
    mutable std::mutex m_mutex;
    QList<LogManagerData> m_records;
};

LogManagerData stopRecord()
{
    LogManagerData data;
    data.stop = true;
    return data;
}

TEST(LogManagerTest, RecordsOfManyProducersAreAllDeliveredInEachProducersOrder)
{
    LogManager manager;
    Collector collector(manager);
    manager.start();

    const int producerCount = 8;
    const int recordsPerProducer = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < producerCount; ++p) {
        // p is captured by value because the loop changes it while the threads run.
        producers.emplace_back([&manager, p] {
            for (int i = 0; i < recordsPerProducer; ++i)
                manager.addLog(p % 4, QString("%1:%2").arg(p).arg(i));
        });
    }
    for (std::thread &producer : producers)
        producer.join();
    // Sent only after the joins, so it is queued behind all 8 * 2000 = 16000 records; sent
    // earlier, it could end the thread with records still to come.
    manager.addLogData(stopRecord());
    ASSERT_TRUE(manager.wait(30000));

    const QList<LogManagerData> records = collector.records();
    ASSERT_EQ(records.size(), producerCount * recordsPerProducer);
    // next[p] is the index expected next from producer p. Producers may interleave freely, but
    // "3:17" passes only while next[3] is 17, which then becomes 18; with the total count this
    // shows that no record is lost, doubled or moved.
    std::vector<int> next(producerCount, 0);
    for (const LogManagerData &record : records) {
        const QStringList parts = record.text.split(':');
        ASSERT_EQ(parts.size(), 2);
        const int p = parts.at(0).toInt();
        EXPECT_EQ(parts.at(1).toInt(), next[p]++) << "producer " << p;
        EXPECT_EQ(record.level, p % 4);
        EXPECT_FALSE(record.stop);
    }
}

TEST(LogManagerTest, StopRecordEndsTheThreadAfterTheRecordsBeforeIt)
{
    LogManager manager;
    Collector collector(manager);
    // Queued before the thread starts, so the order is fixed.
    manager.addLog(LogLevelInfo, "first");
    manager.addLog(LogLevelWarning, "second");
    manager.addLog(LogLevelError, "third");
    manager.addLogData(stopRecord());
    // Lies behind the stop record, so the expected count of 3 shows that neither it nor the stop
    // record is emitted.
    manager.addLog(LogLevelInfo, "after stop");
    manager.start();
    ASSERT_TRUE(manager.wait(10000));

    const QList<LogManagerData> records = collector.records();
    ASSERT_EQ(records.size(), 3);
    const char *const texts[] = {"first", "second", "third"};
    const LogDataLevel levels[] = {LogLevelInfo, LogLevelWarning, LogLevelError};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records.at(i).text, texts[i]);
        EXPECT_EQ(records.at(i).level, levels[i]);
        EXPECT_TRUE(records.at(i).time.isValid());
    }
}

TEST(LogManagerTest, DestroyingARunningManagerEndsItsThread)
{
    // Start-up can stop before any stop record was sent; the exit teardown
    // must still end the thread instead of waiting forever.
    auto manager = std::make_unique<LogManager>();
    Collector collector(*manager);
    manager->start();
    manager->addLog(LogLevelInfo, "before exit");
    manager.reset();
    // The collector outlives the manager here. One record is demanded, so destruction must deliver
    // what was queued before it ends the thread.
    ASSERT_EQ(collector.records().size(), 1);
}

TEST(LogManagerTest, ProcessWideInstanceDeliversQueuedRecordsToTheGuiThread)
{
    LogManager *manager = LogManager::instance();
    ASSERT_EQ(manager, LogManager::instance());
    EXPECT_TRUE(manager->isRunning());

    QObject receiver;
    QList<LogManagerData> received;
    // The receiver lives in the test's thread and the signal comes from the log thread, so Qt
    // queues the call. It runs only once events are processed, hence the wait below.
    QObject::connect(manager, &LogManager::logReceived, &receiver,
                     [&received](const LogManagerData &data) {
                         EXPECT_EQ(QThread::currentThread(), qApp->thread());
                         received.append(data);
                     });
    manager->addLog(LogLevelWarning, "账号连接失败");
    ASSERT_TRUE(waitFor([&received] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first().level, LogLevelWarning);
    EXPECT_EQ(received.first().text, "账号连接失败");

    LogManager::releaseInstance();
    // After a release, instance() must give a running manager again; the earlier pointer is not
    // used from here on.
    LogManager *fresh = LogManager::instance();
    EXPECT_TRUE(fresh->isRunning());
    LogManager::releaseInstance();
}

TEST(LogManagerTest, LevelTexts)
{
    struct Case
    {
        int level;
        const char *text;
    };
    // 4 and -1 lie just outside the known levels and give an empty text.
    const Case cases[] = {
        {LogLevelRecord, "记录"}, {LogLevelInfo, "信息"}, {LogLevelWarning, "警告"},
        {LogLevelError, "错误"},  {4, ""},                {-1, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(logDataLevelText(c.level), QString::fromUtf8(c.text)) << c.level;

    const LogManagerData defaults;
    EXPECT_EQ(defaults.level, LogLevelError);
    EXPECT_FALSE(defaults.stop);
    EXPECT_TRUE(defaults.text.isEmpty());
}

} // namespace
