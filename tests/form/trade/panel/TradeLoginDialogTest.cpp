/*
 * Drives the dialog that adds or modifies a trading account, over a real database with two listed
 * brokers and one custom broker. Built without an argument the dialog adds an account; built on a
 * TraderData it modifies that one. Choosing a broker opens a modal catalogue, so the helpers queue
 * the choice before the click that opens it. A save is answered asynchronously, first by the store
 * and then by the settings, and the helpers wait for both before a test compares the dialog, the
 * stored accounts, the trader data and the remembered broker.
 */
#include "form/trade/panel/TradeLoginDialog.h"

#include "db/SqliteFile.h"
#include "db/UnreadableTable.h"
#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/TradeDialogFixture.h"
#include "support/ClientInput.h"
#include "support/QtIniFormat.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TradeLoginDialogTest : public TradeDialogFixture
{
protected:
    void SetUp() override
    {
        TradeDialogFixture::SetUp();
        // The first field is the id that accounts hold as brokerId, and the seventh is the app id
        // a saved account receives: picking 模拟一 gives brokerId 1 and appId "brokerapp".
        loadBrokers({QStringLiteral("1;9999;模拟一;VKTSIM;mn;127.0.0.1:41205;brokerapp;brokerauth;brokerinfo"),
                     QStringLiteral("2;8888;模拟二;VKTSIM;mn;127.0.0.1:41205;app2;auth2;info2")});
        // Carries no app id or authentication code of its own, so the dialog shows those rows when
        // this broker is chosen and saves what is typed there.
        BrokerModel custom;
        custom.brokerName = QStringLiteral("自定");
        custom.brokerCode = QStringLiteral("7777");
        custom.serverType = QStringLiteral("VKT");
        custom.brokerTab = QStringLiteral("custom");
        custom.customFlag = 1;
        custom.tradeAddresses = QStringList{QStringLiteral("1.2.3.4:5")};
        ASSERT_TRUE(environment->brokers.addCustomBrokerInfo(custom));
        // The id is assigned when the broker is added, so it is read back from the list, where
        // this is the one custom broker.
        customId = environment->brokers.getBrokerInfoList(QStringLiteral("custom")).first().id;
    }

    template <class W>
    static W *child(QWidget &dialog, const char *name)
    {
        return dialog.findChild<W *>(QLatin1String(name));
    }
    static QString message(QWidget &dialog) { return child<QLabel>(dialog, "labelMsg")->text(); }
    static bool authenticationShown(QWidget &dialog)
    {
        // isHidden() reports the widget's own hidden state, so it also works on a dialog that was
        // not shown, where isVisible() would be false for every row.
        return !child<QLineEdit>(dialog, "lEditAppid")->isHidden();
    }
    static void type(QWidget &dialog, const QString &user, const QString &password)
    {
        child<QLineEdit>(dialog, "userName")->setText(user);
        child<QLineEdit>(dialog, "Password")->setText(password);
    }
    // Clicks "确认" and takes the store's answer and, after a save, the
    // settings' answer to the broker remembered.
    static void save(QDialog &dialog)
    {
        child<QPushButton>(dialog, "BtnSingleAccountLogin")->click();
        answered(dialog);
    }
    static void answered(QDialog &dialog)
    {
        settleStore();
        // Two ways to be finished: the dialog is accepted, or its button is enabled again after a
        // refusal. A refusal that comes before the store is asked meets the second condition at
        // once.
        EXPECT_TRUE(waitFor([&] {
            return dialog.result() == QDialog::Accepted || child<QPushButton>(dialog, "BtnSingleAccountLogin")->isEnabled();
        }));
    }

    // Picks the broker of that name on the catalogue's tab through the
    // broker button.
    static void pickBroker(QWidget &dialog, const QString &tab, const QString &name)
    {
        // Must come before the click: the click runs the catalogue's own event loop and returns
        // when the catalogue closes, which is done by the action queued here.
        pickInNextCatalogue(tab, name);
        child<QPushButton>(dialog, "brokerButton")->click();
    }

    // The next catalogue that opens picks the broker of that name on its tab.
    static void pickInNextCatalogue(const QString &tab, const QString &name)
    {
        // tab and name are captured by value because the action runs from a timer, after this
        // function has returned.
        onModal<BrokerSelectDialog>([tab, name](BrokerSelectDialog *catalogue) {
            auto *tabs = catalogue->findChild<QTabWidget *>(QStringLiteral("tabBroker"));
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i) != tab)
                    continue;
                auto *table = tabs->widget(i)->findChild<QTableWidget *>();
                const QList<QTableWidgetItem *> found = table->findItems(name, Qt::MatchExactly);
                // Emits the table's signal directly instead of sending a mouse click, so the tab
                // need not be the current one or the row scrolled into view.
                if (!found.isEmpty())
                    emit table->itemClicked(found.first());
            }
            catalogue->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
    }

    // Clicks whatever stands at that place of the shown dialog, as the
    // trader's pointer does; when it is the broker button, picks the broker
    // of that name in the catalogue it opens. False when something else
    // stood there.
    static bool pickBrokerAt(QDialog &dialog, QPoint place, const QString &tab, const QString &name)
    {
        // Showing or hiding rows only posts a layout request. Applying it now makes childAt() see
        // the positions the trader would see, not those from before the last choice.
        dialog.layout()->activate();
        QWidget *target = dialog.childAt(place);
        if (!target)
            return false;
        const bool onButton = target == child<QPushButton>(dialog, "brokerButton");
        // Queued only when the click will open a catalogue. Otherwise the timer would go on
        // looking for up to 30 s and could act on a catalogue opened by a later step.
        if (onButton)
            pickInNextCatalogue(tab, name);
        // The place is in the dialog's coordinates, while mouseClick() expects those of the widget
        // it clicks.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&dialog, place));
        return onButton;
    }

    // Brokers 1 and 2 have fixed ids from the configuration; the tests compare brokerId with this
    // for the custom one.
    qint64 customId = 0;
};

} // namespace

TEST_F(TradeLoginDialogTest, AddRefusalsInOrder)
{
    TradeLoginDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增账户"));
    // No remembered broker: appid and authCode rows shown, productInfo hidden.
    EXPECT_TRUE(authenticationShown(dialog));
    EXPECT_TRUE(child<QLineEdit>(dialog, "lEditProductInfo")->isHidden());
    struct Case {
        QString user;
        QString password;
        QString text;
    };
    // Each row passes the checks of the rows before it, so the next one must answer. Two spaces
    // count as empty. The third row has both fields filled, which leaves the missing broker as the
    // reason.
    const Case cases[] = {
        {QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("请输入用户名")},
        {QStringLiteral("880001"), QStringLiteral("  "), QStringLiteral("请输入密码")},
        {QStringLiteral("880001"), QStringLiteral("pw"), QStringLiteral("请选择接入点")},
    };
    for (const Case &c : cases) {
        type(dialog, c.user, c.password);
        save(dialog);
        EXPECT_EQ(message(dialog), c.text);
    }
    // An empty main account name lists accounts whatever main account they belong to, so this
    // shows that nothing was stored under any name.
    EXPECT_TRUE(environment->accounts.getAccountInfoList(QString()).isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(TradeLoginDialogTest, AddWithCatalogueAndCollisionRule)
{
    // Added accounts are stored under the logged-in main account, which is why the lists below are
    // asked for with 880001.
    TradingLoginState::setLoginInfo(QStringLiteral("880001"), TradingLoginState::LoginType_SingleAccount);
    {
        TradeLoginDialog dialog;
        pickBroker(dialog, QStringLiteral("模拟"), QStringLiteral("模拟一"));
        EXPECT_EQ(child<QPushButton>(dialog, "brokerButton")->text(), QStringLiteral("模拟一"));
        EXPECT_FALSE(authenticationShown(dialog));
        // Typed into a field that is now hidden. The broker's own app id must win, so the account
        // below holds "brokerapp" and not "typed".
        child<QLineEdit>(dialog, "lEditAppid")->setText(QStringLiteral("typed"));
        // The spaces around both values are trimmed before saving: " 123 " is stored as "123" and
        // " secret " as "secret".
        type(dialog, QStringLiteral(" 123 "), QStringLiteral(" secret "));
        save(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        ASSERT_TRUE(dialog.traderData);
        EXPECT_EQ(dialog.traderData->account.accountName, QStringLiteral("123"));
        EXPECT_EQ(dialog.traderData->account.appId, QStringLiteral("brokerapp"));
    }
    const QList<AccountModel> stored = environment->accounts.getAccountInfoList(QStringLiteral("880001"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_GT(stored[0].id, 0);
    EXPECT_NE(stored[0].id, TradeAccountInfoManager::singleLoginAccountId);
    EXPECT_EQ(stored[0].password, QStringLiteral("secret"));
    EXPECT_EQ(stored[0].brokerId, 1);
    EXPECT_DOUBLE_EQ(stored[0].ratio, 1.0);
    EXPECT_EQ(environment->userSettings.loginValue(UserSettingManager::kLoginBrokerId).toString(), QStringLiteral("1"));

    // The next add dialog starts on the remembered broker; the same number
    // with the same broker is refused, with another broker accepted.
    TradeLoginDialog again;
    EXPECT_EQ(child<QPushButton>(again, "brokerButton")->text(), QStringLiteral("模拟一"));
    type(again, QStringLiteral("123"), QStringLiteral("pw"));
    save(again);
    EXPECT_EQ(message(again), QStringLiteral("无法重复添加账号123"));
    EXPECT_EQ(environment->accounts.getAccountInfoList(QString()).size(), 1);

    // The number and password of the refused attempt are still in the dialog, so the broker is
    // what changes, from 1 to customId. That is enough to pass, because a collision needs both the
    // number and the broker to match.
    pickBroker(again, QStringLiteral("自定义"), QStringLiteral("自定"));
    EXPECT_TRUE(authenticationShown(again));
    // For the custom broker the typed values are the ones saved, trimmed like the user name: "
    // myapp " becomes "myapp".
    child<QLineEdit>(again, "lEditAppid")->setText(QStringLiteral(" myapp "));
    child<QLineEdit>(again, "lEditAuthCode")->setText(QStringLiteral(" code "));
    save(again);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    const QList<AccountModel> both = environment->accounts.getAccountInfoList(QStringLiteral("880001"));
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].brokerId, customId);
    EXPECT_EQ(both[1].appId, QStringLiteral("myapp"));
    EXPECT_EQ(both[1].authCode, QStringLiteral("code"));
    EXPECT_TRUE(both[1].productInfo.isEmpty());
    EXPECT_EQ(environment->traderData.getAllTraderData().size(), 2);
}

// The stored accounts held by another program at the start: the account
// added again is refused with the reason (the store refuses it before it
// touches the table), and the table keeps its one row.
TEST_F(TradeLoginDialogTest, AddWhileTheStoredAccountsAreNotReadSaysWhy)
{
    TradingLoginState::setLoginInfo(QStringLiteral("880001"), TradingLoginState::LoginType_SingleAccount);
    {
        // A separate manager writes the row, so environment->accounts can learn of account 123
        // only by reading the table.
        TradeAccountInfoManager before;
        AccountModel stored;
        stored.mainAccountName = QStringLiteral("880001");
        stored.brokerId = 1;
        stored.accountName = QStringLiteral("123");
        ASSERT_TRUE(before.addAccountInfo(&stored));
    }
    auto locked = std::make_unique<UnreadableTable>(databasePath(), QStringLiteral("CustomAccount"),
                                                    UnreadableTable::LockedByAnotherConnection);
    // The read fails on the locked table, so the manager has no list to check a new number
    // against. Adding 123 on such a list could put a second row beside the stored one.
    EXPECT_FALSE(settledRead(environment->accounts, &TradeAccountInfoManager::initAccountInfo));
    TradeLoginDialog dialog;
    pickBroker(dialog, QStringLiteral("模拟"), QStringLiteral("模拟一"));
    type(dialog, QStringLiteral("123"), QStringLiteral("pw"));
    save(dialog);
    EXPECT_EQ(message(dialog),
              QStringLiteral("添加账号失败123：已保存的交易账户尚未从本地数据库读出，暂不能新增账户123：读出后再试"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Releases the lock before the test's own connection reads the table. The one row counted is
    // the one written through the separate manager.
    locked.reset();
    SqliteFile file(databasePath());
    EXPECT_EQ(file.value(QStringLiteral("select count(*) from CustomAccount")).toInt(), 1);
}

TEST_F(TradeLoginDialogTest, ModifyKeepsKeyAndStoredFields)
{
    // Main account, memo, ratio and selection get values that stand out, such as 2.5 instead of
    // 1.0, and the test does not touch them in the dialog. A save that rebuilt the account from
    // the visible fields would lose them.
    AccountModel account;
    account.mainAccountName = QStringLiteral("main");
    account.brokerId = customId;
    account.accountName = QStringLiteral("555");
    account.password = QStringLiteral("old");
    account.appId = QStringLiteral("oldapp");
    account.memo = QStringLiteral("202612");
    account.ratio = 2.5;
    account.selected = true;
    // Fills in account.id, which the trader data copy made next needs: the modification finds its
    // row by that id.
    ASSERT_TRUE(environment->accounts.addAccountInfo(&account));
    TraderData *data = environment->traderData.addAccount(account);
    ASSERT_TRUE(data);

    TradeLoginDialog dialog(data);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改账户"));
    EXPECT_EQ(child<QLineEdit>(dialog, "userName")->text(), QStringLiteral("555"));
    EXPECT_EQ(child<QLineEdit>(dialog, "lEditAppid")->text(), QStringLiteral("oldapp"));
    EXPECT_TRUE(authenticationShown(dialog));
    // The code is a secret like the password.
    EXPECT_EQ(child<QLineEdit>(dialog, "lEditAuthCode")->echoMode(), QLineEdit::Password);
    // Moving from the custom broker to a listed one hides the authentication rows and replaces the
    // app id: "oldapp" gives way to "app2" in the stored account.
    pickBroker(dialog, QStringLiteral("模拟"), QStringLiteral("模拟二"));
    EXPECT_FALSE(authenticationShown(dialog));
    type(dialog, QStringLiteral("556"), QStringLiteral("new"));
    save(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A modification keeps the same record, so pointers held elsewhere in the program see the new
    // values.
    EXPECT_EQ(dialog.traderData, data);
    const AccountModel stored = environment->accounts.getAccountInfoList(QString()).first();
    EXPECT_EQ(stored.id, account.id);
    EXPECT_EQ(stored.accountName, QStringLiteral("556"));
    EXPECT_EQ(stored.password, QStringLiteral("new"));
    EXPECT_EQ(stored.brokerId, 2);
    EXPECT_EQ(stored.appId, QStringLiteral("app2"));
    EXPECT_EQ(stored.mainAccountName, QStringLiteral("main"));
    EXPECT_EQ(stored.memo, QStringLiteral("202612"));
    EXPECT_DOUBLE_EQ(stored.ratio, 2.5);
    EXPECT_TRUE(stored.selected);
    // Looked up by the id in decimal. The store and the trader data are checked separately because
    // a save has to change both.
    const std::optional<TraderData> kept = environment->traderData.findTraderDataByID(QString::number(account.id));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->account.accountName, QStringLiteral("556"));
    EXPECT_EQ(kept->account.brokerId, 2);
    EXPECT_EQ(environment->userSettings.loginValue(UserSettingManager::kLoginBrokerId).toString(), QStringLiteral("2"));
}

TEST_F(TradeLoginDialogTest, ModifyRefusedLeavesEverythingUnchanged)
{
    AccountModel account;
    // This account is put in the trader data without being stored, so the store has no row 4242 to
    // update and the save is refused even after a broker is chosen.
    account.id = 4242;
    account.brokerId = 99;
    account.accountName = QStringLiteral("777");
    account.password = QStringLiteral("pw");
    TraderData *data = environment->traderData.addAccount(account);
    TradeLoginDialog dialog(data);
    // Its broker is no longer listed: empty button, every row shown, and a
    // broker must be chosen first.
    EXPECT_TRUE(child<QPushButton>(dialog, "brokerButton")->text().isEmpty());
    EXPECT_FALSE(child<QLineEdit>(dialog, "lEditProductInfo")->isHidden());
    save(dialog);
    EXPECT_EQ(message(dialog), QStringLiteral("请选择接入点"));
    pickBroker(dialog, QStringLiteral("模拟"), QStringLiteral("模拟一"));
    save(dialog);
    EXPECT_EQ(message(dialog), QStringLiteral("修改账号失败777"));
    // The dialog had broker 1 chosen, yet the record must still say 99: it may change only once
    // the store has accepted the update. The remembered broker, checked next, follows the same
    // rule.
    EXPECT_EQ(environment->traderData.findTraderDataByID(QStringLiteral("4242"))->account.brokerId, 99);
    EXPECT_FALSE(environment->userSettings.contains(QLatin1String(UserSettingManager::kLoginBrokerId)));
}

// The broker button keeps its place whether the authentication rows show or
// hide: a second click where the trader saw it opens the catalogue again,
// and the account is saved at the broker clicked last, not at the one the
// dialog started on or the first one chosen.
TEST_F(TradeLoginDialogTest, BrokerButtonStaysWhereItWasShown)
{
    TradingLoginState::setLoginInfo(QStringLiteral("880001"), TradingLoginState::LoginType_SingleAccount);
    struct Case
    {
        const char *name;
        QString remembered;
        QString firstTab;
        QString first;
        bool rowsAfterFirst;
    } cases[] = {
        {"rows hide at the first choice", QString(), QStringLiteral("模拟"), QStringLiteral("模拟一"), false},
        {"rows show at the first choice", QStringLiteral("1"), QStringLiteral("自定义"), QStringLiteral("自定"), true},
    };
    int added = 0;
    for (const Case &c : cases) {
        // Set for each case because the save that ends the first case remembers broker 2. An empty
        // value makes the dialog start without a broker, with the authentication rows shown.
        environment->userSettings.setLoginValue(UserSettingManager::kLoginBrokerId, c.remembered);
        TradeLoginDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.name;
        auto *button = child<QPushButton>(dialog, "brokerButton");
        // Taken once, before any choice, and used for both clicks. Computing it again after the
        // rows change would follow a button that had moved and hide the very thing under test.
        const QPoint place = button->mapTo(&dialog, button->rect().center());
        ASSERT_TRUE(pickBrokerAt(dialog, place, c.firstTab, c.first)) << c.name;
        EXPECT_EQ(button->text(), c.first) << c.name;
        EXPECT_EQ(authenticationShown(dialog), c.rowsAfterFirst) << c.name;
        EXPECT_TRUE(pickBrokerAt(dialog, place, QStringLiteral("模拟"), QStringLiteral("模拟二"))) << c.name;
        EXPECT_EQ(button->text(), QStringLiteral("模拟二")) << c.name;
        // Gives 660001 and then 660002. Both cases save at broker 2, where a repeated number would
        // be refused as a duplicate.
        type(dialog, QStringLiteral("66000%1").arg(++added), QStringLiteral("pw"));
        save(dialog);
        ASSERT_EQ(dialog.result(), QDialog::Accepted) << c.name << " " << message(dialog).toStdString();
        EXPECT_EQ(dialog.traderData->account.brokerId, 2) << c.name;
    }
    for (const AccountModel &stored : environment->accounts.getAccountInfoList(QStringLiteral("880001")))
        EXPECT_EQ(stored.brokerId, 2) << stored.accountName.toStdString();
}

// A broker that cannot be remembered (the settings file holds a time Qt
// cannot write back) leaves the account saved and says so, naming the file;
// nothing of the file changes.
TEST_F(TradeLoginDialogTest, ABrokerThatCannotBeRememberedIsTold)
{
    TradingLoginState::setLoginInfo(QStringLiteral("880001"), TradingLoginState::LoginType_SingleAccount);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The content names broker 2 as the remembered one, so the file can be read but not saved
    // again.
    const QByteArray settings =
        QtIniFormat(folder.path()).withTimeQtCannotWrite(QLatin1String(UserSettingManager::kLoginBrokerId), 2);
    ASSERT_FALSE(settings.isEmpty());
    const QString path = environment->userSettings.fileName();
    {
        // The inner scope closes the file, and so flushes it, before the dialog reads its
        // settings.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(settings), settings.size());
    }
    TradeLoginDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Shows that the prepared content was read, and means the test needs no catalogue: the account
    // is saved at the broker already on the button.
    EXPECT_EQ(child<QPushButton>(dialog, "brokerButton")->text(), QStringLiteral("模拟二"));
    ASSERT_TRUE(ClientInput::typeInto(child<QLineEdit>(dialog, "userName"), QStringLiteral("123")));
    ASSERT_TRUE(ClientInput::typeInto(child<QLineEdit>(dialog, "Password"), QStringLiteral("pw")));
    ASSERT_TRUE(ClientInput::clickCentre(child<QPushButton>(dialog, "BtnSingleAccountLogin")));
    // The click went through ClientInput and not save(), so the waiting half is called by itself.
    // The dialog is still accepted, because the account was stored before the settings failed.
    answered(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << message(dialog).toStdString();
    EXPECT_EQ(environment->accounts.getAccountInfoList(QStringLiteral("880001")).size(), 1);
    ASSERT_EQ(environment->boxes.size(), 1u);
    EXPECT_EQ(environment->boxes.front().title, QStringLiteral("新增账户"));
    EXPECT_EQ(environment->boxes.front().text,
              QStringLiteral("账户已保存，但所选的接入点未能记住（用户设置文件%1无法保存，原因见日志），"
                             "下次新增账户时需重新选择。")
                  .arg(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte, so a partial write or a mere reformatting of the settings would fail
    // as well.
    EXPECT_EQ(file.readAll(), settings);
}
