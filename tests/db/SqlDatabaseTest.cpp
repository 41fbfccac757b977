/*
 * Checks that several threads can use the local database at once, each through a connection of its
 * own. Two QThreads and the test's own thread run the same insert, read and update loop, and their
 * results are compared after both threads have ended. The last test reads the busy timeout from
 * the connection's options.
 */
#include "db/SqlDatabase.h"

#include "db/LocalDBManager.h"

#include "LocalDbTest.h"

#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct WorkerResult
{
    QString connectionName;
    int failures = 0;
    QList<int> ids;
};

// Inserts and reads grid orders as fast as it can, on the calling thread.
void work(const QString &tag, int count, WorkerResult *result)
{
    LocalDBManager *db = LocalDBManager::instance();
    result->connectionName = SqlDatabase::getDatabase().connectionName();
    for (int i = 0; i < count; ++i) {
        LocalGridCond grid;
        grid.accountId = tag;
        grid.buyParam = i;
        if (!db->insertLocalGridCond(&grid))
            ++result->failures;
        // The insert fills in the id through the pointer it is given.
        result->ids << grid.id;
        if (db->getLocalGridCond().isEmpty())
            ++result->failures;
        grid.sellParam = i;
        if (!db->updateLocalGridCond(grid))
            ++result->failures;
    }
}

} // namespace

TEST_F(StartedDbTest, ThreadsUseTheirOwnConnectionsAtOnce)
{
    const int perThread = 40;
    WorkerResult results[2];
    std::unique_ptr<QThread> threads[2];
    for (int t = 0; t < 2; ++t) {
        threads[t].reset(QThread::create(work, QStringLiteral("thread%1").arg(t), perThread, &results[t]));
        threads[t]->start();
    }
    WorkerResult mainResult;
    work("main", perThread, &mainResult);
    // The workers write their results without a lock, so nothing is read from them until wait()
    // has seen the thread end.
    for (auto &thread : threads)
        ASSERT_TRUE(thread->wait(60000));

    const QString mainConnection = SqlDatabase::getDatabase().connectionName();
    QSet<QString> names {mainConnection};
    QSet<int> ids;
    for (const WorkerResult *r : {&results[0], &results[1], &mainResult}) {
        EXPECT_EQ(r->failures, 0);
        names << r->connectionName;
        for (int id : r->ids)
            ids << id;
    }
    // mainResult's name is mainConnection again, so 3 names mean that both threads had their own.
    // A repeated id would shrink the set below 3 * 40 = 120.
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(ids.size(), 3 * perThread);
    EXPECT_EQ(LocalDBManager::instance()->getLocalGridCond().size(), 3 * perThread);

    // A thread's connection goes with the thread.
    const QStringList open = QSqlDatabase::connectionNames();
    EXPECT_TRUE(open.contains(mainConnection));
    EXPECT_FALSE(open.contains(results[0].connectionName));
    EXPECT_FALSE(open.contains(results[1].connectionName));
}

TEST_F(StartedDbTest, EveryConnectionWaitsOnALockedFile)
{
    EXPECT_EQ(SqlDatabase::getDatabase().connectOptions(),
              QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SqlDatabase::busyTimeoutMs));
}
