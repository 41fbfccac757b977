/*
 * Checks how RiskSettingManager moves nine numbers between its atomic members and the
 * UserPreference table: a limit and an action in each of codes 100 to 102, and one repeat interval
 * in each of codes 110 to 112, all under code2 0. The tests seed rows, run initRiskSetting through
 * settledRead and compare the members and the rows; for the other direction they set members, call
 * saveRiskSetting and read the table back. After a read the database refused, a save is refused
 * too until a later read succeeds.
 */
#include "manager/trade/RiskSettingManager.h"

#include "db/LocalDbTest.h"
#include "db/SqliteFile.h"
#include "db/UnreadableTable.h"
#include "db/StoredListRead.h"
#include "support/LogCapture.h"
#include "support/StoreSettle.h"
#include "support/WaitFor.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace {

using Setting = std::atomic<int> RiskSettingManager::*;

// Orders, trades and cancels have their limits under 100, 101 and 102; the open, close and cancel
// intervals are under 110, 111 and 112.
const int kCodes[] = {100, 101, 102, 110, 111, 112};

class RiskSettingManagerTest : public StartedDbTest
{
protected:
    // Gives the first row of a code, or a default record when there is none, so tests check
    // rowCount first where a missing row must not pass for an empty one.
    UserPreference storedRow(int code)
    {
        const QList<UserPreference> rows = db()->getUserPreference(code, 0);
        return rows.isEmpty() ? UserPreference() : rows.first();
    }

    // Inserts a further row even if the code already has one, which the test with two rows under
    // 110 relies on. code2 is not set, so it keeps the record's default, and the row is found by
    // the lookups with 0.
    void seed(int code, const QString &value1, const QString &value2 = QString(),
              const QString &value3 = QString())
    {
        UserPreference row;
        row.code1 = code;
        row.value1 = value1;
        row.value2 = value2;
        row.value3 = value3;
        ASSERT_TRUE(db()->insertUserPreference(&row));
    }

    // Empties the table between the cases of a loop, since the cases share one database and a row
    // left by an earlier case would be read as the first of its code.
    void clearTable()
    {
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec(QStringLiteral("DELETE FROM UserPreference")), QString());
    }

    int rowCount(int code)
    {
        return db()->getUserPreference(code, 0).size();
    }
};

// With an empty table the read itself writes the defaults, so the members and the table must agree
// straight after it.
TEST_F(RiskSettingManagerTest, FirstStartInsertsTheSixDefaultRows)
{
    RiskSettingManager manager;
    settledRead(manager, &RiskSettingManager::initRiskSetting);

    EXPECT_EQ(manager.orderCountLimit, 0);
    EXPECT_EQ(manager.orderCountAction, 1);
    EXPECT_EQ(manager.tradeCountLimit, 0);
    EXPECT_EQ(manager.tradeCountAction, 1);
    EXPECT_EQ(manager.cancelCountLimit, 0);
    EXPECT_EQ(manager.cancelCountAction, 1);
    EXPECT_EQ(manager.openRepeatInterval, 500);
    EXPECT_EQ(manager.closeRepeatInterval, 500);
    EXPECT_EQ(manager.cancelRepeatInterval, 500);

    for (int code : kCodes) {
        SCOPED_TRACE(code);
        ASSERT_EQ(rowCount(code), 1);
        const UserPreference row = storedRow(code);
        EXPECT_EQ(row.code2, 0);
        // Codes below 110 keep a limit in value1 and an action in value2; the interval rows use
        // value1 alone and leave value2 empty.
        const bool countRow = code < 110;
        EXPECT_EQ(row.value1, countRow ? "0" : "500");
        EXPECT_EQ(row.value2, countRow ? "1" : "");
        EXPECT_EQ(row.value3, "");
    }

    // A second start finds the rows and inserts nothing.
    RiskSettingManager again;
    settledRead(again, &RiskSettingManager::initRiskSetting);
    for (int code : kCodes)
        EXPECT_EQ(rowCount(code), 1) << code;
}

// Each case stores one row and names the members it should load into. What the manager uses and
// what stays in the table are checked apart, because some corrections hold in memory only.
TEST_F(RiskSettingManagerTest, StoredValuesAreReadAndUnreadableOnesMended)
{
    struct Case
    {
        const char *name;
        int code;
        QString value1;
        QString value2;
        // Pointers to members let one loop check whichever limit, action or interval a case is
        // about.
        Setting value;
        Setting action; // null for a window row
        int expectedValue;
        int expectedAction;
        // The row afterwards: unchanged unless a stored text was no number.
        QString storedValue1;
        QString storedValue2;
    };
    using R = RiskSettingManager;
    // A negative limit becomes 0 in memory while its row keeps -3, but a negative interval is also
    // rewritten: -5 becomes 500 in both places. An action of 2 alone stays stored, yet beside the
    // limit abc the whole row is written anew, so 0 and 1 replace abc and 2.
    const Case cases[] = {
        {"limit and action read", 100, "25", "0", &R::orderCountLimit, &R::orderCountAction, 25, 0, "25", "0"},
        {"action 2 corrected for this run only", 100, "7", "2", &R::orderCountLimit, &R::orderCountAction, 7, 1,
         "7", "2"},
        {"negative limit corrected for this run only", 101, "-3", "0", &R::tradeCountLimit,
         &R::tradeCountAction, 0, 0, "-3", "0"},
        {"empty limit rewritten", 102, "", "0", &R::cancelCountLimit, &R::cancelCountAction, 0, 0, "0", "0"},
        {"letters in the action rewritten", 100, "5", "x", &R::orderCountLimit, &R::orderCountAction, 5, 1, "5",
         "1"},
        {"rewritten row carries every correction", 101, "abc", "2", &R::tradeCountLimit, &R::tradeCountAction, 0,
         1, "0", "1"},
        {"window read", 110, "250", "", &R::openRepeatInterval, nullptr, 250, 0, "250", ""},
        {"window 0 kept (guard off by choice)", 111, "0", "", &R::closeRepeatInterval, nullptr, 0, 0, "0", ""},
        {"letters in a window give the default", 110, "abc", "", &R::openRepeatInterval, nullptr, 500, 0, "500",
         ""},
        {"negative window gives the default", 112, "-5", "", &R::cancelRepeatInterval, nullptr, 500, 0, "500", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearTable();
        // The third value is not a risk setting; it must come through a rewrite of the row
        // untouched.
        seed(c.code, c.value1, c.value2, QStringLiteral("keep"));
        RiskSettingManager manager;
        settledRead(manager, &RiskSettingManager::initRiskSetting);
        EXPECT_EQ(manager.*c.value, c.expectedValue);
        // Interval rows have no action, and using a null member pointer would be undefined
        // behaviour.
        if (c.action) {
            EXPECT_EQ(manager.*c.action, c.expectedAction);
        }
        ASSERT_EQ(rowCount(c.code), 1);
        const UserPreference row = storedRow(c.code);
        EXPECT_EQ(row.value1, c.storedValue1);
        EXPECT_EQ(row.value2, c.storedValue2);
        EXPECT_EQ(row.value3, "keep");
    }
}

// With 300 and 400 both stored under 110, the manager loads 300, and a save of 600 must change
// that same row, leaving 400 as it was.
TEST_F(RiskSettingManagerTest, FirstRowOfACodeIsReadAndSavedTheOthersLeftAlone)
{
    seed(110, QStringLiteral("300"));
    seed(110, QStringLiteral("400"));
    RiskSettingManager manager;
    settledRead(manager, &RiskSettingManager::initRiskSetting);
    EXPECT_EQ(manager.openRepeatInterval, 300);

    manager.openRepeatInterval = 600;
    manager.saveRiskSetting();
    const QList<UserPreference> rows = db()->getUserPreference(110, 0);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value1, "600");
    EXPECT_EQ(rows[1].value1, "400");
}

// Five of the six rows are there, so only 112 is missing. Its default must not land on a
// neighbouring code, and the later save must update the inserted row instead of adding a second.
TEST_F(RiskSettingManagerTest, MissingRowIsInsertedUnderItsOwnCodeAndLaterUpdated)
{
    for (int code : {100, 101, 102})
        seed(code, QStringLiteral("3"), QStringLiteral("0"));
    for (int code : {110, 111})
        seed(code, QStringLiteral("200"));

    RiskSettingManager manager;
    settledRead(manager, &RiskSettingManager::initRiskSetting);
    EXPECT_EQ(manager.cancelRepeatInterval, 500);
    EXPECT_EQ(manager.closeRepeatInterval, 200);
    ASSERT_EQ(rowCount(112), 1);
    EXPECT_EQ(storedRow(112).value1, "500");

    manager.cancelRepeatInterval = 800;
    manager.saveRiskSetting();
    ASSERT_EQ(rowCount(112), 1);
    EXPECT_EQ(storedRow(112).value1, "800");
    // The save writes the other settings too, so the close interval must still be the 200 it was
    // loaded with.
    EXPECT_EQ(storedRow(111).value1, "200");
}

// No read comes before this save, so the manager has seen no rows and has to insert each one
// itself.
TEST_F(RiskSettingManagerTest, SaveIntoAnEmptyTableInsertsAllSixRowsAndTheyLoadBack)
{
    RiskSettingManager manager;
    // The values follow the order of the member list below. They differ from the defaults except
    // for two of the actions, so a setting saved under the wrong code shows up after the reload.
    const int values[] = {10, 1, 20, 0, 30, 1, 100, 200, 300};
    Setting members[] = {&RiskSettingManager::orderCountLimit,    &RiskSettingManager::orderCountAction,
                         &RiskSettingManager::tradeCountLimit,    &RiskSettingManager::tradeCountAction,
                         &RiskSettingManager::cancelCountLimit,   &RiskSettingManager::cancelCountAction,
                         &RiskSettingManager::openRepeatInterval, &RiskSettingManager::closeRepeatInterval,
                         &RiskSettingManager::cancelRepeatInterval};
    for (int i = 0; i < 9; ++i)
        manager.*members[i] = values[i];
    manager.saveRiskSetting();

    EXPECT_EQ(storedRow(100).value1, "10");
    EXPECT_EQ(storedRow(101).value2, "0");
    EXPECT_EQ(storedRow(112).value1, "300");
    EXPECT_EQ(storedRow(112).value2, "");
    for (int code : kCodes) {
        EXPECT_EQ(rowCount(code), 1) << code;
        EXPECT_EQ(storedRow(code).code2, 0) << code;
    }

    // A second manager starts from its own defaults, so these values can only have come from the
    // table.
    RiskSettingManager reloaded;
    settledRead(reloaded, &RiskSettingManager::initRiskSetting);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(reloaded.*members[i], values[i]) << i;
}

// Rows the database refused at a start (another program holds the file, or
// the table is not there) are no missing rows: the defaults hold, nothing is
// inserted beside them, nor saved over them though the table takes writes
// again (the next try has not read it yet), and once they read they apply.
TEST_F(RiskSettingManagerTest, RowsTheDatabaseRefusedAreReadLaterAndNeverWrittenOver)
{
    // Only codes 100 and 110 are seeded, with values unlike the defaults. That tells stored values
    // from defaults after each read and leaves four rows to be inserted once the table can be
    // read.
    for (const UnreadableTable::How how : {UnreadableTable::LockedByAnotherConnection, UnreadableTable::Renamed}) {
        SCOPED_TRACE(UnreadableTable::nameOf(how));
        clearTable();
        seed(100, "7", "0");
        seed(110, "250");
        // No try of its own in the test: the rows are read again below.
        RiskSettingManager manager(nullptr, {3600000, 3600000});
        auto unreadable = std::make_unique<UnreadableTable>(databasePath(), "UserPreference", how);
        {
            LogCapture log;
            EXPECT_FALSE(settledRead(manager, &RiskSettingManager::initRiskSetting));
            EXPECT_EQ(manager.orderCountLimit, 0);
            EXPECT_EQ(manager.orderCountAction, 1);
            EXPECT_EQ(manager.openRepeatInterval, 500);
            // The first refusal ends the read: each waits out the busy wait.
            EXPECT_EQ(log.count(QStringLiteral("在查询过程中出现了错误：表UserPreference，")), 1);
            EXPECT_EQ(log.count(QStringLiteral("风控设定未能从本地数据库读出")), 1);
            // Giving the table back before the save shows that the refusal comes from the failed
            // read and not from a write the database turned down.
            unreadable.reset();
            manager.orderCountLimit = 3;
            QString why;
            EXPECT_FALSE(manager.saveRiskSetting(&why));
            EXPECT_EQ(why, QStringLiteral("已保存的风控设定尚未从本地数据库读出，暂不能保存风控设定：读出后再试"));
            EXPECT_EQ(log.count(QStringLiteral("已保存的风控设定尚未从本地数据库读出，暂不能保存风控设定")), 1);
        }
        // The next try.
        ASSERT_TRUE(settledRead(manager, &RiskSettingManager::initRiskSetting));
        // The stored 7 replaces the 3 set in memory above, so a change made while the rows were
        // unread does not outlive the read.
        EXPECT_EQ(manager.orderCountLimit, 7);
        EXPECT_EQ(manager.orderCountAction, 0);
        EXPECT_EQ(manager.openRepeatInterval, 250);
        EXPECT_EQ(manager.closeRepeatInterval, 500);
        EXPECT_EQ(storedRow(100).value1, "7");
        // One row for each code shows both halves: nothing was added beside the seeded rows, and
        // the four missing ones were inserted after the good read.
        for (int code : kCodes)
            EXPECT_EQ(rowCount(code), 1) << code;
        // The successful read lifts the refusal, so the same manager can save again.
        EXPECT_TRUE(manager.saveRefusal().isEmpty());
        EXPECT_TRUE(manager.saveRiskSetting());
    }
}

} // namespace
