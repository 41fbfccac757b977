#include "manager/trade/TradeAccountInfoManager.h"

#include "db/LocalDbTest.h"
#include "db/SqliteFile.h"
#include "support/LogCapture.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace {

AccountModel account(const QString &mainName, const QString &name)
{
    AccountModel model;
    model.mainAccountName = mainName;
    model.brokerId = 9001;
    model.accountName = name;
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
    LogCapture log;
    TradeAccountInfoManager manager;
    ASSERT_TRUE(manager.initAccountInfo());
    EXPECT_TRUE(manager.accountList.isEmpty());

    AccountModel first = account(QStringLiteral("alice"), QStringLiteral("1001"));
    AccountModel second = account(QStringLiteral("bob"), QStringLiteral("2002"));
    second.ratio = 0.5;
    second.selected = false;
    ASSERT_TRUE(manager.addAccountInfo(&first));
    ASSERT_TRUE(manager.addAccountInfo(&second));
    EXPECT_GT(first.id, 0);
    EXPECT_GT(second.id, first.id);
    ASSERT_EQ(manager.accountList.size(), 2);
    expectSameStoredFields(manager.accountList.last(), second);

    // The table holds the password enciphered, never in clear.
    {
        SqliteFile file(databasePath());
        const QStringList stored = file.rows(QStringLiteral("select account_password from CustomAccount"));
        ASSERT_EQ(stored.size(), 2);
        EXPECT_NE(stored[0], first.password);
        EXPECT_FALSE(stored[0].isEmpty());
    }

    TradeAccountInfoManager reloaded;
    ASSERT_TRUE(reloaded.initAccountInfo());
    ASSERT_EQ(reloaded.accountList.size(), 2);
    expectSameStoredFields(reloaded.accountList[0], first);
    expectSameStoredFields(reloaded.accountList[1], second);

    AccountModel changed = second;
    changed.ratio = 3.0;
    changed.selected = true;
    changed.memo = QStringLiteral("202701");
    changed.password = QStringLiteral("new-secret");
    ASSERT_TRUE(reloaded.updateAccountInfo(changed));
    expectSameStoredFields(reloaded.accountList[1], changed);

    ASSERT_TRUE(reloaded.deleteAccountInfo(first.id));
    EXPECT_EQ(ids(reloaded.accountList), QStringList{QString::number(second.id)});

    TradeAccountInfoManager third;
    third.initAccountInfo();
    ASSERT_EQ(third.accountList.size(), 1);
    expectSameStoredFields(third.accountList[0], changed);

    for (const QString &line : log.messages()) {
        for (const QString &secret : {first.password, second.password, changed.password, first.authCode})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
}

TEST_F(TradeAccountInfoManagerTest, UnreadablePasswordIsAskedForAgain)
{
    {
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec("INSERT INTO CustomAccount (account_name, account_password) VALUES ('old', ?)",
                            {QStringLiteral("plain-old-password")}),
                  QString());
    }
    TradeAccountInfoManager manager;
    ASSERT_TRUE(manager.initAccountInfo());
    AccountModel stored = manager.getAccountInfoList(QString()).value(0);
    EXPECT_TRUE(stored.passwordNeeded);
    EXPECT_EQ(stored.password, QString());

    stored.password = QStringLiteral("entered-again");
    ASSERT_TRUE(manager.updateAccountInfo(stored));
    EXPECT_FALSE(manager.getAccountInfoList(QString()).value(0).passwordNeeded);

    TradeAccountInfoManager reloaded;
    ASSERT_TRUE(reloaded.initAccountInfo());
    EXPECT_FALSE(reloaded.getAccountInfoList(QString()).value(0).passwordNeeded);
    EXPECT_EQ(reloaded.getAccountInfoList(QString()).value(0).password, QStringLiteral("entered-again"));
}

TEST_F(TradeAccountInfoManagerTest, AccountListIsFilteredByMainAccountName)
{
    TradeAccountInfoManager manager;
    AccountModel a1 = account(QStringLiteral("alice"), QStringLiteral("1"));
    AccountModel b1 = account(QStringLiteral("bob"), QStringLiteral("2"));
    AccountModel a2 = account(QStringLiteral("alice"), QStringLiteral("3"));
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

TEST_F(TradeAccountInfoManagerTest, UnknownIdIsRefusedAndNoRowTouched)
{
    TradeAccountInfoManager manager;
    AccountModel stored = account(QStringLiteral("alice"), QStringLiteral("1"));
    ASSERT_TRUE(manager.addAccountInfo(&stored));

    AccountModel unknown = account(QStringLiteral("alice"), QStringLiteral("9"));
    unknown.id = stored.id + 100;
    struct Case
    {
        const char *name;
        std::function<bool()> call;
        QString logText;
    };
    const Case cases[] = {
        {"update", [&] { return manager.updateAccountInfo(unknown); },
         QStringLiteral("未能找到id为%1的对应的账户数据，无法修改").arg(unknown.id)},
        {"delete", [&] { return manager.deleteAccountInfo(unknown.id); },
         QStringLiteral("未能找到id为%1的对应的账户数据，无法删除").arg(unknown.id)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(log.messages(), QStringList{c.logText});
    }
    TradeAccountInfoManager reloaded;
    reloaded.initAccountInfo();
    ASSERT_EQ(reloaded.accountList.size(), 1);
    expectSameStoredFields(reloaded.accountList[0], stored);
}

TEST_F(TradeAccountInfoManagerTest, FailedDatabaseWriteLeavesTheListAndTheCallerUnchanged)
{
    TradeAccountInfoManager manager;
    AccountModel stored = account(QStringLiteral("alice"), QStringLiteral("1"));
    ASSERT_TRUE(manager.addAccountInfo(&stored));
    {
        SqliteFile file(databasePath());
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
        EXPECT_EQ(log.count(QStringLiteral("未能找到id")), 0);
        ASSERT_EQ(manager.accountList.size(), 1);
        expectSameStoredFields(manager.accountList[0], stored);
    }
    EXPECT_EQ(fresh.id, 0);
    EXPECT_FALSE(manager.addAccountInfo(nullptr));
}

TEST_F(TradeAccountInfoManagerTest, SharedIdActsOnTheFirstEntry)
{
    TradeAccountInfoManager manager;
    AccountModel stored = account(QStringLiteral("alice"), QStringLiteral("1"));
    ASSERT_TRUE(manager.addAccountInfo(&stored));
    AccountModel twin = stored;
    twin.accountName = QStringLiteral("twin");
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

} // namespace
