/*
 * Checks that TradeAccountInfoManager keeps its accountList and the CustomAccount table in step
 * through reads, adds, updates and deletes. A typical test fills the table through one manager,
 * changes it and loads a second manager, so that what was stored is told apart from what was only
 * in memory. Changes go through calls that return a bool, or through an update with a field mask
 * that answers in a callback. Once a read has failed, changes are refused until initAccountInfo
 * succeeds. Log texts and notices are compared as exactly as the data, because they tell the
 * trader what happened.
 */
#include "manager/trade/TradeAccountInfoManager.h"

#include "db/LocalDbTest.h"
#include "db/SqliteFile.h"
#include "db/UnreadableTable.h"
#include "db/StoredListRead.h"
#include "support/LogCapture.h"
#include "support/StoreSettle.h"
#include "support/WaitFor.h"

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Builds an account with a value in each stored field except id, which stays at its default until
// addAccountInfo writes it back. The texts carry the account name, so values swapped between two
// accounts are noticed.
AccountModel account(const QString &mainName, const QString &name)
{
    AccountModel model;
    model.mainAccountName = mainName;
    model.brokerId = 9001;
    model.accountName = name;
    // The non-ASCII end makes the password's round trip cover text encoding as well as the cipher.
    model.password = QStringLiteral("pw-%1-秘密").arg(name);
    model.appId = QStringLiteral("app_") + name;
    model.authCode = QStringLiteral("AUTH") + name;
    model.productInfo = QStringLiteral("product");
    model.memo = QStringLiteral("202612");
    model.ratio = 2.5;
    model.selected = true;
    return model;
}

// Every stored field; current, investorName and brokerCode are not stored.
void expectSameStoredFields(const AccountModel &actual, const AccountModel &expected)
{
    // The id is compared too, so the expected record must be one that addAccountInfo has already
    // given its id.
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.mainAccountName, expected.mainAccountName);
    EXPECT_EQ(actual.brokerId, expected.brokerId);
    EXPECT_EQ(actual.accountName, expected.accountName);
    EXPECT_EQ(actual.password, expected.password);
    EXPECT_EQ(actual.appId, expected.appId);
    EXPECT_EQ(actual.authCode, expected.authCode);
    EXPECT_EQ(actual.productInfo, expected.productInfo);
    EXPECT_EQ(actual.memo, expected.memo);
    EXPECT_DOUBLE_EQ(actual.ratio, expected.ratio);
    EXPECT_EQ(actual.selected, expected.selected);
}

// Turns accounts into their ids in list order, so one comparison covers membership, order and
// number, and a failure prints readable texts.
QStringList ids(const QList<AccountModel> &accounts)
{
    QStringList result;
    for (const AccountModel &a : accounts)
        result << QString::number(a.id);
    return result;
}

using TradeAccountInfoManagerTest = StartedDbTest;

TEST_F(TradeAccountInfoManagerTest, AccountsRoundTripThroughTheDatabase)
{
    // Captures from the start, because the check at the end looks for secrets in what any step of
    // this test logged.
    LogCapture log;
    TradeAccountInfoManager manager;
    ASSERT_TRUE(settledRead(manager, &TradeAccountInfoManager::initAccountInfo));
    EXPECT_TRUE(manager.accountList.isEmpty());

    AccountModel first = account(QStringLiteral("alice"), QStringLiteral("1001"));
    AccountModel second = account(QStringLiteral("bob"), QStringLiteral("2002"));
    // The second account differs in ratio and tick, so that loading defaults, or the first row's
    // values, would not pass.
    second.ratio = 0.5;
    second.selected = false;
    ASSERT_TRUE(manager.addAccountInfo(&first));
    ASSERT_TRUE(manager.addAccountInfo(&second));
    // The add takes a pointer because it writes the new row's id into the caller's record; later
    // updates and deletes find the account by it.
    EXPECT_GT(first.id, 0);
    EXPECT_GT(second.id, first.id);
    ASSERT_EQ(manager.accountList.size(), 2);
    expectSameStoredFields(manager.accountList.last(), second);

    // The table holds the password enciphered, never in clear.
    {
        // Reads the column past the manager, which would hand back the deciphered password. The
        // stored text must be neither the clear password nor empty, since an empty one would mean
        // it was lost.
        SqliteFile file(databasePath());
        const QStringList stored = file.rows(QStringLiteral("select account_password from CustomAccount"));
        ASSERT_EQ(stored.size(), 2);
        EXPECT_NE(stored[0], first.password);
        EXPECT_FALSE(stored[0].isEmpty());
    }

    // A new manager has no list of its own, so equal fields here prove that both rows were written
    // and that the passwords can be deciphered again.
    TradeAccountInfoManager reloaded;
    ASSERT_TRUE(settledRead(reloaded, &TradeAccountInfoManager::initAccountInfo));
    ASSERT_EQ(reloaded.accountList.size(), 2);
    expectSameStoredFields(reloaded.accountList[0], first);
    expectSameStoredFields(reloaded.accountList[1], second);

    AccountModel changed = second;
    changed.ratio = 3.0;
    changed.selected = true;
    changed.memo = QStringLiteral("202701");
    changed.password = QStringLiteral("new-secret");
    // Called without a field mask, the update writes the whole record, so ratio, tick, month and
    // password change together.
    ASSERT_TRUE(reloaded.updateAccountInfo(changed));
    expectSameStoredFields(reloaded.accountList[1], changed);

    ASSERT_TRUE(reloaded.deleteAccountInfo(first.id));
    EXPECT_EQ(ids(reloaded.accountList), QStringList{QString::number(second.id)});

    // Shows that the update and the delete reached the table and not just the list of the manager
    // that made them.
    TradeAccountInfoManager third;
    settledRead(third, &TradeAccountInfoManager::initAccountInfo);
    ASSERT_EQ(third.accountList.size(), 1);
    expectSameStoredFields(third.accountList[0], changed);

    // Adding, updating, deleting and loading must not leak a password or an auth code into the
    // log, whichever line mentions the account.
    for (const QString &line : log.messages()) {
        for (const QString &secret : {first.password, second.password, changed.password, first.authCode})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

// Each window's change is made from the account as the window had it: a
// tick, a ratio, a settlement month and a login's change, all queued before
// the store thread wrote any, each holding the others' old values. Every
// change writes its own fields only, so none puts another's old value back;
// a change of all fields (the login dialog's whole record) is the twin.
TEST_F(TradeAccountInfoManagerTest, ChangesQueuedTogetherEachWriteTheirOwnFields)
{
    TradeAccountInfoManager manager;
    ASSERT_TRUE(settledRead(manager, &TradeAccountInfoManager::initAccountInfo));
    AccountModel before = account(QStringLiteral("alice"), QStringLiteral("1001"));
    before.selected = false;
    before.ratio = 1.0;
    ASSERT_TRUE(manager.addAccountInfo(&before));

    // Pairs a field mask with the edit that belongs to it. The same edits are applied again
    // further down to build the expected record.
    struct Change
    {
        unsigned fields;
        std::function<void(AccountModel &)> make;
    };
    const Change changes[] = {
        {TradeAccountInfoManager::Selected, [](AccountModel &a) { a.selected = true; }},
        {TradeAccountInfoManager::Ratio, [](AccountModel &a) { a.ratio = 2.0; }},
        {TradeAccountInfoManager::SettlementMonth, [](AccountModel &a) { a.memo = QStringLiteral("202701"); }},
        {TradeAccountInfoManager::Login,
         [](AccountModel &a) {
             a.accountName = QStringLiteral("1002");
             a.password = QStringLiteral("new-secret");
         }},
    };
    int answered = 0;
    int stored = 0;
    for (const Change &change : changes) {
        // Starts from the old record and not from the previous change. If the last one, the login,
        // wrote all its fields, it would set the tick back to false and the ratio to 1.0.
        AccountModel made = before;
        change.make(made);
        // The call does not wait for the write, so the loop queues the next change without looking
        // at this one's answer. The counters are captured by reference and must live until the
        // answers are in.
        manager.updateAccountInfo(made, change.fields, [&](bool ok, const QString &, qint64) {
            ++answered;
            stored += ok ? 1 : 0;
        });
    }
    // Waits for answers and not for successes, so a failed write shows as a wrong stored count
    // instead of a timeout. The 4 must follow the number of changes above.
    ASSERT_TRUE(waitFor([&] { return answered == 4; }));
    EXPECT_EQ(stored, 4);
    // Applying the edits to one copy in turn gives what the row should hold: ticked, ratio 2.0,
    // month 202701, account 1002 and the new password.
    AccountModel expected = before;
    for (const Change &change : changes)
        change.make(expected);
    expectSameStoredFields(manager.accountList.constFirst(), expected);
    TradeAccountInfoManager reloaded;
    ASSERT_TRUE(settledRead(reloaded, &TradeAccountInfoManager::initAccountInfo));
    ASSERT_EQ(reloaded.accountList.size(), 1);
    expectSameStoredFields(reloaded.accountList.constFirst(), expected);

    // The whole record written after them, as it was before: every field
    // goes back.
    answered = 0;
    // With the four masks joined, the old record is written in full, so account 1002 becomes 1001
    // again and the tick is cleared.
    manager.updateAccountInfo(before,
                              TradeAccountInfoManager::Selected | TradeAccountInfoManager::Ratio
                                  | TradeAccountInfoManager::SettlementMonth | TradeAccountInfoManager::Login,
                              [&](bool ok, const QString &, qint64) { answered += ok ? 1 : 0; });
    ASSERT_TRUE(waitFor([&] { return answered == 1; }));
    expectSameStoredFields(manager.accountList.constFirst(), before);
}

// Covers a row whose password column holds text the manager cannot decipher: the account is still
// listed, but flagged until a password is entered and stored.
TEST_F(TradeAccountInfoManagerTest, UnreadablePasswordIsAskedForAgain)
{
    {
        SqliteFile file(databasePath());
        // Written past the manager so that the password goes in unenciphered. Neither a main
        // account name nor a broker is given, which is why the lookups below use an empty name.
        ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password) VALUES ('old', ?)",
                            {QStringLiteral("plain-old-password")}),
                  QString());
    }
    TradeAccountInfoManager manager;
    ASSERT_TRUE(settledRead(manager, &TradeAccountInfoManager::initAccountInfo));
    AccountModel stored = manager.getAccountInfoList(QString()).value(0);
    EXPECT_TRUE(stored.passwordNeeded);
    // The undeciphered text is not handed on as if it were the password; the caller gets an empty
    // one and the flag.
    EXPECT_EQ(stored.password, QString());

    stored.password = QStringLiteral("entered-again");
    // Storing a password clears the flag in the list at once, and the reload below shows that the
    // new text can be deciphered from the table.
    ASSERT_TRUE(manager.updateAccountInfo(stored));
    EXPECT_FALSE(manager.getAccountInfoList(QString()).value(0).passwordNeeded);

    TradeAccountInfoManager reloaded;
    ASSERT_TRUE(settledRead(reloaded, &TradeAccountInfoManager::initAccountInfo));
    EXPECT_FALSE(reloaded.getAccountInfoList(QString()).value(0).passwordNeeded);
    EXPECT_EQ(reloaded.getAccountInfoList(QString()).value(0).password, QStringLiteral("entered-again"));
}

// An empty name lists the accounts of every user. Otherwise the name must match exactly, with
// case, so Alice finds nothing though alice has two accounts.
TEST_F(TradeAccountInfoManagerTest, AccountListIsFilteredByMainAccountName)
{
    TradeAccountInfoManager manager;
    AccountModel a1 = account(QStringLiteral("alice"), QStringLiteral("1"));
    AccountModel b1 = account(QStringLiteral("bob"), QStringLiteral("2"));
    AccountModel a2 = account(QStringLiteral("alice"), QStringLiteral("3"));
    // Adds bob between alice's two accounts, so the filtered list has to skip an entry and still
    // keep the order.
    for (AccountModel *a : {&a1, &b1, &a2})
        ASSERT_TRUE(manager.addAccountInfo(a));

    struct Case
    {
        QString name;
        QStringList expected;
    };
    const Case cases[] = {
        {QString(), ids({a1, b1, a2})},
        {QStringLiteral("alice"), ids({a1, a2})},
        {QStringLiteral("bob"), ids({b1})},
        {QStringLiteral("Alice"), {}},
        {QStringLiteral("nobody"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(manager.getAccountInfoList(c.name)), c.expected) << c.name.toStdString();
}

// An id that is not in the list must give false and one log line, for the waiting calls and for
// the one that answers later.
TEST_F(TradeAccountInfoManagerTest, UnknownIdIsRefusedAndNoRowTouched)
{
    TradeAccountInfoManager manager;
    AccountModel stored = account(QStringLiteral("alice"), QStringLiteral("1"));
    ASSERT_TRUE(manager.addAccountInfo(&stored));

    AccountModel unknown = account(QStringLiteral("alice"), QStringLiteral("9"));
    // Far enough above the only stored id to belong to no row.
    unknown.id = stored.id + 100;
    struct Case
    {
        const char *name;
        // Wraps calls of different shapes as one that gives a bool, so the loop can treat them
        // alike.
        std::function<bool()> call;
        QString logText;
    };
    const Case cases[] = {
        {"update", [&] { return manager.updateAccountInfo(unknown); },
         QStringLiteral("未能找到id为%1的对应的账户数据，无法修改").arg(unknown.id)},
        {"a window's change of its own field",
         [&] {
             bool answered = false;
             // Starts as true so that the case passes only if the callback really reports a
             // failure.
             bool storedOk = true;
             manager.updateAccountInfo(unknown, TradeAccountInfoManager::Ratio, [&](bool ok, const QString &, qint64) {
                 answered = true;
                 storedOk = ok;
             });
             // The callback writes to locals of this lambda, so the answer has to be in before the
             // lambda returns.
             EXPECT_TRUE(waitFor([&] { return answered; }));
             return storedOk;
         },
         QStringLiteral("未能找到id为%1的对应的账户数据，无法修改").arg(unknown.id)},
        {"delete", [&] { return manager.deleteAccountInfo(unknown.id); },
         QStringLiteral("未能找到id为%1的对应的账户数据，无法删除").arg(unknown.id)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the messages apart; the comparison below allows the
        // one expected line and nothing else.
        LogCapture log;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(log.messages(), QStringList{c.logText});
    }
    // Loads the table afresh to show that none of the refused calls altered or removed the account
    // that does exist.
    TradeAccountInfoManager reloaded;
    settledRead(reloaded, &TradeAccountInfoManager::initAccountInfo);
    ASSERT_EQ(reloaded.accountList.size(), 1);
    expectSameStoredFields(reloaded.accountList[0], stored);
}

// The write comes before the change in memory: when the database refuses it, the list keeps the
// old account and the caller's new record gets no id.
TEST_F(TradeAccountInfoManagerTest, FailedDatabaseWriteLeavesTheListAndTheCallerUnchanged)
{
    TradeAccountInfoManager manager;
    AccountModel stored = account(QStringLiteral("alice"), QStringLiteral("1"));
    ASSERT_TRUE(manager.addAccountInfo(&stored));
    {
        SqliteFile file(databasePath());
        // Dropping the table makes the writes fail while the manager still holds the account, so
        // the id lookup succeeds and the failure comes from the database.
        ASSERT_EQ(file.exec(QStringLiteral("DROP TABLE CustomAccount")), QString());
    }
    AccountModel changed = stored;
    changed.ratio = 9.0;
    AccountModel fresh = account(QStringLiteral("bob"), QStringLiteral("2"));
    struct Case
    {
        const char *name;
        std::function<bool()> call;
        QString logText;
    };
    const Case cases[] = {
        {"add", [&] { return manager.addAccountInfo(&fresh); }, QStringLiteral("往数据库添加账号信息时发生了错误")},
        {"update", [&] { return manager.updateAccountInfo(changed); },
         QStringLiteral("往数据库保存账户信息时发生了错误")},
        {"delete", [&] { return manager.deleteAccountInfo(stored.id); },
         QStringLiteral("从数据库删除账户信息时发生了错误")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(log.count(c.logText), 1);
        // A failed write must not be reported as an unknown id; these are different messages for
        // different causes.
        EXPECT_EQ(log.count(QStringLiteral("未能找到id")), 0);
        ASSERT_EQ(manager.accountList.size(), 1);
        // Checked after each case, because a ratio of 9.0, a second entry or an empty list would
        // mean that memory had moved ahead of the database.
        expectSameStoredFields(manager.accountList[0], stored);
    }
    EXPECT_EQ(fresh.id, 0);
    // A null record is refused with false.
    EXPECT_FALSE(manager.addAccountInfo(nullptr));
}

// Ids are looked up from the front of the list, so when two entries share one, an update and a
// delete act on the first and leave the second.
TEST_F(TradeAccountInfoManagerTest, SharedIdActsOnTheFirstEntry)
{
    TradeAccountInfoManager manager;
    AccountModel stored = account(QStringLiteral("alice"), QStringLiteral("1"));
    ASSERT_TRUE(manager.addAccountInfo(&stored));
    // The other account name tells the two entries apart, as the id no longer can.
    AccountModel twin = stored;
    twin.accountName = QStringLiteral("twin");
    // Put straight into the public list, so the twin has no row of its own in the table.
    manager.accountList.append(twin);

    AccountModel changed = stored;
    changed.ratio = 4.0;
    ASSERT_TRUE(manager.updateAccountInfo(changed));
    EXPECT_DOUBLE_EQ(manager.accountList[0].ratio, 4.0);
    EXPECT_DOUBLE_EQ(manager.accountList[1].ratio, stored.ratio);

    ASSERT_TRUE(manager.deleteAccountInfo(stored.id));
    ASSERT_EQ(manager.accountList.size(), 1);
    EXPECT_EQ(manager.accountList[0].accountName, "twin");
}

// The account table held by another program at a start (past the busy
// wait), or not there: no account is listed, the trader is told, and the
// obvious next step, adding the account again, is refused with words, though
// the table takes writes again by then (the next try has not read it yet).
// Once the table reads the account is listed, and adding it again is refused
// as the account it is: the table holds one row of it.
TEST_F(TradeAccountInfoManagerTest, AnUnreadTableIsNoEmptyOneAndAnAccountIsStoredOnce)
{
    for (const UnreadableTable::How how : {UnreadableTable::LockedByAnotherConnection, UnreadableTable::Renamed}) {
        SCOPED_TRACE(UnreadableTable::nameOf(how));
        {
            // Both ways of making the table unreadable run on one database, so the accounts left
            // by the first round are removed before the second.
            SqliteFile file(databasePath());
            ASSERT_EQ(file.exec(QStringLiteral("DELETE FROM CustomAccount")), QString());
        }
        AccountModel stored = account(QStringLiteral("alice"), QStringLiteral("880001"));
        {
            // A separate manager stores the account, leaving the one under test with no knowledge
            // of it until it reads the table.
            TradeAccountInfoManager before;
            ASSERT_TRUE(before.addAccountInfo(&stored));
        }
        // No try of its own in the test: the table is read again below.
        TradeAccountInfoManager manager(nullptr, {3600000, 3600000});
        // Counts accountsRead from before the first try, so that a signal sent for the failed read
        // would be noticed too.
        QSignalSpy read(&manager, &TradeAccountInfoManager::accountsRead);
        // Holds the table unreadable for as long as the object lives; the reset further down ends
        // that at a chosen moment.
        auto unreadable = std::make_unique<UnreadableTable>(databasePath(), QStringLiteral("CustomAccount"), how);
        {
            LogCapture log;
            EXPECT_FALSE(settledRead(manager, &TradeAccountInfoManager::initAccountInfo));
            EXPECT_EQ(log.count(QStringLiteral("交易账户未能从本地数据库读出")), 1);
        }
        // isRead tells an unread table from one with no accounts; the empty list alone looks the
        // same in both cases.
        EXPECT_FALSE(manager.isRead());
        EXPECT_TRUE(manager.getAccountInfoList(QString()).isEmpty());
        EXPECT_EQ(manager.noticeFor(QStringLiteral("alice")),
                  "已保存的交易账户未能从本地数据库读出，暂未加载：读出后自动列出");
        unreadable.reset();

        // A second record of the stored account, without its id, as it would be if the trader
        // typed it in again.
        AccountModel again = account(QStringLiteral("alice"), QStringLiteral("880001"));
        AccountModel changed = stored;
        changed.ratio = 7.0;
        struct Case
        {
            const char *name;
            std::function<bool(QString *)> call;
            QString words;
        };
        // Each case gives the words for its own action, which go into the shared refusal sentence.
        // An add and an update name the account, while a delete has only the id to name.
        const Case cases[] = {
            {"add", [&](QString *why) { return manager.addAccountInfo(&again, why); }, "新增账户880001"},
            {"update", [&](QString *why) { return manager.updateAccountInfo(changed, why); }, "修改账户880001"},
            {"delete", [&](QString *why) { return manager.deleteAccountInfo(stored.id, why); },
             QStringLiteral("删除账户(编号%1)").arg(stored.id)},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            LogCapture log;
            QString why;
            EXPECT_FALSE(c.call(&why));
            const QString words = QStringLiteral("已保存的交易账户尚未从本地数据库读出，暂不能%1：读出后再试").arg(c.words);
            // The same sentence must reach both the log and the caller, so the window can show
            // what the log records.
            EXPECT_EQ(log.count(words), 1);
            EXPECT_EQ(why, words);
        }
        // A refused add leaves the record without an id, so it cannot be mistaken for a stored
        // account.
        EXPECT_EQ(again.id, 0);
        // Neither the failed read nor the three refused changes may announce that accounts were
        // read.
        EXPECT_EQ(read.count(), 0);

        // The next try.
        EXPECT_TRUE(settledRead(manager, &TradeAccountInfoManager::initAccountInfo));
        EXPECT_TRUE(waitFor([&] { return read.count() == 1; }));
        // The one id also shows that the refused add left no row behind while the table was
        // already writable.
        EXPECT_EQ(ids(manager.getAccountInfoList(QString())), QStringList{QString::number(stored.id)});
        expectSameStoredFields(manager.accountList[0], stored);
        EXPECT_TRUE(manager.noticeFor(QStringLiteral("alice")).isEmpty());

        QString why;
        // The table can be written now, so this refusal rests on the account itself: same user,
        // broker and account name as the stored one. The words name the id of the row it repeats.
        EXPECT_FALSE(manager.addAccountInfo(&again, &why));
        EXPECT_EQ(why, QStringLiteral("账户880001已保存（编号%1），不能重复添加").arg(stored.id));
        EXPECT_EQ(again.id, 0);
        {
            SqliteFile file(databasePath());
            EXPECT_EQ(file.rows(QStringLiteral("select account_name from CustomAccount")), QStringList{"880001"});
        }
        // Another user's, or another broker's, 880001 is another account.
        AccountModel otherUser = account(QStringLiteral("bob"), QStringLiteral("880001"));
        AccountModel otherBroker = account(QStringLiteral("alice"), QStringLiteral("880001"));
        // Differs from the stored account in the broker alone, which is enough to make it a
        // separate account.
        otherBroker.brokerId = 9002;
        EXPECT_TRUE(manager.addAccountInfo(&otherUser));
        EXPECT_TRUE(manager.addAccountInfo(&otherBroker));
        // Nor can a change make one account of two.
        AccountModel merged = otherBroker;
        // The copy keeps the id of the 9002 account but takes broker 9001, which would make it
        // equal to the stored one in user, broker and name.
        merged.brokerId = stored.brokerId;
        EXPECT_FALSE(manager.updateAccountInfo(merged, &why));
        EXPECT_EQ(why, QStringLiteral("账户880001已保存（编号%1），不能改为同一账户").arg(stored.id));
        // The refused update must leave the list entry with its own broker.
        EXPECT_EQ(manager.accountList.last().brokerId, 9002);
    }
}

// A database that already holds two rows of one account (an older client
// let the second in) lists it once, the first row, and says so for that
// user; the other row stays stored as it is.
TEST_F(TradeAccountInfoManagerTest, RowsOfOneAccountAreListedOnceAndTold)
{
    {
        SqliteFile file(databasePath());
        // User, broker and account name, inserted in this order, so the rows get ids 1 to 6. Rows
        // 3 and 6 repeat row 1; row 2 differs from it in name, row 4 in broker and row 5 in user.
        const char *const rows[][3] = {
            {"alice", "9001", "880001"}, {"alice", "9001", "880002"}, {"alice", "9001", "880001"},
            {"alice", "9002", "880001"}, {"bob", "9001", "880001"},   {"alice", "9001", "880001"},
        };
        for (const auto &row : rows) {
            ASSERT_EQ(file.exec(QStringLiteral("INSERT INTO CustomAccount (main_accname, broker_id, account_name) "
                                               "VALUES (?, ?, ?)"),
                                {QString(row[0]), QString(row[1]).toInt(), QString(row[2])}),
                      QString());
        }
    }
    TradeAccountInfoManager manager;
    LogCapture log;
    ASSERT_TRUE(settledRead(manager, &TradeAccountInfoManager::initAccountInfo));
    // The first row of each account is kept, in table order, so 3 and 6 drop out and the gap in
    // the ids stays visible.
    EXPECT_EQ(ids(manager.getAccountInfoList(QString())), (QStringList{"1", "2", "4", "5"}));
    // Only the unlisted row's id is left open, since both repeats point to row 1 as the one in
    // use.
    const QString words = QStringLiteral("账户880001在本地数据库中保存了不止一条（同一用户、同一服务器）：只列出并使用编号1的一条，"
                                         "编号%1的一条未列出，不会启动");
    // One line for each unlisted row, in id order, joined by a line break.
    EXPECT_EQ(manager.noticeFor(QStringLiteral("alice")), words.arg(3) + "\n" + words.arg(6));
    // An empty name stands for every user here as well, and only alice has repeats, so the text is
    // the same as hers.
    EXPECT_EQ(manager.noticeFor(QString()), words.arg(3) + "\n" + words.arg(6));
    EXPECT_TRUE(manager.noticeFor(QStringLiteral("bob")).isEmpty());
    EXPECT_EQ(log.count(words.arg(3)), 1);
    SqliteFile file(databasePath());
    // Leaving rows out of the list must not delete them: all six are still stored after the read.
    EXPECT_EQ(file.value(QStringLiteral("select count(*) from CustomAccount")).toInt(), 6);
}

} // namespace
