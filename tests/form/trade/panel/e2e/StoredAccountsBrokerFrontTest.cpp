#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/AccountPanelActions.h"
#include "form/trade/panel/TradingWindowLogins.h"

#include "db/SqliteFile.h"
#include "db/StartedDataDirectory.h"
#include "db/UnreadableTable.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/StoreSettle.h"
#include "support/WaitFor.h"

#include <QTableWidget>

namespace {

// A multi-account login lists the user's stored accounts as the database
// holds them, and "启动所有账户" logs in what is listed, at the simulated
// front: an account stored twice logs in once, and accounts the database
// refused at the start are listed (and so started) once they read.
class StoredAccountsBrokerFrontTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dataDir = std::make_unique<StartedDataDirectory>();

        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        services.panels.traderData = traderData.get();
        services.panels.engine = manager.get();
        services.panels.message = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            messages.append(title + "|" + text);
        };
        services.panels.broker = [](qint64 id) {
            BrokerModel broker;
            broker.id = id;
            return broker;
        };
        services.accountStore = &accounts;
        services.storedAccounts = [this](const QString &user) { return accounts.getAccountInfoList(user); };
        panel = std::make_unique<AccountDetailPanelWidget>(nullptr, services.panels);
        panel->resize(900, 300);
        panel->show();
        logins = std::make_unique<TradingWindowLogins>(panel.get(), services, nullptr,
                                                       TradingWindowLogins::Hooks{[](TraderData *) {}, [] {}});
    }

    void TearDown() override
    {
        if (traderData) {
            QList<AccountModel> listed;
            for (TraderData *account : panel->accounts())
                listed.append(account->account);
            manager->stopTrading(listed, {});
        }
        logins.reset();
        panel.reset();
        traderData.reset();
        dataDir.reset();
        TradeEngineFixture::TearDown();
    }

    QString databasePath() const { return dataDir->databasePath(); }

    // 880001 of the front's broker 9999, stored under trader1.
    AccountModel storedAccount()
    {
        AccountModel model = account(0, 1);
        model.mainAccountName = "trader1";
        model.selected = true;
        TradeAccountInfoManager store;
        EXPECT_TRUE(store.addAccountInfo(&model));
        return model;
    }

    // Starts every listed account and waits for their logins.
    void startAll()
    {
        panel->actions()->startAllAccounts();
        for (TraderData *account : panel->accounts())
            EXPECT_TRUE(waitFor([&] { return account->status == TraderStatus_Normal; }, 15000));
    }

    using TraderData = TraderDataManagerTypes::TraderData;

    std::unique_ptr<StartedDataDirectory> dataDir;
    RiskSettingManager risk;
    // A refused read is tried again soon.
    TradeAccountInfoManager accounts{nullptr, {10, 50}};
    std::unique_ptr<TraderDataManager> traderData;
    InputOrderFormServices services;
    std::unique_ptr<AccountDetailPanelWidget> panel;
    std::unique_ptr<TradingWindowLogins> logins;
    QStringList messages;
};

// Two rows of 880001 (an older client let the second in): the login lists
// it once and says so, and it logs in once, not as two units.
TEST_F(StoredAccountsBrokerFrontTest, AnAccountStoredTwiceLogsInOnce)
{
    const AccountModel stored = storedAccount();
    {
        SqliteFile file(databasePath());
        ASSERT_EQ(file.exec("insert into CustomAccount (main_accname, broker_id, account_name, account_password, appid, "
                            "auth_code, product_info, memo, ratio, selected) select main_accname, broker_id, "
                            "account_name, account_password, appid, auth_code, product_info, memo, ratio, selected "
                            "from CustomAccount where id = 1"),
                  QString());
    }
    ASSERT_TRUE(settledRead(accounts, &TradeAccountInfoManager::initAccountInfo));
    logins->loadUserAccounts("trader1");
    EXPECT_EQ(panel->accounts().size(), 1);
    EXPECT_EQ(panel->accounts().value(0)->account.id, stored.id);
    EXPECT_EQ(messages, QStringList{"交易账户|账户880001在本地数据库中保存了不止一条（同一用户、同一服务器）："
                                    "只列出并使用编号1的一条，编号2的一条未列出，不会启动"});

    startAll();
    EXPECT_EQ(front.loginUsers().join(","), "880001");
    EXPECT_EQ(manager->unitsSnapshot().size(), 1);
}

// The account table held by another program at the start: the login lists
// nothing and says why, and the account added again meanwhile is refused,
// though the table takes writes by then; once the table reads the account
// joins the rows, logs in once, and the table still holds the one row.
TEST_F(StoredAccountsBrokerFrontTest, AccountsTheDatabaseRefusedAtTheStartAreListedOnceTheyRead)
{
    storedAccount();
    auto locked = std::make_unique<UnreadableTable>(databasePath(), "CustomAccount",
                                                    UnreadableTable::LockedByAnotherConnection);
    EXPECT_FALSE(settledRead(accounts, &TradeAccountInfoManager::initAccountInfo));
    logins->loadUserAccounts("trader1");
    EXPECT_TRUE(panel->accounts().isEmpty());
    EXPECT_EQ(messages, QStringList{"交易账户|已保存的交易账户未能从本地数据库读出，暂未加载：读出后自动列出"});
    // The table says so where the accounts would be.
    const auto cell = [this](int row, int column) {
        const QTableWidgetItem *item = panel->dataTable()->item(row, column);
        return item ? item->text() : QString();
    };
    EXPECT_TRUE(waitFor([&] { return cell(0, 1) == QStringLiteral("未加载"); }));
    EXPECT_EQ(cell(0, 2), QStringLiteral("已保存的交易账户未能从本地数据库读出，暂未加载"));
    locked.reset();
    AccountModel again = account(0, 1);
    again.mainAccountName = "trader1";
    EXPECT_FALSE(accounts.addAccountInfo(&again));

    ASSERT_TRUE(waitFor([&] { return panel->accounts().size() == 1; }));
    EXPECT_EQ(panel->accounts().first()->account.accountName, "880001");
    EXPECT_TRUE(waitFor([&] { return panel->dataTable()->rowCount() == 1 && cell(0, 1) == "880001"; }));
    EXPECT_FALSE(accounts.addAccountInfo(&again));
    startAll();
    EXPECT_EQ(front.loginUsers().join(","), "880001");
    SqliteFile file(databasePath());
    EXPECT_EQ(file.value("select count(*) from CustomAccount").toInt(), 1);
}

} // namespace
