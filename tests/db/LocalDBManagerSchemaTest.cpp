/*
 * Checks which tables and columns the database manager leaves in a real SQLite file, and what it
 * does when that file is old, already current, damaged or locked. One set of column lists serves
 * both directions: it builds the older tables to migrate and states the layout expected
 * afterwards. The tests prepare the file first where they need one, then call start(), then
 * compare what the manager returns with what a separate SqliteFile connection or the raw bytes
 * show. That order matters, because start() is what creates or migrates the tables.
 */
#include "db/LocalDBManager.h"

#include "LocalDbTest.h"
#include "support/LogCapture.h"
#include "SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>
#include <memory>

namespace {

struct TableCase
{
    // Columns are written as "NAME TYPE", with " pk" after a key column, and must stand in table
    // order because the lists are compared whole.
    const char *table;
    QStringList columns;
};

const QStringList kCondHead = {
    "id INTEGER pk",      "ORDERID TEXT",      "CONDORDERSTATE INTEGER", "ACCOUNTID TEXT",
    "ACCOUNTNAME TEXT",   "VALIDTYPE INTEGER", "TRADINGDAY INTEGER",     "INSTRUMENTID TEXT",
    "DIRECTION INTEGER",  "OFFSET INTEGER",    "ORDERCOUNT INTEGER",     "CREATIONTIME TEXT",
    "ISVALID INTEGER",    "ORDERPRICETYPE INTEGER", "ORDERPRICE FLOAT",
};
// Built from kCondHead during static initialization, so it must stay below it: within one source
// file such objects are initialized from top to bottom.
const QStringList kPriceCondOld = kCondHead
    + QStringList{"CONDORDERPRICETYPE INTEGER", "SUMCOND INTEGER", "COMPARECOND INTEGER", "BASEPRICECOND FLOAT"};
// Kept apart from the old columns so that the migration test can create a table without them. They
// come last because a column added to an existing SQLite table goes to its end; a new file and a
// migrated one must show the same order.
const QStringList kPriceCondAdded = {"HEDGETYPE INTEGER", "priceTick INTEGER", "isStopLossProfit INTEGER",
                                     "maxPrice FLOAT", "moveStopLossPrice FLOAT", "stopLossProfitOrderID TEXT",
                                     "firingRef INTEGER", "firingDay INTEGER"};

// The migration tests pick LocalPriceCond and LocalTimeCond by position, as kTables[3] and
// kTables[4], so a table inserted before them shifts those indexes.
const TableCase kTables[] = {
    {"CustomBroker",
     {"id INTEGER pk", "broker_cd TEXT", "broker_name TEXT", "server_type TEXT", "trade_address TEXT",
      "custom_flag INTEGER", "broker_tab TEXT"}},
    {"CustomAccount",
     {"id INTEGER pk", "main_accname TEXT", "broker_id INTEGER", "account_name TEXT", "account_password TEXT",
      "appid TEXT", "auth_code TEXT", "product_info TEXT", "memo TEXT", "ratio FLOAT", "selected SMALLINT"}},
    {"CustomInstrument", {"instrumentid TEXT pk"}},
    {"LocalPriceCond", kPriceCondOld + kPriceCondAdded},
    {"LocalTimeCond",
     kCondHead + QStringList{"TIME TEXT", "HEDGETYPE INTEGER", "firingRef INTEGER", "firingDay INTEGER", "memo TEXT"}},
    {"LocalGridCond",
     {"id INTEGER pk", "accountId TEXT", "accountName TEXT", "instrumentid TEXT", "triggerPriceType INTEGER",
      "isAllTraded SMALLINT", "isNowOrder SMALLINT", "buyParam INTEGER", "sellParam INTEGER", "cycleNum INTEGER"}},
    {"LocalAutoStopLoss",
     {"id INTEGER pk", "stopPriceType INTEGER", "orderPriceType INTEGER", "orderUdTick INTEGER",
      "needCancelOrder SMALLINT", "udTickType INTEGER", "detailJson TEXT"}},
    {"UserPreference",
     {"id INTEGER pk", "code1 INTEGER", "code2 INTEGER", "value1 TEXT", "value2 TEXT", "value3 TEXT", "value4 TEXT",
      "value5 TEXT"}},
};

// Turns the list notation into the body of a CREATE TABLE: "id INTEGER pk", "ORDERID TEXT" becomes
// "id INTEGER PRIMARY KEY AUTOINCREMENT, ORDERID TEXT". It suits integer keys only, since SQLite
// rejects AUTOINCREMENT on a text key such as that of CustomInstrument.
QString sqlColumns(const QStringList &columns)
{
    QStringList definitions;
    for (const QString &column : columns) {
        // A copy, because replace() changes the string in place and the list is const.
        QString definition = column;
        definitions << definition.replace(QStringLiteral(" pk"), QStringLiteral(" PRIMARY KEY AUTOINCREMENT"));
    }
    return definitions.join(QStringLiteral(", "));
}

} // namespace

TEST_F(LocalDbTest, FirstStartCreatesTheEightTablesEmpty)
{
    start();

    SqliteFile file(databasePath());
    // AUTOINCREMENT makes SQLite keep a table of its own, sqlite_sequence, which the name filter
    // leaves out. Ordering by rowid lists the tables as they were created, so the order of
    // creation is checked too.
    EXPECT_EQ(file.rows("select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                        "order by rowid"),
              QStringList({"CustomBroker", "CustomAccount", "CustomInstrument", "LocalPriceCond",
                           "LocalTimeCond", "LocalGridCond", "LocalAutoStopLoss", "UserPreference"}));
    for (const TableCase &c : kTables) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(file.columns(c.table), c.columns);
        EXPECT_EQ(file.value(QStringLiteral("select count(*) from %1").arg(c.table)).toInt(), 0);
    }
    // The key of the watch list is not numbered by the database.
    EXPECT_NE(file.value("select sql from sqlite_master where name = 'CustomInstrument'").toString().indexOf(
                  "NOT NULL"),
              -1);
}

TEST_F(LocalDbTest, OlderFileGainsTheMigratedColumnsAndKeepsItsRows)
{
    {
        // The inner scope ends this connection before start() opens the file to migrate it.
        SqliteFile old(databasePath());
        ASSERT_EQ(old.exec("CREATE TABLE LocalPriceCond (" + sqlColumns(kPriceCondOld) + ")"), QString());
        ASSERT_EQ(old.exec("CREATE TABLE LocalTimeCond (" + sqlColumns(kCondHead + QStringList{"TIME TEXT"}) + ")"),
                  QString());
        // No id is given, so the database numbers the row 1, which is checked below. Direction 49
        // has to read back as LOCTradeDirectionType_Sell.
        ASSERT_EQ(old.exec("INSERT INTO LocalPriceCond (ORDERID, CONDORDERSTATE, ACCOUNTID, INSTRUMENTID, DIRECTION, "
                           "OFFSET, ORDERCOUNT, ISVALID, ORDERPRICETYPE, ORDERPRICE, COMPARECOND, BASEPRICECOND) "
                           "VALUES ('P1', 0, '7', 'rb2410', 49, 48, 3, 1, 49, 0, 1, 3550.5)"),
                  QString());
        ASSERT_EQ(old.exec("INSERT INTO LocalTimeCond (ORDERID, CONDORDERSTATE, INSTRUMENTID, ISVALID, TIME) "
                           "VALUES ('T1', 0, 'ag2412', 1, '14:55:00')"),
                  QString());
    }

    start();

    SqliteFile file(databasePath());
    // The price table grows from 19 columns to 27, the time table from 16 to 20.
    EXPECT_EQ(file.columns("LocalPriceCond"), kTables[3].columns);
    EXPECT_EQ(file.columns("LocalTimeCond"), kTables[4].columns);

    const QList<LocalPriceCondOrderModel> prices = db()->getLocalPriceCond();
    // Stops the test here if the row was lost, since first() must not be called on an empty list.
    ASSERT_EQ(prices.size(), 1);
    const LocalPriceCondOrderModel &price = prices.first();
    EXPECT_EQ(price.id, 1);
    EXPECT_EQ(price.orderId, "P1");
    EXPECT_EQ(price.direction, LOCTradeDirectionType_Sell);
    EXPECT_EQ(price.orderCount, 3);
    EXPECT_DOUBLE_EQ(price.basePriceCond, 3550.5);
    EXPECT_EQ(price.hedgeType, LOCTradeHedgeType(0));
    EXPECT_EQ(price.priceTick, 0);
    EXPECT_EQ(price.isStopLossProfit, 0);
    // Not a moving stop of distance 0: the old order had no moving stop.
    EXPECT_EQ(price.maxPrice, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_EQ(price.moveStopLossPrice, LocalPriceCondOrderModel::unsetPrice);
    // isNull() is stricter than a comparison with QString(), which an empty but non-null string
    // would also pass.
    EXPECT_TRUE(price.stopLossProfitOrderId.isNull());

    const QList<LocalTimeCondOrderModel> times = db()->getLocalTimeCond();
    ASSERT_EQ(times.size(), 1);
    EXPECT_EQ(times.first().orderId, "T1");
    EXPECT_EQ(times.first().time, "14:55:00");
    EXPECT_EQ(times.first().hedgeType, LOCTradeHedgeType(0));
    EXPECT_EQ(times.first().memo, QString());
}

TEST_F(LocalDbTest, SecondStartChangesNothingAndLogsNothing)
{
    start();
    LocalGridCond grid;
    grid.instrumentid = "IF2406";
    ASSERT_TRUE(db()->insertLocalGridCond(&grid));
    const QByteArray before = fileBytes();
    // fileBytes() returns an empty array when the file cannot be opened, and two such arrays would
    // compare equal below.
    ASSERT_FALSE(before.isEmpty());

    // A start on another thread opens a connection of its own, as a new
    // process would.
    auto log = std::make_unique<LogCapture>();
    QThread *thread = QThread::create([] { LocalDBManager::instance()->init(); });
    thread->start();
    // The second start has to be finished before the bytes are compared, and a QThread must not be
    // deleted while it runs.
    thread->wait();
    delete thread;
    start();
    const QStringList lines = log->messages();
    log.reset();

    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
    EXPECT_EQ(db()->getLocalGridCond().size(), 1);
}

TEST_F(LocalDbTest, DamagedFileFailsEachOperationWithItsLogLine)
{
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // SQLite recognizes a database by its header, which these bytes lack, so statements on the
        // file fail. The file is closed at the end of the scope, which writes the bytes out before
        // start().
        file.write(QByteArray(4096, 'x'));
    }
    start();

    // Capturing begins after start(), so what the start itself logs does not count towards the
    // three lines.
    auto log = std::make_unique<LogCapture>();
    CustomBroker broker;
    EXPECT_TRUE(db()->getCustomBroker().isEmpty());
    EXPECT_FALSE(db()->insertCustomBroker(&broker));
    EXPECT_EQ(db()->getLocalAutoStopLoss().id, 0);
    const QStringList lines = log->messages();
    log.reset();

    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // In the order of the three calls above: query, insert, query. Only the beginning is compared,
    // up to the table name.
    const char *const starts[] = {"在查询过程中出现了错误：表CustomBroker，", "在插入过程中出现了错误：表CustomBroker，",
                                  "在查询过程中出现了错误：表LocalAutoStopLoss，"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(starts[i])) << lines[i].toStdString();
    EXPECT_EQ(broker.id, 0);
}

TEST_F(LocalDbTest, DatabaseLiesInTheDataDirectoryWhateverTheWorkingDirectory)
{
    start();
    EXPECT_TRUE(QFile::exists(databasePath()));
    // SetUp made a second temporary directory the current one, so a database opened by a relative
    // path would turn up here.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("client.sqlite"))));
}

// An older file opened while another program holds a write transaction on
// it (an SQLite browser with unsaved changes): the tables read, but their
// schema cannot be brought up to date. No row goes into a table before its
// schema is current: the write is refused with words that say so, never
// failed by SQLite on a column the file lacks. Once the other program lets
// go, the next write brings the table up to date first.
TEST_F(LocalDbTest, AWriteBeforeTheSchemaIsCurrentIsRefusedWithWords)
{
    const QStringList oldTime = kCondHead + QStringList{"TIME TEXT"};
    SqliteFile holder(databasePath());
    ASSERT_EQ(holder.exec("CREATE TABLE LocalTimeCond (" + sqlColumns(oldTime) + ")"), QString());
    ASSERT_EQ(holder.exec("INSERT INTO LocalTimeCond (ORDERID, CONDORDERSTATE, INSTRUMENTID, ISVALID, TIME) "
                          "VALUES ('T1', 0, 'ag2412', 1, '14:55:00')"),
              QString());
    // BEGIN IMMEDIATE takes the write lock but still lets other connections read, which is why the
    // list can be read below while the schema change fails. BEGIN EXCLUSIVE could shut out the
    // reads as well.
    ASSERT_EQ(holder.exec("BEGIN IMMEDIATE"), QString());
    ASSERT_EQ(holder.exec("UPDATE LocalTimeCond SET ORDERID = 'T1' WHERE id = 1"), QString());

    start();
    EXPECT_FALSE(db()->schemaCurrent());
    // Starts as false so that the true expected below can only come from the call.
    bool read = false;
    EXPECT_EQ(db()->getLocalTimeCond(&read).size(), 1);
    EXPECT_TRUE(read);

    LocalTimeCondOrderModel order;
    order.instrumentId = QStringLiteral("ag2412");
    order.time = QStringLiteral("14:56:00");
    order.memo = QStringLiteral("到期后60秒内未能报出，已暂停");
    {
        LogCapture log;
        EXPECT_FALSE(db()->insertLocalTimeCond(&order));
        const QStringList lines = log.messages();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(
            QStringLiteral("在插入过程中出现了错误：表LocalTimeCond，表结构尚未更新（database is locked），暂不写入")))
            << lines[0].toStdString();
    }
    // The refused order keeps id 0, and the same object is inserted again once the lock is gone.
    EXPECT_EQ(order.id, 0);

    // Undoes just the UPDATE: the table and row T1 were committed before the transaction began.
    ASSERT_EQ(holder.exec("ROLLBACK"), QString());
    ASSERT_TRUE(db()->insertLocalTimeCond(&order));
    EXPECT_TRUE(db()->schemaCurrent());
    EXPECT_EQ(holder.columns("LocalTimeCond"), kTables[4].columns);
    // T1 predates the memo column and shows NULL there. The new order never had an orderId set, so
    // its line begins with an empty field before the bar.
    EXPECT_EQ(holder.rows("select ORDERID, memo from LocalTimeCond order by id"),
              (QStringList{"T1|NULL", QStringLiteral("|到期后60秒内未能报出，已暂停")}));
}
