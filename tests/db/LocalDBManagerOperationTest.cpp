/*
 * Exercises the local database manager on a real SQLite file: rows are written through it, then
 * read back through it or straight from the file with SqliteFile. The StartedDbTest cases reach
 * the manager through db() and the file through databasePath(), and expected ids such as 1 and 2
 * rely on each test starting with empty tables. Failures are provoked by dropping, renaming or
 * locking tables, or by an open transaction. They are judged by the return value, the ok or found
 * flag, the captured log lines and the ids left in the caller's objects.
 */
#include "db/LocalDBManager.h"
#include "db/SqlDatabase.h"

#include "LocalDbTest.h"
#include "support/LogCapture.h"
#include "SqliteFile.h"
#include "UnreadableTable.h"

#include <QUuid>

#include <functional>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The name is derived from the code, so two brokers stay distinguishable in a read. The id is left
// at its default for the insert to fill in.
CustomBroker broker(const QString &code)
{
    CustomBroker b;
    b.broker_cd = code;
    b.broker_name = "name " + code;
    b.server_type = "ctp";
    b.trade_address = "tcp://10.0.0.1:41205;tcp://10.0.0.2:41205";
    b.custom_flag = 1;
    b.broker_tab = "custom";
    return b;
}

// The order id is built from the state and the validity, so a list of loaded ids tells which
// combinations came back.
LocalPriceCondOrderModel priceOrder(LocalCondOrderState state, int isValid)
{
    LocalPriceCondOrderModel order;
    order.orderId = QStringLiteral("P-%1-%2").arg(state).arg(isValid);
    order.condOrderState = state;
    order.isValid = isValid;
    return order;
}

} // namespace

TEST_F(StartedDbTest, InsertWritesTheNewIdBackAndGetReturnsEveryColumn)
{
    CustomBroker first = broker("9999");
    CustomBroker second = broker("8888");
    // The insert takes a pointer because it writes the generated id into the caller's object; the
    // update and the delete below depend on that id.
    ASSERT_TRUE(db()->insertCustomBroker(&first));
    ASSERT_TRUE(db()->insertCustomBroker(&second));
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(second.id, 2);

    const QList<CustomBroker> rows = db()->getCustomBroker();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].broker_cd, "9999");
    EXPECT_EQ(rows[0].broker_name, "name 9999");
    EXPECT_EQ(rows[0].server_type, "ctp");
    EXPECT_EQ(rows[0].trade_address, "tcp://10.0.0.1:41205;tcp://10.0.0.2:41205");
    EXPECT_EQ(rows[0].custom_flag, 1);
    EXPECT_EQ(rows[0].broker_tab, "custom");

    second.broker_name = "renamed";
    ASSERT_TRUE(db()->updateCustomBroker(second));
    // The delete gets the first broker with its id of 1, so the one row left must be number 2
    // under its new name.
    ASSERT_TRUE(db()->deleteCustomBroker(first));
    const QList<CustomBroker> after = db()->getCustomBroker();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].id, 2);
    EXPECT_EQ(after[0].broker_name, "renamed");
}

TEST_F(StartedDbTest, FailuresAreLoggedAndLeaveTheCallerUnchanged)
{
    {
        // The helper goes out of scope before the manager is called, so it cannot hold on to the
        // file during the calls under test.
        SqliteFile file(databasePath());
        for (const char *table : {"CustomBroker", "CustomAccount", "LocalGridCond", "UserPreference"})
            ASSERT_EQ(file.exec(QStringLiteral("DROP TABLE %1").arg(table)), QString());
    }
    struct Case
    {
        const char *name;
        // Returns false on failure in every case. The reads have no such result here, so they
        // answer whether any row came back, which a missing table must make false.
        std::function<bool()> call;
        // The start of the expected line. The loop adds the table and SQLite's message, so the
        // insert case expects "在插入过程中出现了错误：表CustomBroker，no such table: CustomBroker".
        QString logText;
        QString table;
    };
    CustomBroker b = broker("1");
    // The failing insert, update and delete share this broker. Starting from 5 instead of the
    // default makes it visible if one of them writes an id back.
    b.id = 5;
    LocalGridCond grid;
    UserPreference preference;
    CustomAccount account;
    const Case cases[] = {
        {"insert", [&] { return db()->insertCustomBroker(&b); }, "在插入过程中出现了错误", "CustomBroker"},
        {"update", [&] { return db()->updateCustomBroker(b); }, "在更新过程中出现了错误", "CustomBroker"},
        {"delete", [&] { return db()->deleteCustomBroker(b); }, "在删除过程中出现了错误", "CustomBroker"},
        {"grid insert", [&] { return db()->insertLocalGridCond(&grid); }, "在插入过程中出现了错误", "LocalGridCond"},
        {"preference insert", [&] { return db()->insertUserPreference(&preference); }, "在插入过程中出现了错误",
         "UserPreference"},
        {"get", [&] { return !db()->getCustomBroker().isEmpty(); }, "在查询过程中出现了错误", "CustomBroker"},
        {"account get", [&] { return !db()->getCustomAccount().isEmpty(); }, "在查询过程中出现了错误",
         "CustomAccount"},
        {"account insert", [&] { return db()->insertCustomAccount(&account); }, "在插入过程中出现了错误",
         "CustomAccount"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own capture, so lines do not add up over the loop. It is held by
        // pointer so that reset() can end it once the lines are copied, before they are compared.
        auto log = std::make_unique<LogCapture>();
        EXPECT_FALSE(c.call());
        const QStringList lines = log->messages();
        log.reset();
        // The table and SQLite's own words: a locked file reads otherwise.
        EXPECT_EQ(lines, QStringList{QStringLiteral("%1：表%2，no such table: %2").arg(c.logText, c.table)});
    }
    EXPECT_EQ(b.id, 5);
    // These three were never stored, so they must still have the id 0 of a fresh entity.
    EXPECT_EQ(grid.id, 0);
    EXPECT_EQ(preference.id, 0);
    EXPECT_EQ(account.id, 0);
}

TEST_F(StartedDbTest, InsertThatCannotStartItsTransactionStops)
{
    // This has to be the connection the manager itself works on. SQLite does not nest
    // transactions, so with one already open here the insert's own attempt to begin fails.
    QSqlDatabase connection = SqlDatabase::getDatabase();
    ASSERT_TRUE(connection.transaction());
    auto log = std::make_unique<LogCapture>();
    CustomBroker b = broker("1");
    EXPECT_FALSE(db()->insertCustomBroker(&b));
    const QStringList lines = log->messages();
    log.reset();
    // Ends the test's transaction before the table is read. A row left uncommitted in it would
    // vanish here as well, so the return value, the single log line and the id of 0 are what show
    // that the insert stopped early.
    connection.rollback();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith("无法开始事务，停止操作：表CustomBroker，")) << lines.first().toStdString();
    EXPECT_EQ(b.id, 0);
    EXPECT_TRUE(db()->getCustomBroker().isEmpty());
}

TEST_F(StartedDbTest, WatchListKeyIsUniqueAndDeletedById)
{
    CustomInstrument instrument;
    instrument.instrumentid = "rb2410";
    ASSERT_TRUE(db()->insertCustomInstrument(instrument));

    auto log = std::make_unique<LogCapture>();
    // The instrument id itself is the key, so inserting the same object again must be refused. No
    // id is written back, which is why this insert takes the object and not a pointer.
    EXPECT_FALSE(db()->insertCustomInstrument(instrument));
    const QStringList lines = log->messages();
    log.reset();
    ASSERT_EQ(lines.size(), 1);
    // Only the start is compared, because SQLite goes on to name the column whose constraint
    // failed.
    EXPECT_TRUE(lines.first().startsWith("在更新过程中出现了错误：表CustomInstrument，UNIQUE constraint failed"))
        << lines.first().toStdString();

    instrument.instrumentid = "AB2406.EXA";
    // A different key goes in right after the refusal, so a rejected insert must not block later
    // writes.
    ASSERT_TRUE(db()->insertCustomInstrument(instrument));
    QStringList ids;
    for (const CustomInstrument &row : db()->getCustomInstrument())
        ids << row.instrumentid;
    EXPECT_EQ(ids, QStringList({"rb2410", "AB2406.EXA"}));

    ASSERT_TRUE(db()->deleteCustomInstrument("rb2410"));
    ASSERT_EQ(db()->getCustomInstrument().size(), 1);
    EXPECT_EQ(db()->getCustomInstrument().first().instrumentid, "AB2406.EXA");
}

TEST_F(StartedDbTest, UserPreferenceIsSelectedByCode1Alone)
{
    struct Row
    {
        int code1;
        int code2;
        const char *value1;
    };
    // Two rows share code1 100 and differ in code2, while 101 is the row that a read of 100 must
    // leave out.
    for (const Row &r : {Row{100, 0, "5"}, Row{101, 0, "6"}, Row{100, 3, "7"}}) {
        UserPreference p;
        p.code1 = r.code1;
        p.code2 = r.code2;
        p.value1 = r.value1;
        p.value2 = "1";
        ASSERT_TRUE(db()->insertUserPreference(&p));
        EXPECT_GT(p.id, 0);
    }

    // Renders each row as code1:code2:value1, so one list comparison checks content, count and
    // order together.
    const auto values = [](const QList<UserPreference> &rows) {
        QStringList list;
        for (const UserPreference &p : rows)
            list << QStringLiteral("%1:%2:%3").arg(p.code1).arg(p.code2).arg(p.value1);
        return list;
    };
    EXPECT_EQ(values(db()->getUserPreference(100, 0)), QStringList({"100:0:5", "100:3:7"}));
    // No row has code2 7, yet both rows of 100 come back: the second argument does not narrow the
    // selection.
    EXPECT_EQ(values(db()->getUserPreference(100, 7)), QStringList({"100:0:5", "100:3:7"}));
    EXPECT_TRUE(db()->getUserPreference(102, 0).isEmpty());

    // The entity is taken from a read so that it carries the row's id, which the update needs to
    // find it.
    UserPreference changed = db()->getUserPreference(101, 0).first();
    changed.value1 = "60";
    ASSERT_TRUE(db()->updateUserPreference(changed));
    EXPECT_EQ(values(db()->getUserPreference(101, 0)), QStringList{"101:0:60"});
}

TEST_F(StartedDbTest, PriceConditionalOrderRoundTripsEveryStoredField)
{
    LocalPriceCondOrderModel order;
    order.orderId = "20240603-1";
    // Paused is one of the states getLocalPriceCond loads. With a triggered or expired order the
    // read below would come back empty.
    order.condOrderState = LocalCondOrderState_Paused;
    order.accountId = "12";
    order.accountName = "账户一";
    order.validType = 1;
    order.tradingDay = 20240603;
    order.instrumentId = "rb2410";
    order.direction = LOCTradeDirectionType_Sell;
    order.offset = LOCTradeOffsetType_CloseToday;
    order.hedgeType = LOCTradeHedgeType_Hedge;
    order.orderCount = 4;
    order.orderPriceType = '9';
    // The four prices 3512.5, 3500, 3600 and 12 all differ, so values bound to each other's
    // columns would show in the comparison.
    order.orderPrice = 3512.5;
    order.creationTime = "20240603 09:31:07";
    order.condOrderPriceType = 2;
    order.sumCond = 3;
    // Set to 2, as needCancelOrder is set to true below, so that reading back 0 and false shows
    // these two did not pass through the file.
    order.hitCount = 2;
    order.compareCond = 1;
    order.basePriceCond = 3500.0;
    order.isStopLossProfit = 2;
    order.maxPrice = 3600.0;
    order.moveStopLossPrice = 12.0;
    order.stopLossProfitOrderId = QUuid::createUuid();
    order.priceTick = 2;
    order.needCancelOrder = true;

    ASSERT_TRUE(db()->insertLocalPriceCond(&order));
    EXPECT_EQ(order.id, 1);

    const QList<LocalPriceCondOrderModel> rows = db()->getLocalPriceCond();
    ASSERT_EQ(rows.size(), 1);
    const LocalPriceCondOrderModel &read = rows.first();
    EXPECT_EQ(read.id, 1);
    EXPECT_EQ(read.orderId, order.orderId);
    EXPECT_EQ(read.condOrderState, order.condOrderState);
    EXPECT_EQ(read.accountId, order.accountId);
    EXPECT_EQ(read.accountName, order.accountName);
    EXPECT_EQ(read.validType, order.validType);
    EXPECT_EQ(read.tradingDay, order.tradingDay);
    EXPECT_EQ(read.instrumentId, order.instrumentId);
    EXPECT_EQ(read.direction, order.direction);
    EXPECT_EQ(read.offset, order.offset);
    EXPECT_EQ(read.hedgeType, order.hedgeType);
    EXPECT_EQ(read.orderCount, order.orderCount);
    EXPECT_EQ(read.orderPriceType, order.orderPriceType);
    EXPECT_EQ(read.orderPrice, order.orderPrice);
    EXPECT_EQ(read.creationTime, order.creationTime);
    EXPECT_EQ(read.condOrderPriceType, order.condOrderPriceType);
    EXPECT_EQ(read.sumCond, order.sumCond);
    EXPECT_EQ(read.compareCond, order.compareCond);
    EXPECT_EQ(read.basePriceCond, order.basePriceCond);
    EXPECT_EQ(read.isStopLossProfit, order.isStopLossProfit);
    EXPECT_EQ(read.maxPrice, order.maxPrice);
    EXPECT_EQ(read.moveStopLossPrice, order.moveStopLossPrice);
    EXPECT_EQ(read.stopLossProfitOrderId, order.stopLossProfitOrderId);
    EXPECT_EQ(read.priceTick, order.priceTick);
    // Run-time fields are not stored.
    EXPECT_EQ(read.hitCount, 0);
    EXPECT_FALSE(read.needCancelOrder);

    // A copy of the row as read, id included, so the update reaches the stored order.
    LocalPriceCondOrderModel moved = read;
    moved.maxPrice = 3620.0;
    ASSERT_TRUE(db()->updateLocalPriceCond(moved));
    EXPECT_EQ(db()->getLocalPriceCond().first().maxPrice, 3620.0);
}

TEST_F(StartedDbTest, NullUuidAndUnsetPricesAreStoredAndReadBack)
{
    // Nothing is filled in, so this stores the defaults of the model.
    LocalPriceCondOrderModel order;
    ASSERT_TRUE(db()->insertLocalPriceCond(&order));
    SqliteFile file(databasePath());
    // Read straight from the file to see the stored form: a null id is kept as the text QUuid
    // gives for it, not as an SQL NULL.
    EXPECT_EQ(file.value("select stopLossProfitOrderID from LocalPriceCond").toString(),
              QUuid().toString());
    const LocalPriceCondOrderModel read = db()->getLocalPriceCond().first();
    EXPECT_TRUE(read.stopLossProfitOrderId.isNull());
    // The unset marker must survive the trip unchanged, since this exact comparison is how an
    // unset price is told from a real one.
    EXPECT_EQ(read.basePriceCond, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_EQ(read.moveStopLossPrice, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_EQ(read.orderPriceType, '1');
    EXPECT_EQ(read.isValid, 1);
}

TEST_F(StartedDbTest, ConditionalOrderGetsLoadOnlyLiveOrders)
{
    struct Case
    {
        LocalCondOrderState state;
        int isValid;
        bool priceLoaded;
        bool timeLoaded;
    };
    // An order is live when isValid is 1 and its state is Normal or Paused. Of these six, the
    // first and the fourth are therefore loaded, from both tables.
    const Case cases[] = {
        {LocalCondOrderState_Normal, 1, true, true},
        {LocalCondOrderState_Triggered, 1, false, false},
        {LocalCondOrderState_Expired, 1, false, false},
        {LocalCondOrderState_Paused, 1, true, true},
        {LocalCondOrderState_Normal, 0, false, false},
        {LocalCondOrderState_Paused, 0, false, false},
    };
    QStringList expectedPrice;
    QStringList expectedTime;
    for (const Case &c : cases) {
        LocalPriceCondOrderModel price = priceOrder(c.state, c.isValid);
        ASSERT_TRUE(db()->insertLocalPriceCond(&price));
        LocalTimeCondOrderModel time;
        time.orderId = price.orderId;
        time.condOrderState = c.state;
        time.isValid = c.isValid;
        time.time = "21:00:05";
        ASSERT_TRUE(db()->insertLocalTimeCond(&time));
        // Both tables start empty and get one row per case, so their ids run in step.
        EXPECT_EQ(time.id, price.id);
        if (c.priceLoaded)
            expectedPrice << price.orderId;
        if (c.timeLoaded)
            expectedTime << time.orderId;
    }

    QStringList price;
    for (const LocalPriceCondOrderModel &order : db()->getLocalPriceCond())
        price << order.orderId;
    QStringList time;
    for (const LocalTimeCondOrderModel &order : db()->getLocalTimeCond())
        time << order.orderId;
    // The lists are compared in order, so the loads must also return the orders as they were
    // inserted.
    EXPECT_EQ(price, expectedPrice);
    EXPECT_EQ(time, expectedTime);
    // Nothing is deleted: every row stays in the file.
    SqliteFile file(databasePath());
    EXPECT_EQ(file.value("select count(*) from LocalPriceCond").toInt(), 6);
}

// An order is read by its id whatever its state, deleted ones too; an id
// the table lacks is told from a table that cannot be read.
TEST_F(StartedDbTest, ConditionalOrderIsReadByItsId)
{
    // Triggered and not valid: either one alone would keep this order out of getLocalPriceCond.
    LocalPriceCondOrderModel fired = priceOrder(LocalCondOrderState_Triggered, 0);
    ASSERT_TRUE(db()->insertLocalPriceCond(&fired));
    LocalTimeCondOrderModel timed;
    timed.orderId = "T-7";
    timed.condOrderState = LocalCondOrderState_Expired;
    timed.time = "21:00:05";
    ASSERT_TRUE(db()->insertLocalTimeCond(&timed));

    LocalPriceCondOrderModel price;
    LocalTimeCondOrderModel time;
    bool found = false;
    EXPECT_TRUE(db()->getLocalPriceCondById(fired.id, &price, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(price.orderId, fired.orderId);
    EXPECT_EQ(price.condOrderState, LocalCondOrderState_Triggered);
    EXPECT_TRUE(db()->getLocalTimeCondById(timed.id, &time, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(time.orderId, "T-7");
    // One past the only row. The read itself succeeds, so it returns true and reports the absence
    // through found, which it must clear because the call before left it true.
    EXPECT_TRUE(db()->getLocalPriceCondById(fired.id + 1, &price, &found));
    EXPECT_FALSE(found);

    SqliteFile file(databasePath());
    // Renaming makes the table unknown under its usual name without losing its rows, so the ids
    // asked for below are still ones that were stored.
    ASSERT_EQ(file.exec("alter table LocalPriceCond rename to PriceCondAway"), QString());
    ASSERT_EQ(file.exec("alter table LocalTimeCond rename to TimeCondAway"), QString());
    LogCapture log;
    EXPECT_FALSE(db()->getLocalPriceCondById(fired.id, &price, &found));
    EXPECT_FALSE(found);
    EXPECT_FALSE(db()->getLocalTimeCondById(timed.id, &time, &found));
    // One line for each of the two failed reads; the lookup of the unknown id came before the
    // capture and is not counted.
    EXPECT_EQ(log.count("在查询过程中出现了错误"), 2);
}

// The loads of the conditional orders, the grids and the automatic stop
// settings tell a read that failed from an empty table: both come back
// empty, only the failure says so. A lock of another connection is waited
// for, and then fails the read.
TEST_F(StartedDbTest, ConditionalOrderLoadsTellAFailedReadFromAnEmptyTable)
{
    const struct
    {
        const char *name;
        const char *table;
        // Returns the number of rows, or for the stop settings the length of their text, so that 0
        // means empty for all six loads.
        std::function<int(bool *)> load;
    } loads[] = {
        {"getLocalPriceCond", "LocalPriceCond", [](bool *ok) { return db()->getLocalPriceCond(ok).size(); }},
        {"getFiringLocalPriceCond", "LocalPriceCond", [](bool *ok) { return db()->getFiringLocalPriceCond(ok).size(); }},
        {"getLocalTimeCond", "LocalTimeCond", [](bool *ok) { return db()->getLocalTimeCond(ok).size(); }},
        {"getFiringLocalTimeCond", "LocalTimeCond", [](bool *ok) { return db()->getFiringLocalTimeCond(ok).size(); }},
        {"getLocalGridCond", "LocalGridCond", [](bool *ok) { return db()->getLocalGridCond(ok).size(); }},
        {"getLocalAutoStopLoss", "LocalAutoStopLoss",
         [](bool *ok) { return int(db()->getLocalAutoStopLoss(ok).detailJson.size()); }},
    };
    for (const auto &load : loads) {
        SCOPED_TRACE(load.name);
        // Starts false so that the load has to set it. The failing load then finds it true and has
        // to clear it.
        bool ok = false;
        EXPECT_EQ(load.load(&ok), 0);
        EXPECT_TRUE(ok);
        {
            // The table is away only for this block. The load after it must succeed again, which
            // shows that a failure does not stick.
            UnreadableTable unreadable(databasePath(), load.table, UnreadableTable::Renamed);
            EXPECT_EQ(load.load(&ok), 0);
            EXPECT_FALSE(ok);
        }
        load.load(&ok);
        EXPECT_TRUE(ok);
    }
    // Holds the lock until the end of the test, so it has to come after the loop, whose loads need
    // a readable file.
    UnreadableTable locked(databasePath(), "LocalPriceCond", UnreadableTable::LockedByAnotherConnection);
    bool ok = true;
    EXPECT_TRUE(db()->getLocalPriceCond(&ok).isEmpty());
    EXPECT_FALSE(ok);
    // Set back to true so that the second read has to report its own failure. It fails although
    // the lock was asked for on another table, because SQLite locks the database file as a whole.
    ok = true;
    EXPECT_TRUE(db()->getLocalAutoStopLoss(&ok).detailJson.isEmpty());
    EXPECT_FALSE(ok);
}

// So do the reads of a start: the stored accounts, the custom brokers and
// the settings rows; the line names the table and what SQLite said.
TEST_F(StartedDbTest, StartReadsTellAFailedReadFromAnEmptyTableInTheirLines)
{
    const struct
    {
        const char *table;
        std::function<int(bool *)> load;
    } loads[] = {
        {"CustomAccount", [](bool *ok) { return db()->getCustomAccount(ok).size(); }},
        {"CustomBroker", [](bool *ok) { return db()->getCustomBroker(ok).size(); }},
        {"UserPreference", [](bool *ok) { return db()->getUserPreference(100, 0, ok).size(); }},
    };
    for (const auto &load : loads) {
        SCOPED_TRACE(load.table);
        bool ok = false;
        EXPECT_EQ(load.load(&ok), 0);
        EXPECT_TRUE(ok);
        // The part all three tables share in their log line; SQLite's own message is added where
        // the failure is provoked.
        const QString line = QStringLiteral("在查询过程中出现了错误：表%1，").arg(load.table);
        {
            UnreadableTable unreadable(databasePath(), load.table, UnreadableTable::Renamed);
            // Created after the rename and destroyed before it is undone, so it sees only the
            // failing read. The whole list is compared, which allows exactly one line.
            LogCapture log;
            EXPECT_EQ(load.load(&ok), 0);
            EXPECT_FALSE(ok);
            EXPECT_EQ(log.messages(), QStringList{line + QStringLiteral("no such table: %1").arg(load.table)});
        }
        load.load(&ok);
        EXPECT_TRUE(ok);
    }
    UnreadableTable locked(databasePath(), "CustomAccount", UnreadableTable::LockedByAnotherConnection);
    LogCapture log;
    bool ok = true;
    EXPECT_TRUE(db()->getCustomAccount(&ok).isEmpty());
    EXPECT_FALSE(ok);
    // The same prefix as for a missing table but a different reason, so the log alone tells a
    // locked file from a lost table.
    EXPECT_EQ(log.messages(), QStringList{"在查询过程中出现了错误：表CustomAccount，database is locked"});
}

TEST_F(StartedDbTest, TimeConditionalOrderRoundTripsAndUpdates)
{
    // The state and the validity keep their defaults, which count as live. Otherwise the list read
    // below would be empty and first() would have nothing to return.
    LocalTimeCondOrderModel order;
    order.orderId = "T-1";
    order.accountId = "3";
    order.accountName = "acc";
    order.validType = 1;
    order.tradingDay = 20240604;
    order.instrumentId = "ag2412";
    order.direction = LOCTradeDirectionType_Buy;
    order.offset = LOCTradeOffsetType_Open;
    order.hedgeType = LOCTradeHedgeType_Speculation;
    order.orderCount = 2;
    order.orderPriceType = '2';
    order.orderPrice = 7.25;
    order.creationTime = "20240604 10:00:00";
    order.time = "14:59:30";
    ASSERT_TRUE(db()->insertLocalTimeCond(&order));
    EXPECT_EQ(order.id, 1);

    LocalTimeCondOrderModel read = db()->getLocalTimeCond().first();
    EXPECT_EQ(read.id, 1);
    EXPECT_EQ(read.orderId, "T-1");
    EXPECT_EQ(read.accountId, "3");
    EXPECT_EQ(read.accountName, "acc");
    EXPECT_EQ(read.validType, 1);
    EXPECT_EQ(read.tradingDay, 20240604);
    EXPECT_EQ(read.instrumentId, "ag2412");
    EXPECT_EQ(read.direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(read.offset, LOCTradeOffsetType_Open);
    EXPECT_EQ(read.hedgeType, LOCTradeHedgeType_Speculation);
    EXPECT_EQ(read.orderCount, 2);
    EXPECT_EQ(read.orderPriceType, '2');
    EXPECT_EQ(read.orderPrice, 7.25);
    EXPECT_EQ(read.creationTime, "20240604 10:00:00");
    EXPECT_EQ(read.time, "14:59:30");

    // Triggered orders are not loaded, so the empty list afterwards shows that the new state
    // reached the file.
    read.condOrderState = LocalCondOrderState_Triggered;
    ASSERT_TRUE(db()->updateLocalTimeCond(read));
    EXPECT_TRUE(db()->getLocalTimeCond().isEmpty());
}

TEST_F(StartedDbTest, GridOrderInsertUpdateDelete)
{
    LocalGridCond grid;
    grid.accountId = "4";
    grid.accountName = "grid account";
    grid.instrumentid = "m2409";
    grid.triggerPriceType = 1;
    // The two flags are opposite here and both are flipped for the update, so columns swapped with
    // each other would be noticed either way.
    grid.isAllTraded = true;
    grid.isNowOrder = false;
    grid.buyParam = 3;
    grid.sellParam = 4;
    grid.cycleNum = 0;
    ASSERT_TRUE(db()->insertLocalGridCond(&grid));
    EXPECT_EQ(grid.id, 1);

    LocalGridCond read = db()->getLocalGridCond().first();
    EXPECT_EQ(read.id, 1);
    EXPECT_EQ(read.accountId, "4");
    EXPECT_EQ(read.accountName, "grid account");
    EXPECT_EQ(read.instrumentid, "m2409");
    EXPECT_EQ(read.triggerPriceType, 1);
    EXPECT_TRUE(read.isAllTraded);
    EXPECT_FALSE(read.isNowOrder);
    EXPECT_EQ(read.buyParam, 3);
    EXPECT_EQ(read.sellParam, 4);
    EXPECT_EQ(read.cycleNum, 0);

    read.isAllTraded = false;
    read.isNowOrder = true;
    read.cycleNum = 5;
    ASSERT_TRUE(db()->updateLocalGridCond(read));
    const LocalGridCond updated = db()->getLocalGridCond().first();
    EXPECT_FALSE(updated.isAllTraded);
    EXPECT_TRUE(updated.isNowOrder);
    EXPECT_EQ(updated.cycleNum, 5);

    // The delete gets the object as read back, whose id names the row.
    ASSERT_TRUE(db()->deleteLocalGridCond(updated));
    EXPECT_TRUE(db()->getLocalGridCond().isEmpty());
}

TEST_F(StartedDbTest, AutoStopLossRowIsCreatedOnFirstReadAndAlwaysRowOne)
{
    // With no row stored yet, the first read returns a default object with id 0 and adds the row
    // as a side effect. The file then holds "1|", which is id 1 followed by an empty text.
    const LocalAutoStopLoss first = db()->getLocalAutoStopLoss();
    EXPECT_EQ(first.id, 0);
    EXPECT_TRUE(first.detailJson.isEmpty());
    SqliteFile file(databasePath());
    EXPECT_EQ(file.rows("select id, detailJson from LocalAutoStopLoss"), QStringList{"1|"});

    LocalAutoStopLoss settings;
    settings.detailJson = R"({"autoStopDetailList":[{"autoStopCode":"rb","stopLoss":5}]})";
    // The settings object still has its default id, yet the update lands in row 1. The count of 1
    // below shows that no second row was added.
    ASSERT_TRUE(db()->updateLocalAutoStopLoss(settings));
    const LocalAutoStopLoss stored = db()->getLocalAutoStopLoss();
    EXPECT_EQ(stored.id, 1);
    EXPECT_EQ(stored.detailJson, settings.detailJson);
    EXPECT_EQ(file.value("select count(*) from LocalAutoStopLoss").toInt(), 1);
}

TEST(LocalDbEntityTest, CopyingAnEntityCopiesEveryMemberWithTheId)
{
    CustomAccount account;
    // These values differ from the defaults checked at the end, such as a ratio of 2.5 against
    // 1.0, so a member left out of a copy would show.
    account.id = 9;
    account.account_name = "a";
    account.ratio = 2.5;
    account.selected = true;
    CustomAccount copy(account);
    // Construction and assignment are separate operations in C++, so each gets its own copy to
    // check. The id goes along, which means a copy refers to the same stored row.
    CustomAccount assigned;
    assigned = account;
    for (const CustomAccount &c : {copy, assigned}) {
        EXPECT_EQ(c.id, 9);
        EXPECT_EQ(c.account_name, "a");
        EXPECT_EQ(c.ratio, 2.5);
        EXPECT_TRUE(c.selected);
    }
    const CustomAccount fresh;
    EXPECT_EQ(fresh.id, 0);
    EXPECT_EQ(fresh.ratio, 1.0);
    EXPECT_FALSE(fresh.selected);
}
