/*
 * Drives the account panel widget against a simulated broker front and compares three views of the
 * same account: the trader data record, the text and colour of its table row, and the requests the
 * front received. The fixture replaces the panel's outside services with lambdas that answer at
 * once and record what they were given, so a test can act through the panel and then read
 * messages, logs and saved accounts. Login and settlement answers arrive asynchronously, which is
 * why nearly every step is followed by a bounded wait before its result is checked.
 */
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/AccountPanelActions.h"

#include "form/trade/panel/TradePanelTable.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/ContextMenuClick.h"

#include <QTableWidget>
#include <QTimer>

namespace {

// The account panel starts an account of the simulated front by its timer
// at 08:55 and confirms its settlement statement, remembering the month.
class AccountPanelBrokerFrontTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it has to
        // be tested here before the manager is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        AccountModel selected = account;
        selected.selected = true;
        record = traderData->addAccount(selected);
        ASSERT_TRUE(record);

        TradePanelServices services;
        services.traderData = traderData.get();
        services.engine = manager.get();
        // The fixed time lies inside the 08:55 minute, and its year and month match the "202612"
        // that the settlement test expects in the memo.
        services.clock = [] { return QDateTime(QDate(2026, 12, 14), QTime(8, 55, 30)); };
        services.userLoggedIn = [] { return true; };
        services.broker = [](qint64 id) {
            BrokerModel broker;
            broker.id = id;
            return broker;
        };
        // The account is recorded before the answer is given, and the answer is always success, so
        // these tests never take the path of a failed save.
        services.saveAccount = [this](const AccountModel &a, unsigned, TradePanelServices::StoreAnswer answer) {
            saved.append(a);
            answer(true, QString());
        };
        services.message = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            messages.append(title + "|" + text);
        };
        services.addLog = [this](int, const QString &text) { logs.append(text); };
        services.askYesNo = [](QWidget *, const QString &, const QString &, const QString &) { return true; };
        services.deleteStoredAccount = [](qint64, TradePanelServices::StoreAnswer answer) { answer(true, QString()); };
        services.confirmSettlementDialog = [this](QWidget *, const QString &text) -> std::optional<bool> {
            shownStatement = text;
            return true;
        };
        panel = std::make_unique<AccountDetailPanelWidget>(nullptr, services);
        panel->resize(900, 300);
        panel->show();
        panel->setAccountList({record}, 2);
        // The status cell has to exist before a test runs, because statusText() dereferences it
        // without a null check.
        ASSERT_TRUE(waitFor([&] { return panel->dataTable()->item(0, 4) != nullptr; }));
    }

    // The panel goes before the trader data, since its services hold a raw pointer to it, and both
    // go before the base fixture is torn down. The trader data is null when SetUp returned early,
    // and then there is nothing to stop.
    void TearDown() override
    {
        if (traderData)
            manager->stopTrading({account}, {});
        panel.reset();
        traderData.reset();
        TradeEngineFixture::TearDown();
    }

    QString statusText()
    {
        // Redraws the row from the record first, so the text reflects the present state and not
        // the last repaint.
        panel->refreshAccountRow(record);
        return panel->dataTable()->item(0, 4)->text();
    }

    // This member hides the base fixture's account() function, so the tests have to call that one
    // as TradeEngineFixture::account().
    const AccountModel account = demoAccount(1, 1);
    // Declared before the trader data, which is given its address, so that it is destroyed after
    // it.
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    TraderDataManagerTypes::TraderData *record = nullptr;
    std::unique_ptr<AccountDetailPanelWidget> panel;
    QList<AccountModel> saved;
    QStringList messages;
    QStringList logs;
    QString shownStatement;
};

TEST_F(AccountPanelBrokerFrontTest, TimedStartLogsInAndTheStatementIsConfirmedForTheMonth)
{
    EXPECT_EQ(statusText(), "未连接");
    panel->actions()->timedStart();
    // Both conditions are needed: the login alone gives the normal status, while the row shows the
    // pending settlement as long as the flag is set.
    ASSERT_TRUE(waitFor([&] { return record->status == TraderStatus_Normal && record->settlementUnconfirmed; }, 15000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    EXPECT_EQ(statusText(), "待确认核算");
    EXPECT_EQ(panel->dataTable()->item(0, 4)->foreground().color(), QColor(200, 0, 0));

    panel->dataTable()->selectRow(0);
    panel->actions()->confirmSettlement();
    EXPECT_FALSE(shownStatement.isEmpty());
    ASSERT_TRUE(waitFor([&] { return !saved.isEmpty(); }, 15000)) << messages.join("\n").toStdString();
    EXPECT_EQ(saved.last().memo, "202612");
    EXPECT_EQ(record->account.memo, "202612");
    // Saving the month and clearing the flag are waited for separately, as the first does not show
    // that the second has happened.
    ASSERT_TRUE(waitFor([&] { return !record->settlementUnconfirmed; }, 15000));
    EXPECT_EQ(statusText(), "正常");
    EXPECT_EQ(panel->dataTable()->item(0, 4)->foreground().color(), TradePanelTable::green);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(AccountPanelBrokerFrontTest, TimedStartLeavesAnAccountRefusedForItsPassword)
{
    ASSERT_TRUE(front.control("refuse-login 3 CTP:不合法的登录").startsWith("OK"));
    panel->dataTable()->selectRow(0);
    panel->actions()->startAccount();
    ASSERT_TRUE(waitFor([&] { return front.received("ReqUserLogin").size() == 1; }, 15000));
    // The request reaching the front does not mean its refusal has come back, so the recorded
    // error code is awaited too.
    ASSERT_TRUE(waitFor([&] { return panel->actions()->lastLoginError(record->tradeId) == 3; }, 15000));
    // Startable again, so only the refusal keeps the timer from it.
    ASSERT_TRUE(waitFor([&] {
        const TraderStatus s = record->status;
        return s == TraderStatus_NotConnected || s == TraderStatus_LoginFailed || s == TraderStatus_Disconnected
            || s == TraderStatus_ConnectError;
    }, 15000));
    const int attempts = front.received("ReqUserLogin").size();

    // With the front accepting logins again, an unchanged request count can only come from the
    // panel skipping the account.
    ASSERT_TRUE(front.control("refuse-login off").startsWith("OK"));
    panel->actions()->timedStart();
    QCoreApplication::processEvents();
    EXPECT_EQ(front.received("ReqUserLogin").size(), attempts);
    EXPECT_EQ(logs, QStringList{"账户880001上次登录因密码或认证码错误失败，定时启动跳过该账户"});
    EXPECT_NE(record->status, TraderStatus_Normal);
}

// "启动所有账户" starts the accounts half a second apart, the table taking
// clicks meanwhile: an account deleted from the table before its turn (not
// connected, so the table lets it go) is not logged in; its twin without the
// deletion logs both in.
TEST_F(AccountPanelBrokerFrontTest, AnAccountDeletedWhileStartAllWalksItsListIsNotLoggedIn)
{
    // Both passes share one fixture, so each must end with the second account removed and the
    // first one stopped.
    for (const bool deleteSecond : {false, true}) {
        SCOPED_TRACE(deleteSecond ? "second deleted during the start" : "nothing deleted");
        // The front's records accumulate over the passes; this count is where the current pass
        // begins.
        const int loginsBefore = front.received("ReqUserLogin").size();
        AccountModel second = TradeEngineFixture::account(2, 1, "880002");
        second.selected = true;
        TraderDataManagerTypes::TraderData *secondRecord = traderData->addAccount(second);
        ASSERT_TRUE(secondRecord);
        panel->setAccountList({record, secondRecord}, 2);
        QTableWidget *table = panel->dataTable();
        ASSERT_TRUE(waitFor([&] { return table->item(1, 1) && table->item(1, 1)->text() == "880002"; }));
        messages.clear();

        // Once the first account's unit is made, the start waits before the
        // next: the trader deletes the second row meanwhile, by its menu.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!manager->findUnit("1"))
                return;
            // Stopped before the click, so the timer cannot fire again and try a second deletion
            // while the menu is handled.
            poll.stop();
            if (deleteSecond)
                rightClickMenu(table, table->visualItemRect(table->item(1, 1)).center(), "删除账户");
        });
        poll.start(5);
        panel->actions()->startAllAccounts();
        poll.stop();

        ASSERT_TRUE(waitFor([&] { return record->status == TraderStatus_Normal; }, 15000));
        if (deleteSecond) {
            EXPECT_EQ(messages, QStringList{"删除账户|账户删除成功"});
            EXPECT_EQ(panel->accounts().size(), 1);
            EXPECT_FALSE(manager->findUnit("2"));
            EXPECT_EQ(front.loginUsers().mid(loginsBefore).join(","), "880001");
        } else {
            ASSERT_TRUE(waitFor([&] { return secondRecord->status == TraderStatus_Normal; }, 15000));
            // Started in turn, but each login's steps take their own time:
            // the second may reach the front first.
            QStringList users = front.loginUsers().mid(loginsBefore);
            users.sort();
            EXPECT_EQ(users.join(","), "880001,880002");
            manager->stopTrading({second}, {});
            // The unit must have come to rest before its account is deleted, since stopTrading
            // only sets the stop going.
            ASSERT_TRUE(waitFor([&] { return LOCTradeProcessUnit::atRest(manager->findUnit("2")->lifecycle().unitState()); }));
            ASSERT_TRUE(traderData->deleteAccount(second));
        }
        manager->stopTrading({account}, {});
        // Without this wait the next pass could see the old normal status and take it for a new
        // login.
        ASSERT_TRUE(waitFor([&] { return record->status != TraderStatus_Normal; }, 15000));
    }
}

// An account saved at the wrong broker: 880002 is no client of 8888, whose
// front refuses its authentication. Its row reads the broker's words, not
// the disconnected state that follows them; saved at its own broker and
// started again, it logs in and reads as any other.
TEST_F(AccountPanelBrokerFrontTest, ALoginTheBrokerRefusedReadsAsTheRefusal)
{
    AccountModel wrong = TradeEngineFixture::account(2, 8, "880002");
    wrong.selected = true;
    TraderDataManagerTypes::TraderData *refused = traderData->addAccount(wrong);
    ASSERT_TRUE(refused);
    panel->setAccountList({record, refused}, 2);
    ASSERT_TRUE(waitFor([&] { return panel->dataTable()->item(1, 4) != nullptr; }));
    const auto rowText = [&] {
        panel->refreshAccountRow(refused);
        return panel->dataTable()->item(1, 4)->text();
    };
    panel->dataTable()->selectRow(1);
    panel->actions()->startAccount();
    ASSERT_TRUE(waitFor([&] { return front.received("ReqAuthenticate").size() == 1; }, 15000));
    // Waiting for the disconnect makes sure the row is read after the state that could have
    // replaced the refusal text.
    ASSERT_TRUE(waitFor([&] { return refused->status == TraderStatus_Disconnected; }, 15000));
    QCoreApplication::processEvents();
    EXPECT_EQ(rowText(), "CTP:客户端认证失败");
    EXPECT_EQ(panel->dataTable()->item(1, 4)->foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(panel->dataTable()->item(1, 4)->toolTip(), "CTP:客户端认证失败");
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();

    // 9999 is its broker.
    wrong.brokerId = 1;
    // The edit keeps the same record in use: the refused pointer is read again below, and row 1 is
    // still the selected one.
    ASSERT_TRUE(traderData->editAccount(wrong));
    panel->actions()->startAccount();
    ASSERT_TRUE(waitFor([&] { return refused->status == TraderStatus_Normal; }, 15000));
    EXPECT_EQ(rowText(), "待确认核算");
    // TearDown stops only the first account, so this one has to be stopped here.
    manager->stopTrading({wrong}, {});
}

} // namespace
