// While another program holds client.sqlite, a window's save is refused in
// the window's own words followed by what held it, the words the start's
// splash uses; a failure is shown with a warning icon where a box says it.
#include "db/ShortBusyWait.h"
#include "db/SqliteFile.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/AccountPanelActions.h"
#include "form/trade/panel/CustomBrokerDialog.h"
#include "form/trade/panel/EditAccountRatioDialog.h"
#include "form/trade/panel/TradeDialogFixture.h"
#include "form/trade/panel/TradeLoginDialog.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tail shared by the expected texts. A case puts its own words and, where there is one, the
// account number before it, as in "修改账号失败880001：" + held.
const QString held = QStringLiteral("本地数据库正被其他程序占用，请关闭占用它的程序后重试");

// Gives the test one broker and one account, 880001, present both in the database and in the
// trader data, so that there is something to change and delete once the database is held.
class StoreRefusalWordsTest : public TradeDialogFixture
{
protected:
    void SetUp() override
    {
        TradeDialogFixture::SetUp();
        loadBrokers({QStringLiteral("1;9999;模拟一;VKTSIM;mn;127.0.0.1:41205;a;b;c")});
        TradingLoginState::setLoginInfo(QStringLiteral("trader1"), TradingLoginState::LoginType_MultiAccount);
        // The new-account case picks no broker and relies on this remembered one. Without it the
        // dialog would stop at "请选择接入点" and the save would not reach the store.
        ASSERT_TRUE(environment->userSettings.setLoginValue(UserSettingManager::kLoginBrokerId, QStringLiteral("1")));
        AccountModel account;
        account.mainAccountName = QStringLiteral("trader1");
        account.brokerId = 1;
        account.accountName = QStringLiteral("880001");
        account.password = QStringLiteral("pw");
        account.ratio = 1.0;
        // Storing comes first because it fills in account.id; the trader data record made next
        // must carry that id to refer to the stored row.
        ASSERT_TRUE(environment->accounts.addAccountInfo(&account));
        record = environment->traderData.addAccount(account);
        ASSERT_TRUE(record);
    }

    template <class W>
    static W *child(QWidget &parent, const char *name)
    {
        W *found = parent.findChild<W *>(QLatin1String(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Clicks the button and takes the store's answer.
    static void click(QWidget &dialog, const char *button)
    {
        // The click only starts the save. The refusal text is set when the store's answer arrives,
        // so a label or box read before settleStore() could still be empty.
        child<QPushButton>(dialog, button)->click();
        settleStore();
    }

    // The ratio dialog and the account panel take their services from here, while the login and
    // broker dialogs use those the environment installed. Both routes record messages in
    // environment->boxes. The question is answered yes, so a deletion goes on to the store.
    TradePanelServices panelServices()
    {
        TradePanelServices services;
        services.traderData = &environment->traderData;
        services.engine = &engine;
        services.askYesNo = [](QWidget *, const QString &, const QString &, const QString &) { return true; };
        services.message = [this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) {
            environment->boxes.push_back({icon, title, text});
        };
        // The manager's callback also passes a qint64 that StoreAnswer has no parameter for, so
        // the inner lambda drops it and forwards the outcome and the words.
        services.saveAccount = [this](const AccountModel &model, unsigned fields,
                                      TradePanelServices::StoreAnswer answer) {
            environment->accounts.updateAccountInfo(
                model, fields, [answer](bool stored, const QString &words, qint64) { answer(stored, words); });
        };
        services.deleteStoredAccount = [this](qint64 id, TradePanelServices::StoreAnswer answer) {
            environment->accounts.deleteAccountInfo(
                id, [answer](bool stored, const QString &words, qint64) { answer(stored, words); });
        };
        return services;
    }

    // Null until SetUp has stored the account; then handed to the dialogs that change it and to
    // the panel that deletes it.
    TraderDataManager::TraderData *record = nullptr;
};

} // namespace

// Each save of the trading window's account and broker dialogs, refused by
// the held database: the text the window shows.
TEST_F(StoreRefusalWordsTest, ASaveRefusedByAHeldDatabaseSaysWhatHeldIt)
{
    // The lambdas only run in the loop further down, after the exclusive lock is taken, so each
    // window is both built and used while the database is held.
    const struct Case
    {
        const char *name;
        // Saves through the window; what it shows then.
        std::function<QString()> save;
        QString shown;
    } cases[] = {
        {"a new account",
         [this] {
             TradeLoginDialog dialog;
             // A number other than the stored 880001, since the same number at the same broker
             // would be refused as a duplicate before the lock mattered.
             child<QLineEdit>(dialog, "userName")->setText(QStringLiteral("880009"));
             child<QLineEdit>(dialog, "Password")->setText(QStringLiteral("pw"));
             click(dialog, "BtnSingleAccountLogin");
             return child<QLabel>(dialog, "labelMsg")->text();
         },
         QStringLiteral("添加账号失败880009：") + held},
        {"an account changed",
         [this] {
             TradeLoginDialog dialog(record);
             child<QLineEdit>(dialog, "Password")->setText(QStringLiteral("pw2"));
             click(dialog, "BtnSingleAccountLogin");
             return child<QLabel>(dialog, "labelMsg")->text();
         },
         QStringLiteral("修改账号失败880001：") + held},
        {"an account's ratio",
         [this] {
             const TradePanelServices services = panelServices();
             EditAccountRatioDialog dialog(record, nullptr, services.saveAccount, &environment->traderData);
             child<QLineEdit>(dialog, "lEditRatio")->setText(QStringLiteral("2"));
             click(dialog, "pushButton");
             return child<QLabel>(dialog, "label_2")->text();
         },
         QStringLiteral("修改账号倍率失败880001：") + held},
        {"a custom broker",
         [this] {
             CustomBrokerDialog dialog;
             child<QLineEdit>(dialog, "edtBrokerServerName")->setText(QStringLiteral("我的服务器"));
             child<QLineEdit>(dialog, "edtBrokerID")->setText(QStringLiteral("1234"));
             child<QLineEdit>(dialog, "edtTradeServer")->setText(QStringLiteral("10.0.0.1:41205"));
             child<QPushButton>(dialog, "btnTradeServerAdd")->click();
             click(dialog, "okButton");
             // back() on an empty vector is undefined, so a missing box gives an empty string and
             // the case fails in the text comparison instead.
             if (environment->boxes.empty())
                 return QString();
             const TradeDialogEnvironment::Box box = environment->boxes.back();
             EXPECT_EQ(box.title, QStringLiteral("添加错误"));
             return box.text;
         },
         QStringLiteral("服务器端发生错误：") + held},
        {"an account deleted",
         [this] {
             AccountDetailPanelWidget panel(nullptr, panelServices());
             panel.show();
             panel.setAccountList({record}, 2);
             // The table may be filled after setAccountList() returns. Selecting row 0 before its
             // cells exist would select nothing, and deleteAccount() would have no account to work
             // on.
             EXPECT_TRUE(waitFor([&] { return panel.dataTable()->item(0, 1) != nullptr; }));
             panel.dataTable()->selectRow(0);
             panel.actions()->deleteAccount();
             settleStore();
             // A refused deletion must leave the account in the panel, in step with the row still
             // in the database.
             EXPECT_TRUE(panel.accounts().contains(record));
             if (environment->boxes.empty())
                 return QString();
             const TradeDialogEnvironment::Box box = environment->boxes.back();
             EXPECT_EQ(box.icon, QMessageBox::Warning);
             EXPECT_EQ(box.title, QStringLiteral("删除账户"));
             return box.text;
         },
         QStringLiteral("账户数据删除失败：") + held},
    };
    ShortBusyWait shortWait;
    SqliteFile holder(databasePath());
    // Taken on a connection of the test's own, after SetUp has written its rows: SQLite then
    // refuses writes from other connections until the ROLLBACK. exec() returns an empty string on
    // success.
    ASSERT_EQ(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases read boxes.back(). A box left by the broker case could otherwise pass for the
        // answer to the deletion.
        environment->boxes.clear();
        EXPECT_EQ(c.save().toStdString(), c.shown.toStdString());
    }
    ASSERT_EQ(holder.exec(QStringLiteral("ROLLBACK")), QString());
    SqliteFile file(databasePath());
    // The single row "880001|1" covers three refusals at once: 880009 was not added, the ratio is
    // still 1 and not 2, and 880001 was not deleted.
    EXPECT_EQ(file.rows(QStringLiteral("select account_name, ratio from CustomAccount")), QStringList{"880001|1"});
    EXPECT_EQ(file.rows(QStringLiteral("select count(*) from CustomBroker")), QStringList{"0"});
}
