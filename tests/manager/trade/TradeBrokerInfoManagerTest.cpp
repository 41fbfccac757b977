/*
 * Checks how TradeBrokerInfoManager builds one list from the built-in brokers of an ini file and
 * the custom brokers of the local database, and how changes to custom brokers reach both that list
 * and the table. A typical test writes BrokerConfig.ini, seeds custom rows, runs the manager
 * through initBrokers() and then inspects brokerList, the lookups, the log and the tables. Custom
 * rows arrive from the store thread, so the store has to settle before the list is looked at. File
 * and database outlive a single manager within a test, so a second manager started on them shows
 * what was really persisted.
 */
#include "manager/trade/TradeBrokerInfoManager.h"

#include "db/LocalDbTest.h"
#include "db/SqliteFile.h"
#include "db/UnreadableTable.h"
#include "db/StoredListRead.h"
#include "support/LogCapture.h"
#include "support/StoreSettle.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The built-in brokers at once, the custom ones once the store thread read
// them; whether it read them.
bool initBrokers(TradeBrokerInfoManager &manager, const QString &file = QString())
{
    // Without a path the manager has to find its default file by itself; only the first test goes
    // this way, the others pass configPath().
    if (file.isEmpty())
        manager.initBrokerInfo();
    else
        manager.initBrokerInfo(file);
    // Without this wait customBrokersRead() and the list could be looked at while the custom rows
    // are still on their way.
    settleStore();
    return manager.customBrokersRead();
}

// Fixture that adds helpers for the two sources of brokers to the started database: the
// configuration file and rows of the custom broker table.
class TradeBrokerInfoManagerTest : public StartedDbTest
{
protected:
    QString configPath() const { return DataDirectory::filePath(QStringLiteral("BrokerConfig.ini")); }

    // The file as the configuration package ships it: the version on the
    // first line, then the quoted broker list.
    void writeConfig(const QString &brokerList)
    {
        // The quotes keep the list in one value: its fields are separated by semicolons, and an
        // unquoted semicolon can start a comment in an ini file. The list goes in unescaped, so it
        // must not contain a double quote itself.
        writeFile(QStringLiteral("12\n[Broker]\nBrokerListStr=\"") + brokerList + QStringLiteral("\"\n"));
    }

    void writeFile(const QString &text)
    {
        // Truncating lets a test rewrite the file for each of its cases. The QFile destructor
        // closes and flushes the file on return, before a manager reads it. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    // Inserts a row straight into the table, past the manager, as if stored by an earlier run.
    // Addresses are one string joined with semicolons here, while BrokerModel holds a list. The
    // insert gets a pointer so that the returned row carries its database id, which tests turn
    // into a list id with customBrokerId().
    CustomBroker seedCustom(const QString &code, const QString &addresses)
    {
        CustomBroker row;
        row.broker_cd = code;
        row.broker_name = QStringLiteral("自定义") + code;
        row.server_type = QStringLiteral("QS");
        row.trade_address = addresses;
        row.custom_flag = 1;
        row.broker_tab = QStringLiteral("custom");
        EXPECT_TRUE(db()->insertCustomBroker(&row));
        return row;
    }

    // A custom broker as a caller would hand it to addCustomBrokerInfo(): the id is left at its
    // default, because the manager assigns it.
    static BrokerModel customModel(const QString &code)
    {
        BrokerModel broker;
        broker.brokerCode = code;
        broker.brokerName = QStringLiteral("我的服务器") + code;
        broker.customFlag = 1;
        broker.serverType = QStringLiteral("WH");
        broker.brokerTab = QStringLiteral("custom");
        broker.tradeAddresses = QStringList{QStringLiteral("tcp://10.0.0.1:41205"), QStringLiteral("tcp://10.0.0.2:41205")};
        return broker;
    }

    // Reduces brokers to their ids in list order, so one comparison covers membership, order and
    // duplicates.
    static QList<qint64> ids(const QList<BrokerModel> &brokers)
    {
        QList<qint64> result;
        for (const BrokerModel &b : brokers)
            result << b.id;
        return result;
    }
};

// Compares field by field with EXPECT, so one run reports each differing field. appId and
// productInfo are not compared.
void expectSameBroker(const BrokerModel &actual, const BrokerModel &expected)
{
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.brokerCode, expected.brokerCode);
    EXPECT_EQ(actual.brokerName, expected.brokerName);
    EXPECT_EQ(actual.customFlag, expected.customFlag);
    EXPECT_EQ(actual.serverType, expected.serverType);
    EXPECT_EQ(actual.brokerTab, expected.brokerTab);
    EXPECT_EQ(actual.tradeAddresses, expected.tradeAddresses);
}

TEST_F(TradeBrokerInfoManagerTest, BuiltInBrokersComeFirstInFileOrderThenCustomOnes)
{
    // Entries are separated by |, the nine fields of an entry by semicolons and its addresses by
    // commas. The fields run id, code, name, server type, tab, addresses, app id, the value looked
    // for in the log below, product info. 9002 stands before 9001 so that a list sorted by id
    // would fail.
    writeConfig(QStringLiteral("9002;8888;模拟期货二;VKTSIM;mn;127.0.0.1:41205,127.0.0.1:41206;simulator_app;"
                               "0000000000000000;simulator|"
                               "9001;9999;模拟期货一;VKTOUT;outersim;127.0.0.1:41205;app;code;info"));
    // The second row has no address at all. Splitting an empty string in Qt gives one empty part
    // unless empty parts are skipped, and that part must not end up in the list.
    const CustomBroker custom1 = seedCustom(QStringLiteral("1111"), QStringLiteral("tcp://a:1;tcp://b:2"));
    const CustomBroker custom2 = seedCustom(QStringLiteral("2222"), QString());

    TradeBrokerInfoManager manager;
    LogCapture log;
    // The default file: the data directory's, not the working directory's.
    ASSERT_TRUE(initBrokers(manager));
    EXPECT_EQ(ids(manager.brokerList), (QList<qint64>{9002, 9001, TradeBrokerInfoManager::customBrokerId(custom1.id),
                                                   TradeBrokerInfoManager::customBrokerId(custom2.id)}));
    // The total covers both kinds despite the wording of the message: two built-in plus two custom
    // brokers give 4.
    EXPECT_EQ(log.count(QStringLiteral("共初始化了4条custom broker类型数据")), 1);

    const BrokerModel &builtIn = manager.brokerList[0];
    EXPECT_EQ(builtIn.brokerCode, "8888");
    EXPECT_EQ(builtIn.brokerName, "模拟期货二");
    EXPECT_EQ(builtIn.serverType, "VKTSIM");
    EXPECT_EQ(builtIn.brokerTab, "mn");
    EXPECT_EQ(builtIn.customFlag, 0);
    EXPECT_EQ(builtIn.tradeAddresses, (QStringList{"127.0.0.1:41205", "127.0.0.1:41206"}));
    EXPECT_EQ(builtIn.appId, "simulator_app");
    EXPECT_EQ(builtIn.productInfo, "simulator");

    const BrokerModel &custom = manager.brokerList[2];
    EXPECT_EQ(custom.brokerCode, "1111");
    EXPECT_EQ(custom.brokerName, "自定义1111");
    EXPECT_EQ(custom.serverType, "QS");
    EXPECT_EQ(custom.brokerTab, "custom");
    EXPECT_EQ(custom.customFlag, 1);
    EXPECT_EQ(custom.tradeAddresses, (QStringList{"tcp://a:1", "tcp://b:2"}));
    // No empty address that the adapter would try to connect to.
    EXPECT_TRUE(manager.brokerList[3].tradeAddresses.isEmpty());

    // The secrets of the configured entries never reach the log.
    for (const QString &line : log.messages())
        EXPECT_FALSE(line.contains(QStringLiteral("0000000000000000"))) << line.toStdString();
}

// No custom row is seeded here, so the list holds nothing but what was parsed from the file.
TEST_F(TradeBrokerInfoManagerTest, EntriesOfTheConfigurationFile)
{
    struct Case
    {
        const char *name;
        QString list;
        QList<qint64> expectedIds;
        int errorLines; // broken entries are logged, not fatal
    };
    // Empty parts between separators are dropped silently: the list with the trailing and doubled
    // | splits into four parts, two of them empty, and gives ids 4 and 5 with no error line. A
    // repeated id is logged once, yet both entries stay. An empty list counts as an error too.
    const Case cases[] = {
        {"nine fields", "1;c;n;VKT;sp;a;x;y;z", {1}, 0},
        {"eight fields skipped", "1;c;n;VKT;sp;a;x;y|2;c;n;VKT;sp;a;x;y;z", {2}, 1},
        {"tenth field ignored", "3;c;n;VKT;sp;a;x;y;z;extra", {3}, 0},
        {"trailing and doubled separators", "4;c;n;VKT;sp;a;x;y;z||5;c;n;VKT;sp;a;x;y;z|", {4, 5}, 0},
        {"id that is no number skipped", "x;c;n;VKT;sp;a;x;y;z|6;c;n;VKT;sp;a;x;y;z", {6}, 1},
        {"id 0 skipped", "0;c;n;VKT;sp;a;x;y;z", {}, 1},
        {"garbage entry skipped", "garbage|7;c;n;VKT;sp;a;x;y;z", {7}, 1},
        {"duplicate ids kept in order", "8;c;first;VKT;sp;a;x;y;z|8;c;second;VKT;sp;a;x;y;z", {8, 8}, 1},
        {"empty list", "", {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(c.list);
        TradeBrokerInfoManager manager;
        LogCapture log;
        ASSERT_TRUE(initBrokers(manager, configPath()));
        EXPECT_EQ(ids(manager.brokerList), c.expectedIds);
        // The summary line appears on success as well, so it is left out; any other message counts
        // as an error line.
        int errors = 0;
        for (const QString &line : log.messages())
            errors += line.startsWith(QStringLiteral("共初始化了")) ? 0 : 1;
        EXPECT_EQ(errors, c.errorLines) << log.messages().join('\n').toStdString();
    }

    // With a repeated id the lookup returns the first entry, while the second stays reachable by
    // index. Its addresses "a,,b" become a and b, without an empty one between them.
    writeConfig(QStringLiteral("8;c;first;VKT;sp;a;x;y;z|8;c;second;VKT;sp;a,,b;x;y;z"));
    TradeBrokerInfoManager manager;
    initBrokers(manager, configPath());
    EXPECT_EQ(manager.getBrokerInfo(8).brokerName, "first");
    EXPECT_EQ(manager.brokerList[1].tradeAddresses, (QStringList{"a", "b"}));
}

// A missing or unusable configuration must not cost the user the custom brokers: they are listed
// and the read still counts as done.
TEST_F(TradeBrokerInfoManagerTest, MissingFileOrKeyLeavesOnlyTheCustomBrokers)
{
    seedCustom(QStringLiteral("1111"), QStringLiteral("tcp://a:1"));
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"no file", [] {}},
        {"no key", [this] { writeFile(QStringLiteral("12\n[Other]\nKey=1\n")); }},
        {"not an ini file", [this] { writeFile(QStringLiteral("\x01\x02[[[=\n\"")); }},
        {"a directory", [this] { QDir(DataDirectory::path()).mkdir(QStringLiteral("BrokerConfig.ini")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both calls are needed to clear the path, since remove() does not delete a directory and
        // rmdir() does not delete a file. The one that does not apply just fails, which keeps the
        // cases independent of their order.
        QFile::remove(configPath());
        QDir(DataDirectory::path()).rmdir(QStringLiteral("BrokerConfig.ini"));
        c.prepare();
        TradeBrokerInfoManager manager;
        LogCapture log;
        ASSERT_TRUE(initBrokers(manager, configPath()));
        ASSERT_EQ(manager.brokerList.size(), 1);
        EXPECT_EQ(manager.brokerList[0].brokerCode, "1111");
        EXPECT_EQ(log.count(QStringLiteral("共初始化了1条custom broker类型数据")), 1);
        // The server types do not depend on the file, so they are complete even without it.
        EXPECT_EQ(manager.serverTypeList.size(), 8);
    }
}

TEST_F(TradeBrokerInfoManagerTest, LookupsByIdAndTab)
{
    writeConfig(QStringLiteral("9001;9999;n1;VKT;mn;a;x;y;z|9002;8888;n2;VKT;sp;a;x;y;z|9003;7777;n3;VKT;mn;a;x;y;z"));
    seedCustom(QStringLiteral("1111"), QStringLiteral("tcp://a:1"));
    TradeBrokerInfoManager manager;
    initBrokers(manager, configPath());

    struct TabCase
    {
        QString tab;
        QList<qint64> expected;
    };
    // The tab has to match exactly, including case. An empty tab finds nothing rather than
    // everything. customBrokerId(1) stands for the seeded row, the first in its table.
    const TabCase tabs[] = {
        {QStringLiteral("mn"), {9001, 9003}},
        {QStringLiteral("sp"), {9002}},
        {QStringLiteral("custom"), {TradeBrokerInfoManager::customBrokerId(1)}},
        {QStringLiteral("Custom"), {}},
        {QStringLiteral("future"), {}},
        {QString(), {}},
    };
    for (const TabCase &c : tabs)
        EXPECT_EQ(ids(manager.getBrokerInfoList(c.tab)), c.expected) << c.tab.toStdString();

    EXPECT_EQ(manager.getBrokerInfo(9002).brokerCode, "8888");
    EXPECT_EQ(manager.getBrokerInfo(TradeBrokerInfoManager::customBrokerId(1)).brokerCode, "1111");
    // An unknown id gives a default-constructed broker, so callers have to check what they got. 1
    // belongs to the unknown ones although it is the row id of the seeded broker: custom brokers
    // are found by customBrokerId() only.
    for (qint64 unknown : {qint64(0), qint64(-1), qint64(42), qint64(1)}) {
        const BrokerModel empty = manager.getBrokerInfo(unknown);
        expectSameBroker(empty, BrokerModel());
    }
}

TEST_F(TradeBrokerInfoManagerTest, ServerTypesAreTheEightPairsOnceEvenAfterAReload)
{
    TradeBrokerInfoManager manager;
    initBrokers(manager, configPath());
    // The second run on the same manager must replace the pairs; appending would give 16. The
    // comparison below also fixes their order.
    initBrokers(manager, configPath());
    const QList<QPair<QString, QString>> expected = {
        {"VKT", "Velkranto"}, {"VKTSIM", "Velkranto模拟"}, {"RH", "融航"},   {"JYS", "杰宜斯"},
        {"QS", "期货公司"},   {"CYD", "创易达"},           {"WH", "文华"}, {"VKTOUT", "Velkranto外盘模拟"},
    };
    EXPECT_EQ(manager.serverTypeList, expected);
}

// Follows custom brokers through add, update and delete, each time checking the manager's own list
// and then what a freshly started manager reads from the database.
TEST_F(TradeBrokerInfoManagerTest, CustomBrokersAreAddedUpdatedAndDeletedInListAndDatabase)
{
    writeConfig(QStringLiteral("9001;9999;n1;VKT;mn;a;x;y;z"));
    TradeBrokerInfoManager manager;
    initBrokers(manager, configPath());

    const BrokerModel first = customModel(QStringLiteral("1111"));
    const BrokerModel second = customModel(QStringLiteral("2222"));
    ASSERT_TRUE(manager.addCustomBrokerInfo(first));
    ASSERT_TRUE(manager.addCustomBrokerInfo(second));
    const QList<BrokerModel> customs = manager.getBrokerInfoList(QStringLiteral("custom"));
    ASSERT_EQ(customs.size(), 2);
    EXPECT_GT(customs[0].id, 0);
    // The manager got a const model, so the id it assigned has to be copied from the list before
    // the rest can be compared.
    BrokerModel expected = first;
    expected.id = customs[0].id;
    expectSameBroker(customs[0], expected);

    BrokerModel changed = customs[1];
    changed.brokerName = QStringLiteral("改名");
    changed.tradeAddresses = QStringList{QStringLiteral("tcp://10.9.9.9:1")};
    ASSERT_TRUE(manager.updateCustomBrokerInfo(changed));
    expectSameBroker(manager.getBrokerInfo(changed.id), changed);

    // Reads everything anew, which shows that the update and both inserts reached the table, with
    // ids and order unchanged.
    TradeBrokerInfoManager reloaded;
    initBrokers(reloaded, configPath());
    ASSERT_EQ(reloaded.brokerList.size(), 3);
    expectSameBroker(reloaded.brokerList[1], expected);
    expectSameBroker(reloaded.brokerList[2], changed);

    ASSERT_TRUE(reloaded.deleteCustomBrokerInfo(expected.id));
    EXPECT_EQ(ids(reloaded.brokerList), (QList<qint64>{9001, changed.id}));
    // Starts from the table once more: the delete must have removed the row and not just the entry
    // in the list of the manager that did it.
    TradeBrokerInfoManager third;
    initBrokers(third, configPath());
    EXPECT_EQ(ids(third.brokerList), (QList<qint64>{9001, changed.id}));
}

// Built-in ids and row ids can be the same number, so customBrokerId() moves row ids into a range
// of their own. Built-in ids that reach into this range are refused, as 1000000005 is here.
TEST_F(TradeBrokerInfoManagerTest, BuiltInAndCustomBrokersNeverShareAnId)
{
    // The first custom row gets id 1, the same number as a built-in broker.
    writeConfig(QStringLiteral("1;9999;builtin;VKT;sp;a;x;y;z|9001;9999;n1;VKT;mn;a;x;y;z|"
                               "1000000005;9999;toobig;VKT;mn;a;x;y;z"));
    const CustomBroker row = seedCustom(QStringLiteral("1111"), QStringLiteral("tcp://a:1"));
    ASSERT_EQ(row.id, 1);
    const qint64 customId = TradeBrokerInfoManager::customBrokerId(1);
    TradeBrokerInfoManager manager;
    {
        LogCapture log;
        initBrokers(manager, configPath());
        // Built-in broker 1 and custom row 1 are no duplicates, because the row is listed under
        // customBrokerId(1).
        EXPECT_EQ(log.count(QStringLiteral("重复")), 0);
        EXPECT_EQ(log.count(QStringLiteral("内置服务器id1000000005超出范围")), 1);
    }
    EXPECT_EQ(ids(manager.brokerList), (QList<qint64>{1, 9001, customId}));
    EXPECT_EQ(manager.getBrokerInfo(1).brokerName, "builtin");
    EXPECT_EQ(manager.getBrokerInfo(customId).brokerName, "自定义1111");

    // The model carries the list id, which the manager has to turn back into row id 1 for the
    // database. Built-in broker 1 must keep its name meanwhile.
    BrokerModel changed = manager.brokerList[2];
    changed.brokerName = QStringLiteral("改名");
    ASSERT_TRUE(manager.updateCustomBrokerInfo(changed));
    EXPECT_EQ(manager.brokerList[0].brokerName, "builtin");
    EXPECT_EQ(db()->getCustomBroker().value(0).broker_name, QStringLiteral("改名"));

    struct Case
    {
        const char *name;
        std::function<bool()> call;
        QString logText;
    };
    BrokerModel builtIn = manager.brokerList[1];
    // Built-in brokers can be neither changed nor deleted. The bare id 1 is refused too: in the
    // list it means the built-in broker, although a custom row with that number exists.
    const Case cases[] = {
        {"update", [&] { return manager.updateCustomBrokerInfo(builtIn); },
         QStringLiteral("未能找到id为9001的对应的服务器数据，无法修改")},
        {"delete", [&] { return manager.deleteCustomBrokerInfo(9001); },
         QStringLiteral("未能找到id为9001的对应的服务器数据，无法删除")},
        {"delete by bare row id", [&] { return manager.deleteCustomBrokerInfo(1); },
         QStringLiteral("未能找到id为1的对应的服务器数据，无法删除")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        // Comparing the whole message list means the refusal is logged exactly once and nothing
        // else is.
        EXPECT_EQ(log.messages(), QStringList{c.logText});
        EXPECT_EQ(manager.brokerList.size(), 3);
    }

    ASSERT_TRUE(manager.deleteCustomBrokerInfo(customId));
    EXPECT_EQ(ids(manager.brokerList), (QList<qint64>{1, 9001}));
    EXPECT_EQ(manager.getBrokerInfo(1).brokerName, "builtin");
    EXPECT_TRUE(db()->getCustomBroker().isEmpty());
}

// Accounts stored with a bare row id are moved to the matching customBrokerId(), but only where
// the id is unambiguous.
TEST_F(TradeBrokerInfoManagerTest, StoredAccountsMoveToTheCustomBrokerIds)
{
    seedCustom(QStringLiteral("1111"), QStringLiteral("tcp://a:1"));
    seedCustom(QStringLiteral("2222"), QStringLiteral("tcp://b:1"));
    seedCustom(QStringLiteral("3333"), QStringLiteral("tcp://c:1"));
    // The order matters: accounts are inserted in it and later compared by index. Ids 2 and 3
    // match a custom row and no built-in broker, so they move. 1 matches both and stays, 9001 is
    // built-in only, and the last one is already converted and must not be shifted again.
    const struct {
        int storedBrokerId;
        qint64 brokerIdAfter;
    } cases[] = {
        {2, TradeBrokerInfoManager::customBrokerId(2)},
        {3, TradeBrokerInfoManager::customBrokerId(3)},
        // Also a built-in id: such an account has always logged in there.
        {1, 1},
        {9001, 9001},
        {static_cast<int>(TradeBrokerInfoManager::customBrokerId(2)), TradeBrokerInfoManager::customBrokerId(2)},
    };
    for (const auto &c : cases) {
        CustomAccount account;
        account.account_name = QStringLiteral("acc%1").arg(c.storedBrokerId);
        account.account_password = QStringLiteral("pw");
        account.broker_id = c.storedBrokerId;
        ASSERT_TRUE(db()->insertCustomAccount(&account));
    }
    // Without the built-in list nothing moves: a bare id might be a built-in one.
    writeFile(QStringLiteral("12\n"));
    {
        TradeBrokerInfoManager withoutBuiltIns;
        initBrokers(withoutBuiltIns, configPath());
    }
    // The first account still has its bare id 2, although custom row 2 exists.
    EXPECT_EQ(db()->getCustomAccount().value(0).broker_id, 2);

    writeConfig(QStringLiteral("1;9999;builtin;VKT;sp;a;x;y;z|9001;9999;n1;VKT;mn;a;x;y;z"));
    // The second run meets accounts that were already moved and must leave them as they are.
    for (int run = 0; run < 2; ++run) {
        TradeBrokerInfoManager manager;
        initBrokers(manager, configPath());
        const QList<CustomAccount> accounts = db()->getCustomAccount();
        ASSERT_EQ(accounts.size(), 5);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(accounts[i].broker_id, cases[i].brokerIdAfter);
            EXPECT_EQ(accounts[i].account_password, QStringLiteral("pw"));
            // The id has to lead to a listed broker as well; an unknown one would give the default
            // broker with another id.
            EXPECT_EQ(manager.getBrokerInfo(accounts[i].broker_id).id, cases[i].brokerIdAfter);
        }
    }
}

// The custom brokers held by another program at a start: the built-in ones
// are listed, no custom broker is added, changed or deleted before they read
// (though the table takes writes again by then), and the stored ones follow
// once they read.
TEST_F(TradeBrokerInfoManagerTest, CustomBrokersTheDatabaseRefusedFollowOnceTheyRead)
{
    writeConfig(QStringLiteral("9001;9999;模拟期货一;VKT;mn;127.0.0.1:41205;app;code;info"));
    const CustomBroker custom = seedCustom(QStringLiteral("1111"), QStringLiteral("tcp://a:1"));
    // No try of its own in the test: the table is read again below.
    TradeBrokerInfoManager manager(nullptr, {3600000, 3600000});
    // Held by pointer so that the lock can be released in the middle of the test with reset().
    auto locked = std::make_unique<UnreadableTable>(databasePath(), QStringLiteral("CustomBroker"),
                                                    UnreadableTable::LockedByAnotherConnection);
    EXPECT_FALSE(initBrokers(manager, configPath()));
    EXPECT_EQ(ids(manager.brokerList), QList<qint64>{9001});
    EXPECT_EQ(manager.serverTypeList.size(), 8);
    locked.reset();

    BrokerModel stored = customModel(QStringLiteral("1111"));
    // The id the stored row will get once it is read; until then the manager does not list it.
    stored.id = TradeBrokerInfoManager::customBrokerId(custom.id);
    const QString refused = QStringLiteral("已保存的自定义服务器尚未从本地数据库读出，暂不能%1：读出后再试");
    QString why;
    // The lock is gone by now, so these refusals come from the manager's own state: the custom
    // brokers have not been read yet. Each one names the refused action and its broker in the text
    // handed back.
    EXPECT_FALSE(manager.addCustomBrokerInfo(customModel(QStringLiteral("2222")), &why));
    EXPECT_EQ(why, refused.arg("新增自定义服务器我的服务器2222"));
    EXPECT_FALSE(manager.updateCustomBrokerInfo(stored, &why));
    EXPECT_EQ(why, refused.arg("修改自定义服务器我的服务器1111"));
    EXPECT_FALSE(manager.deleteCustomBrokerInfo(stored.id, &why));
    // The inner arg() fills in the id first, then the finished text replaces the %1 of the outer
    // message.
    EXPECT_EQ(why, refused.arg(QStringLiteral("删除自定义服务器(编号%1)").arg(stored.id)));

    // The next try.
    ASSERT_TRUE(initBrokers(manager, configPath()));
    // The repeated start on the same manager lists 9001 once, not twice, and adds the stored
    // broker. The single row checked next shows that the refused add left nothing behind.
    EXPECT_EQ(ids(manager.brokerList), (QList<qint64>{9001, stored.id}));
    EXPECT_EQ(db()->getCustomBroker().size(), 1);
    EXPECT_TRUE(manager.addCustomBrokerInfo(customModel(QStringLiteral("2222"))));
}

// The list must not run ahead of the database: when a write fails, the entry stays as it was, and
// the call returns false and logs the error once.
TEST_F(TradeBrokerInfoManagerTest, FailedDatabaseWriteLeavesTheListUnchanged)
{
    seedCustom(QStringLiteral("1111"), QStringLiteral("tcp://a:1"));
    TradeBrokerInfoManager manager;
    initBrokers(manager, configPath());
    const BrokerModel stored = manager.brokerList[0];
    {
        // Drops the table through a connection of its own after the manager has read it, so the
        // later writes fail while the list is already filled. The block ends that connection
        // before the manager writes.
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec(QStringLiteral("DROP TABLE CustomBroker")), QString());
    }
    BrokerModel changed = stored;
    changed.brokerName = QStringLiteral("改名");
    struct Case
    {
        const char *name;
        std::function<bool()> call;
        QString logText;
    };
    const Case cases[] = {
        {"add", [&] { return manager.addCustomBrokerInfo(customModel(QStringLiteral("2222"))); },
         QStringLiteral("往数据库添加broker信息时发生了错误")},
        {"update", [&] { return manager.updateCustomBrokerInfo(changed); },
         QStringLiteral("往数据库保存broker信息时发生了错误")},
        {"delete", [&] { return manager.deleteCustomBrokerInfo(stored.id); },
         QStringLiteral("从数据库删除broker信息时发生了错误")},
    };
    // The cases share one manager, which works because a failed call leaves its list unchanged for
    // the next one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(log.count(c.logText), 1);
        ASSERT_EQ(manager.brokerList.size(), 1);
        expectSameBroker(manager.brokerList[0], stored);
    }
}

} // namespace
