// A start on an older database whose schema another program's write keeps
// from being brought up to date.
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "TimeCondEngineFixture.h"
#include "db/LocalStore.h"
#include "db/SqliteFile.h"
#include "support/WaitFor.h"

#include <QDir>

#include <chrono>
#include <future>
#include <thread>

namespace {

const QString pastDue = QStringLiteral("到期后60秒内未能报出，已暂停：确认后请重新启动");

// LocalTimeCond as a version before the firing and memo columns wrote it,
// with one waiting order.
const char *const kOlderTable =
    "CREATE TABLE LocalTimeCond (id INTEGER PRIMARY KEY AUTOINCREMENT, ORDERID TEXT, CONDORDERSTATE INTEGER, "
    "ACCOUNTID TEXT, ACCOUNTNAME TEXT, VALIDTYPE INTEGER, TRADINGDAY INTEGER, INSTRUMENTID TEXT, DIRECTION INTEGER, "
    "OFFSET INTEGER, ORDERCOUNT INTEGER, CREATIONTIME TEXT, ISVALID INTEGER, ORDERPRICETYPE INTEGER, "
    "ORDERPRICE FLOAT, TIME TEXT, HEDGETYPE INTEGER)";
const char *const kOlderRow =
    "INSERT INTO LocalTimeCond (ORDERID, CONDORDERSTATE, ACCOUNTID, ACCOUNTNAME, VALIDTYPE, TRADINGDAY, INSTRUMENTID, "
    "DIRECTION, OFFSET, ORDERCOUNT, CREATIONTIME, ISVALID, ORDERPRICETYPE, ORDERPRICE, TIME, HEDGETYPE) "
    "VALUES ('', 0, '1', 'acc1', 1, 20240103, 'rb2405', 48, 48, 1, '20240103 08:00:00', 1, 53, 3500, '14:00:00', 49)";

// Another program that holds a write transaction on the file for a while
// (an SQLite browser with unsaved changes), on a connection of its own.
class HeldWrite
{
public:
    HeldWrite(const QString &path, std::chrono::milliseconds holdFor)
        : m_thread([this, path, holdFor] {
            SqliteFile file(path);
            const bool held = file.exec(QStringLiteral("BEGIN IMMEDIATE")).isEmpty()
                              && file.exec(QStringLiteral("UPDATE LocalTimeCond SET ORDERID = ORDERID")).isEmpty();
            m_held.set_value(held);
            std::this_thread::sleep_for(holdFor);
            file.exec(QStringLiteral("ROLLBACK"));
        })
    {
    }

    ~HeldWrite() { m_thread.join(); }

    // Whether the other program took its write lock.
    bool held() { return m_heldFuture.get(); }

private:
    std::promise<bool> m_held;
    std::future<bool> m_heldFuture = m_held.get_future();
    std::thread m_thread;
};

} // namespace

// The older table with a waiting order, and a 7 s write transaction of
// another program at the start: the engine reads and arms the stored order,
// and the columns the table lacks are added once the other program lets go,
// at the database's pace and without a restart. An order added then and
// paused (its window past) is stored with its reason. SQLite never fails a
// write on a missing column meanwhile.
TEST_F(LocalTimeCondOrderManagerTest, AnOlderTableHeldAtTheStartIsBroughtUpToDateOnceLetGo)
{
    manager.reset();
    const QString path = QDir(dir.path()).filePath(QStringLiteral("client.sqlite"));
    sqlite(QStringLiteral("DROP TABLE LocalTimeCond"));
    sqlite(QString::fromLatin1(kOlderTable));
    sqlite(QString::fromLatin1(kOlderRow));
    {
        HeldWrite other(path, std::chrono::seconds(7));
        ASSERT_TRUE(other.held());
        // The start, as the client makes it: the schema on the store thread,
        // tried again at the database's pace.
        LocalStore *store = LocalStore::instance();
        store->post(QStringLiteral("本地数据库的表结构"), [store] {
            LocalDBManager::instance()->init();
            LocalDBManager::instance()->updateSchemaUntilCurrent({store->context(), {}, {}});
        });
        startManager();
        EXPECT_TRUE(waitFor([&] { return reports->shown().size() == 1; }));
        EXPECT_EQ(reports->shown().value(0).time, QStringLiteral("14:00:00"));
        EXPECT_TRUE(waitFor([&] { return log.count(QStringLiteral("本地数据库的表结构未能更新（database is locked）")) == 1; }));
    }
    ASSERT_TRUE(waitFor([&] { return sqlite(QStringLiteral("PRAGMA table_info(LocalTimeCond)")).join(',').contains("memo"); }));
    EXPECT_TRUE(waitFor([] { return LocalDBManager::instance()->schemaCurrent(); }));
    EXPECT_EQ(sqlite(QStringLiteral("select TIME, memo from LocalTimeCond")), QStringList{"14:00:00|"});

    UserTextCapture user;
    setNow("2024-01-03T09:00:00");
    add(order("rb2405", "09:00:30"));
    const int id = sqlite(QStringLiteral("select max(id) from LocalTimeCond")).value(0).toInt();
    ASSERT_EQ(id, 2);
    tick("2024-01-03T09:02:00");
    EXPECT_TRUE(waitFor([&] {
        return sqlite(QStringLiteral("select CONDORDERSTATE, memo from LocalTimeCond where id = 2"))
               == QStringList{QStringLiteral("3|") + pastDue};
    })) << qPrintable(sqlite(QStringLiteral("select CONDORDERSTATE, memo from LocalTimeCond where id = 2")).join(' '));
    EXPECT_EQ(log.count(QStringLiteral("has no column named")), 0);
}
