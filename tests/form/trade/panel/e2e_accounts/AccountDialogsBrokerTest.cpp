/*
 * Drives the login, account and settlement dialogs through their named child widgets against
 * trading units that log into a simulated broker front, then checks three sides: what the dialog
 * shows, what the front received and what is left in settings or the account store. The fixture
 * builds a data directory, then the dialog environment on top of it, and takes them down in
 * reverse once the units are stopped. A test picks the broker through the settings before it makes
 * a dialog, and registers its answer to the statement dialog before it presses login, because that
 * dialog opens while the login is still running. Faults are switched on by text commands to the
 * front and stay on until switched off.
 */
#include "form/trade/panel/SettlementConfirmDialog.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/TradeDialogEnvironment.h"
#include "form/trade/panel/TradeLoginDialog.h"
#include "form/trade/panel/UserLoginDialog.h"

#include "db/StartedDataDirectory.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "platform/FileLock.h"
#include "support/ClientInput.h"
#include "support/EventLoopWatchdog.h"
#include "support/LogCapture.h"
#include "support/QtIniFormat.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <memory>

namespace {

// Typed into the dialogs and also searched for in the settings files and the log, so it has to be
// a text that would not turn up there by chance.
const QString kPassword = QStringLiteral("sim123456");
const QString kAuthCode = QStringLiteral("0000000000000000");

// The login and settlement dialogs over accounts that log into the
// simulated broker front through real trading units; the brokers of the
// dialogs' list are the ones the trading units find.
class AccountDialogsBrokerTest : public TradeEngineFixture
{
protected:
    // Order matters: the environment takes the manager the base fixture made, and the broker list
    // needs the address of the running front.
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be checked here before manager and front are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        dataDir = std::make_unique<StartedDataDirectory>();
        environment = std::make_unique<TradeDialogEnvironment>(manager.get());
        const QString address = front.frontAddress();
        // Both entries share broker 9999 and the same front and differ in their leading id, app id
        // and authentication code. Id 1 can log in; id 2 is the one whose authentication the front
        // refuses. The two-argument arg() fills %1 and %2 in one pass.
        environment->loadBrokers({
            QStringLiteral("1;9999;模拟一;VKT;mn;%1;simulator_app;%2;vorbek").arg(address, kAuthCode),
            QStringLiteral("2;9999;没有认证;VKT;mn;%1;wrong_app;1111;vorbek").arg(address),
        });
        TradeBrokerInfoManager *brokers = &environment->brokers;
        // The trading units look brokers up in the same list the dialogs show, so an id chosen in
        // a dialog means the same broker to the unit. The lambda keeps a bare pointer into
        // environment and may be called only while environment lives.
        LOCBrokerDirectory::install([brokers](qint64 id) { return brokers->getBrokerInfo(id); });
    }

    // The units stop first because their broker lookup reads from environment. The check on
    // manager covers a SetUp that ended before the engine was made, as TearDown still runs then.
    void TearDown() override
    {
        if (manager)
            manager->stopAllUnits();
        environment.reset();
        dataDir.reset();
        TradeEngineFixture::TearDown();
    }

    template <class W>
    static W *child(QWidget &dialog, const char *name)
    {
        return dialog.findChild<W *>(QLatin1String(name));
    }
    static QString message(QWidget &dialog) { return child<QLabel>(dialog, "labelMsg")->text(); }

    // The broker the next login dialog starts with.
    void rememberBroker(qint64 brokerId)
    {
        // Takes effect through the settings, so it has to be called before the dialog is
        // constructed; a dialog already open keeps its broker.
        environment->userSettings.setLoginValue(UserSettingManager::kLoginSingleAccountBrokerId,
                                                QString::number(brokerId));
    }

    // Fills the dialog for the demo account and presses "登录"; returns once
    // the dialog takes input again or has accepted.
    void login(UserLoginDialog &dialog, bool remember = false)
    {
        // The blanks around the number are deliberate: later checks expect the login name 880001
        // without them, so the dialog has to trim its input.
        child<QLineEdit>(dialog, "userName")->setText(QStringLiteral(" 880001 "));
        child<QLineEdit>(dialog, "Password")->setText(kPassword);
        child<QCheckBox>(dialog, "chkRememberAccount")->setChecked(remember);
        child<QPushButton>(dialog, "BtnSingleAccountLogin")->click();
        // The dialog is disabled while a login runs. A failed login enables it again and a
        // successful one accepts it, so waiting for either ends in both cases; the caller then
        // tells them apart by result().
        EXPECT_TRUE(waitFor([&] { return dialog.isEnabled() || dialog.result() == QDialog::Accepted; }, 30000));
    }

    // True while the trader data still holds the account of the single-account login. A failed or
    // declined login has to leave this false.
    bool accountHeld() { return environment->traderData.getAccount(UserLoginDialog::accountKey()) != nullptr; }

    // The settings file and the secrets file beside it.
    QByteArray settingsFiles() const
    {
        // Both files are joined so one search covers them. A file that cannot be opened adds
        // nothing, so a caller that checks for absence should also check for something known to be
        // present.
        QByteArray text;
        for (const QString &path : {environment->userSettings.fileName(), environment->userSettings.secretsFileName()}) {
            QFile file(path);
            text += file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }
        return text;
    }

    // Declared before environment so that, if the fixture is destroyed without TearDown, the
    // environment still goes before the directory it works in.
    std::unique_ptr<StartedDataDirectory> dataDir;
    std::unique_ptr<TradeDialogEnvironment> environment;
};

} // namespace

// Covers the whole successful path: statement shown and confirmed, account marked current, login
// state set, inputs remembered, and a second dialog filled from them.
TEST_F(AccountDialogsBrokerTest, LoginConfirmsPendingStatementAndRemembersEnciphered)
{
    LogCapture log;
    rememberBroker(1);
    auto dialog = std::make_unique<UserLoginDialog>();
    QString shownStatement;
    TradeDialogEnvironment::onModal<SettlementInfoConfirmDialog>([&](SettlementInfoConfirmDialog *statement) {
        shownStatement = statement->findChild<QPlainTextEdit *>()->toPlainText();
        // Ticking the box before accepting is what asks for the month marker checked below as
        // login_phone.
        statement->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
        statement->findChild<QPushButton *>(QStringLiteral("BtnAccept"))->click();
    });
    login(*dialog, true);
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << message(*dialog).toStdString();
    EXPECT_FALSE(shownStatement.isEmpty());
    // Exactly one request: the login must neither skip the confirmation nor send it twice.
    EXPECT_EQ(front.received(QStringLiteral("ReqSettlementInfoConfirm")).size(), 1);
    EXPECT_FALSE(environment->traderData.findTraderDataByID(UserLoginDialog::accountKey())->settlementUnconfirmed);
    EXPECT_TRUE(environment->traderData.findTraderDataByID(UserLoginDialog::accountKey())->account.current);
    EXPECT_EQ(TradingLoginState::loginType(), TradingLoginState::LoginType_SingleAccount);
    EXPECT_EQ(TradingLoginState::loginUserName(), QStringLiteral("880001"));

    // Remembered, the secrets only enciphered; the exemption month marker
    // written after the broker accepted.
    UserSettingManager &settings = environment->userSettings;
    EXPECT_EQ(settings.loginValue(UserSettingManager::kSaveLoginSingleAccountPassword).toInt(), 1);
    EXPECT_EQ(settings.loginValue(UserSettingManager::kLoginAccount).toString(), QStringLiteral("880001"));
    // loginValue gives back the plain password, while the search of the files below must not find
    // it. Together the two show that the value is enciphered on disk and deciphered on reading.
    EXPECT_EQ(settings.loginValue(UserSettingManager::kLoginPassword).toString(), kPassword);
    EXPECT_EQ(settings.loginValue(UserSettingManager::kLoginAuthCode).toString(), kAuthCode);
    // The marker is account number, semicolon, year and month; a login in March 2024 would give
    // "880001;202403".
    EXPECT_EQ(settings.loginValue(QStringLiteral("login_phone")).toString(),
              QStringLiteral("880001;") + QDate::currentDate().toString(QStringLiteral("yyyyMM")));
    const QByteArray file = settingsFiles();
    // Shows that the files were really read. Without it the two absence checks below would also
    // pass on empty bytes.
    EXPECT_TRUE(file.contains("login_account"));
    EXPECT_FALSE(file.contains(kPassword.toUtf8()));
    EXPECT_FALSE(file.contains(kAuthCode.toUtf8()));
    for (const QString &line : log.messages()) {
        EXPECT_FALSE(line.contains(kPassword)) << line.toStdString();
        EXPECT_FALSE(line.contains(kAuthCode)) << line.toStdString();
    }
    // Serves the same purpose for the log: the capture did see the login being reported, so
    // finding no secret in it means something.
    EXPECT_GE(log.count(QStringLiteral("正式启动账号，登录信息为:")), 1);

    // The next dialog restores the inputs.
    UserLoginDialog next;
    EXPECT_EQ(child<QLineEdit>(next, "Password")->text(), kPassword);
    EXPECT_EQ(child<QPushButton>(next, "brokerButton")->text(), QStringLiteral("模拟一"));
}

// A login whose entries cannot be remembered (the settings file holds a time
// Qt cannot write back) logs in, says the login was not remembered, naming
// the file, and stores nothing of it: the login remembered before (another
// account, its own password) stays whole, never that account with this
// login's password.
TEST_F(AccountDialogsBrokerTest, ALoginThatCannotBeRememberedIsToldAndStoresNothingOfIt)
{
    rememberBroker(1);
    UserSettingManager &settings = environment->userSettings;
    // The earlier login belongs to another account with its own password, so a partly stored new
    // login would show up as a mix of the two.
    ASSERT_TRUE(settings.setLoginValues({{QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
                                         {QLatin1String(UserSettingManager::kLoginAccount), QStringLiteral("880002")},
                                         {QLatin1String(UserSettingManager::kLoginPassword), QStringLiteral("pw-880002")}}));
    // Only the line starting with "time=" is wanted from the generated text. With begin at 10 and
    // the next line break at 40, mid() takes 40 + 1 - 10 = 31 bytes, line break included.
    const QByteArray time = QtIniFormat(dataDir->path()).withTimeQtCannotWrite(QStringLiteral("t"), 1);
    const int begin = time.indexOf("time=");
    ASSERT_GE(begin, 0);
    {
        QFile file(settings.fileName());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(time.mid(begin, time.indexOf('\n', begin) + 1 - begin));
    }
    // Taken after the line was appended, so the comparison at the end covers that line as well as
    // the earlier login.
    const QByteArray before = settingsFiles();

    auto dialog = std::make_unique<UserLoginDialog>();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(child<QCheckBox>(*dialog, "chkRememberAccount")->isChecked());
    ASSERT_EQ(child<QLineEdit>(*dialog, "userName")->text(), QStringLiteral("880002"));
    // The field already holds 880002, so the typing has to replace the text rather than add to it;
    // the login name checked below is 880001 alone.
    ASSERT_TRUE(ClientInput::typeInto(child<QLineEdit>(*dialog, "userName"), QStringLiteral("880001")));
    ASSERT_TRUE(ClientInput::typeInto(child<QLineEdit>(*dialog, "Password"), kPassword));
    TradeDialogEnvironment::onModal<SettlementInfoConfirmDialog>([](SettlementInfoConfirmDialog *statement) {
        statement->findChild<QPushButton *>(QStringLiteral("BtnAccept"))->click();
    });
    ASSERT_TRUE(ClientInput::clickCentre(child<QPushButton>(*dialog, "BtnSingleAccountLogin")));
    ASSERT_TRUE(waitFor([&] { return dialog->isEnabled() || dialog->result() == QDialog::Accepted; }, 30000));
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << message(*dialog).toStdString();
    EXPECT_EQ(TradingLoginState::loginUserName(), QStringLiteral("880001"));
    // A fatal check, because front() on an empty list is undefined. One box and an accepted dialog
    // together mean the failed save is told without failing the login.
    ASSERT_EQ(environment->boxes.size(), 1u);
    EXPECT_EQ(environment->boxes.front().title, QStringLiteral("用户登录"));
    EXPECT_EQ(environment->boxes.front().text,
              QStringLiteral("登录成功，但登录信息未能记住（用户设置文件%1无法保存，原因见日志），下次登录时需重新输入。")
                  .arg(settings.fileName()));
    // Compares both files byte for byte: a save that dropped the appended line or rewrote a single
    // entry would fail here.
    EXPECT_EQ(settingsFiles(), before);

    UserLoginDialog next;
    EXPECT_EQ(child<QLineEdit>(next, "userName")->text(), QStringLiteral("880002"));
    EXPECT_EQ(child<QLineEdit>(next, "Password")->text(), QStringLiteral("pw-880002"));
}

// "记住用户名和密码" unticked at a login forgets the password and the code
// remembered before, on disk: their lines leave the secrets file, and the
// copies beside it (an older client's settings kept before its password
// was taken, a secrets file set aside) keep none either; the next dialog
// fills neither; the account number stays, as the login dialog leaves every
// other entry.
TEST_F(AccountDialogsBrokerTest, UntickingRememberForgetsThePasswordAndCodeOnDisk)
{
    rememberBroker(1);
    UserSettingManager &settings = environment->userSettings;
    ASSERT_TRUE(settings.setLoginValues({{QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
                                         {QLatin1String(UserSettingManager::kLoginAccount), QStringLiteral("880001")},
                                         {QLatin1String(UserSettingManager::kLoginPassword), kPassword},
                                         {QLatin1String(UserSettingManager::kLoginAuthCode), kAuthCode}}));
    // Two files beside the real ones that can still hold a password: a copy of the settings with a
    // password in older form, and a set-aside duplicate of the present secrets file.
    const QString copy = settings.fileName() + QStringLiteral(".copy-20200101000000");
    const QString aside = settings.secretsFileName() + QStringLiteral(".damaged-20200101000000");
    {
        QtIniFormat qt(dataDir->path());
        QFile older(copy);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write(qt.written({{QLatin1String(UserSettingManager::kLoginAccount), QStringLiteral("880001")},
                                {QLatin1String(UserSettingManager::kLoginPassword), QStringLiteral("older-pw")}}));
        // Copied after setLoginValues, so the duplicate starts out holding the very entries that
        // the login has to remove.
        ASSERT_TRUE(QFile::copy(settings.secretsFileName(), aside));
    }
    auto dialog = std::make_unique<UserLoginDialog>();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto *remember = child<QCheckBox>(*dialog, "chkRememberAccount");
    ASSERT_TRUE(remember->isChecked());
    ASSERT_EQ(child<QLineEdit>(*dialog, "Password")->text(), kPassword);
    // Clicks 8 pixels from the left edge at half height, where the tick box is drawn. The centre
    // of a wide check box can lie beyond its label, where a click does nothing.
    QTest::mouseClick(remember, Qt::LeftButton, {}, QPoint(8, remember->height() / 2));
    ASSERT_FALSE(remember->isChecked());
    TradeDialogEnvironment::onModal<SettlementInfoConfirmDialog>([](SettlementInfoConfirmDialog *statement) {
        statement->findChild<QPushButton *>(QStringLiteral("BtnAccept"))->click();
    });
    ASSERT_TRUE(ClientInput::clickCentre(child<QPushButton>(*dialog, "BtnSingleAccountLogin")));
    ASSERT_TRUE(waitFor([&] { return dialog->isEnabled() || dialog->result() == QDialog::Accepted; }, 30000));
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << message(*dialog).toStdString();
    EXPECT_TRUE(environment->boxes.empty());

    QFile secrets(settings.secretsFileName());
    ASSERT_TRUE(secrets.open(QIODevice::ReadOnly));
    const QByteArray left = secrets.readAll();
    // Searches for the entry names and not the values, so a line left behind with an empty value
    // fails too.
    EXPECT_FALSE(left.contains("login_password_1")) << left.constData();
    EXPECT_FALSE(left.contains("login_authcode")) << left.constData();
    for (const QString &beside : {copy, aside}) {
        QFile file(beside);
        const QByteArray kept = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        EXPECT_FALSE(kept.contains("login_password_1") || kept.contains("login_authcode") || kept.contains("aes2:"))
            << beside.toStdString() << ": " << kept.constData();
    }
    // A deleted file reads as empty and would pass the loop above, so the settings copy is also
    // required to exist. No such demand is made of the set-aside secrets file.
    EXPECT_TRUE(QFile::exists(copy));
    // contains() tells a removed entry from one that is merely empty, which loginValue() alone
    // would not.
    EXPECT_FALSE(settings.contains(QLatin1String(UserSettingManager::kLoginPassword)));
    EXPECT_FALSE(settings.contains(QLatin1String(UserSettingManager::kLoginAuthCode)));
    EXPECT_EQ(settings.loginValue(UserSettingManager::kSaveLoginSingleAccountPassword).toInt(), 0);
    EXPECT_EQ(settings.loginValue(UserSettingManager::kLoginAccount).toString(), QStringLiteral("880001"));
    UserLoginDialog next;
    EXPECT_FALSE(child<QCheckBox>(next, "chkRememberAccount")->isChecked());
    EXPECT_TRUE(child<QLineEdit>(next, "Password")->text().isEmpty());
}

// Runs one login per case on the same front and expects the same end state from all of them:
// dialog open and usable, no account held, nobody logged in, nothing remembered.
TEST_F(AccountDialogsBrokerTest, BrokerRefusalsLeaveDialogOpenWithUnitText)
{
    // control is the command that sets up the fault, empty when the broker entry itself causes it.
    // text is expected in the dialog's label, boxes are the message boxes expected besides it.
    struct Case {
        const char *name;
        QString control;
        qint64 brokerId;
        QString text;
        QStringList boxes;
    };
    // The three login refusals share one label text whatever words the broker sent. Errors 3 and
    // 75 each add a box of their own, and 131 adds none.
    const Case cases[] = {
        {"authentication refused", QString(), 2, QStringLiteral("登陆失败：认证失败"), {}},
        {"login refused, error 3", QStringLiteral("refuse-login 3 不合法的登录"), 1,
         QStringLiteral("登陆失败：不合法的登录"), {QStringLiteral("不合法的登录")}},
        {"login refused, error 75", QStringLiteral("refuse-login 75 登录次数超限"), 1,
         QStringLiteral("登陆失败：不合法的登录"), {QStringLiteral("连续登录失败次数超限，登录被禁止")}},
        {"login refused, other error", QStringLiteral("refuse-login 131 密码过期"), 1,
         QStringLiteral("登陆失败：不合法的登录"), {}},
        {"funds query unanswered", QStringLiteral("silence ReqQryTradingAccount on"), 1,
         QStringLiteral("登陆失败：账户数据获取失败"), {}},
        {"statement query refused", QStringLiteral("refuse-request ReqQrySettlementInfo 1 查询失败"), 1,
         QStringLiteral("登陆失败：核算单确认失败"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults outlive the case that set them, so all three kinds are switched off before the
        // next one is set; otherwise a case could fail for its predecessor's reason.
        ASSERT_TRUE(front.control(QStringLiteral("refuse-login off")).startsWith(QStringLiteral("OK")));
        front.control(QStringLiteral("silence ReqQryTradingAccount off"));
        front.control(QStringLiteral("refuse-request ReqQrySettlementInfo off"));
        if (!c.control.isEmpty()) {
            ASSERT_TRUE(front.control(c.control).startsWith(QStringLiteral("OK")));
        }
        environment->boxes.clear();
        rememberBroker(c.brokerId);
        UserLoginDialog dialog;
        // The main window hands the broker's error ids to the open dialog.
        QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCLoginErrorId, &dialog,
                         [&dialog](const QString &key, int errorId) {
                             // An id of 0 is not handed on as an error. With the dialog as context
                             // object the connection ends with it, so a later case's signal cannot
                             // reach a dialog that is gone.
                             if (errorId != 0)
                                 dialog.loginErrorIdSlot(key, errorId);
                         });
        login(dialog);
        // Rejected is also the value a QDialog starts with, so it shows only that the dialog was
        // not accepted; the enabled check next to it shows that the login has ended.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(dialog.isEnabled());
        EXPECT_EQ(message(dialog), c.text);
        // A box may appear after the login has returned, so expected ones get up to 5 seconds.
        // Where none is expected the wait is 0 and the list is compared as it stands.
        EXPECT_TRUE(waitFor([&] { return environment->boxTexts() == c.boxes; }, c.boxes.isEmpty() ? 0 : 5000));
        EXPECT_FALSE(accountHeld());
        EXPECT_FALSE(TradingLoginState::isLoggedIn());
        // Checks that the entry is absent, not that it is 0: a successful login without
        // remembering does write 0 there.
        EXPECT_FALSE(environment->userSettings.contains(
            QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword)));
    }
}

// Closing the dialog during a running login has to be refused with a message, and the failure text
// has to replace that message at the end.
TEST_F(AccountDialogsBrokerTest, SlowLoginKeepsDialogBusy)
{
    // The funds query goes unanswered: the login takes its full poll time.
    ASSERT_TRUE(front.control(QStringLiteral("silence ReqQryTradingAccount on")).startsWith(QStringLiteral("OK")));
    rememberBroker(1);
    UserLoginDialog dialog;
    dialog.show();
    QString whileBusy;
    // Starts with the failing value, as whileBusy does by being empty, so a timer that never fires
    // fails the test.
    bool closedWhileBusy = true;
    // Set before login() so that it fires 200 ms into the login, while the unanswered query still
    // holds it up.
    QTimer::singleShot(200, &dialog, [&] {
        closedWhileBusy = dialog.close();
        whileBusy = message(dialog);
    });
    login(dialog);
    EXPECT_FALSE(closedWhileBusy);
    EXPECT_EQ(whileBusy, QStringLiteral("正在登录，请等待登录结果"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(message(dialog), QStringLiteral("登陆失败：账户数据获取失败"));
}

// Two ways for the confirmation to fail after the broker login itself worked: the user cancels, or
// the broker refuses. Either way the account must not stay held.
TEST_F(AccountDialogsBrokerTest, DeclinedOrRefusedConfirmationStopsTheAccount)
{
    rememberBroker(1);
    {
        UserLoginDialog dialog;
        TradeDialogEnvironment::onModal<SettlementInfoConfirmDialog>([](SettlementInfoConfirmDialog *statement) {
            statement->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
        });
        login(dialog);
        EXPECT_EQ(message(dialog), QStringLiteral("请求登录失败,请手动确认结算信息"));
        EXPECT_FALSE(accountHeld());
        // Stopped, and gone with the account's record: a unit still
        // running would have kept both.
        EXPECT_FALSE(manager->findUnit(UserLoginDialog::accountKey()));
        EXPECT_TRUE(manager->loggedOut(UserLoginDialog::accountKey()));
    }
    // The broker refuses the confirmation: no month is remembered.
    ASSERT_TRUE(front.control(QStringLiteral("refuse-request ReqSettlementInfoConfirm 1 拒绝确认"))
                    .startsWith(QStringLiteral("OK")));
    UserLoginDialog dialog;
    dialog.confirmAnswerWaitMs = 1500;
    TradeDialogEnvironment::onModal<SettlementInfoConfirmDialog>([](SettlementInfoConfirmDialog *statement) {
        // Ticked on purpose: the month marker is asked for, so its absence at the end is due to
        // the broker's refusal and not to an unticked box.
        statement->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
        statement->findChild<QPushButton *>(QStringLiteral("BtnAccept"))->click();
    });
    login(dialog);
    EXPECT_EQ(message(dialog), QStringLiteral("请求登录失败,确认结算信息失败"));
    EXPECT_FALSE(accountHeld());
    EXPECT_FALSE(TradingLoginState::isLoggedIn());
    EXPECT_FALSE(environment->userSettings.contains(QStringLiteral("login_phone")));
}

// Confirms two accounts one after the other in the same dialog, the first accepted and the second
// refused, and follows the result into the table, the account store and the trader data.
TEST_F(AccountDialogsBrokerTest, BatchConfirmationOfTwoAccounts)
{
    TraderDataManager &traderData = environment->traderData;
    QList<AccountModel> stored;
    for (const char *user : {"880001", "880002"}) {
        // this-> is needed because the new variable hides the fixture's account() within its own
        // initializer.
        AccountModel account = this->account(0, 1, QLatin1String(user));
        // Stored before it is added to the trader data and logged in, since the id in this model
        // is later used to find the account in both places.
        ASSERT_TRUE(environment->accounts.addAccountInfo(&account));
        ASSERT_TRUE(traderData.addAccount(account));
        ASSERT_TRUE(loggedIn(account));
        stored.append(account);
    }
    for (const AccountModel &account : stored) {
        // Both accounts must be logged in with an unconfirmed statement before the dialog is made,
        // as its table is expected to hold both rows straight away.
        EXPECT_TRUE(waitFor([&] {
            const std::optional<TraderData> data = traderData.findTraderDataByID(QString::number(account.id));
            return data && data->status == TraderStatus_Normal && data->settlementUnconfirmed;
        }));
    }
    SettlementConfirmDialog dialog;
    auto *table = child<QTableWidget>(dialog, "tblAccount");
    ASSERT_EQ(table->rowCount(), 2);
    child<QCheckBox>(dialog, "checkBox")->setChecked(true);

    // Accepted by the broker: the row turns "已确认" and the month is stored.
    table->item(0, 0)->setSelected(true);
    child<QPushButton>(dialog, "btnSettlementConfirm")->click();
    EXPECT_TRUE(waitFor([&] { return table->item(0, 1)->text() == QStringLiteral("已确认"); }));
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    // Reads the account store anew on each call, so it can be polled. An unknown id gives an empty
    // text just like an account without a memo.
    const auto memoOf = [&](qint64 id) {
        for (const AccountModel &account : environment->accounts.getAccountInfoList(QString())) {
            if (account.id == id)
                return account.memo;
        }
        return QString();
    };
    EXPECT_TRUE(waitFor([&] { return memoOf(stored[0].id) == month; }));
    // The month has to reach the copy in memory as well as the store, or the two would disagree
    // about the same account.
    EXPECT_EQ(traderData.findTraderDataByID(QString::number(stored[0].id))->account.memo, month);
    EXPECT_FALSE(child<QPushButton>(dialog, "btnSettlementConfirm")->isEnabled());

    // Refused by the broker: the row stays pending and no month is stored.
    ASSERT_TRUE(front.control(QStringLiteral("refuse-request ReqSettlementInfoConfirm 1 拒绝确认"))
                    .startsWith(QStringLiteral("OK")));
    // Drops the first row so that only the second is sent. The cell picked now is in the other
    // column, so either cell of a row has to count as choosing it.
    table->clearSelection();
    table->item(1, 1)->setSelected(true);
    child<QPushButton>(dialog, "btnSettlementConfirm")->click();
    // The count runs over the whole test: one request from the accepted row and one from this.
    // Waiting for it first makes sure that the second of silence below starts after the request
    // has arrived.
    EXPECT_TRUE(waitFor([&] { return front.received(QStringLiteral("ReqSettlementInfoConfirm")).size() == 2; }));
    // Expected to time out, so a passing run spends the full 1000 ms here.
    EXPECT_FALSE(waitFor([&] { return !memoOf(stored[1].id).isEmpty(); }, 1000));
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("待确认"));
}

// While another process holds the settings' write lock (a client stopped in
// the middle of a save), a login's save and the account dialog's save wait
// for it on the settings' own thread: the window never stands still for
// 200 ms. The login is answered when its save is refused after the wait,
// with the words it has for that; the account dialog, once the lock is let
// go, closes with the broker remembered.
TEST_F(AccountDialogsBrokerTest, TheWindowRunsWhileAnotherProcessHoldsTheSettingsLock)
{
    rememberBroker(1);
    UserSettingManager &settings = environment->userSettings;
    // Saved before the lock is taken, because afterwards a save would have to wait. The account
    // dialog is expected to leave this same broker remembered.
    ASSERT_TRUE(settings.setLoginValue(UserSettingManager::kLoginBrokerId, QStringLiteral("2")));
    // Sets both outcomes: the lock is held throughout the login, whose save gives up after 1500
    // ms, but is released about 300 ms into the account dialog's save, which then still has time
    // to succeed.
    settings.lockWaitMs = 1500;
    // A second lock object on the settings' lock file plays the other process. It is held by
    // pointer so that the timer below can release it by destroying it.
    auto held = std::make_unique<FileLock>();
    QString error;
    ASSERT_EQ(held->tryLock(settings.lockFileName(), &error), FileLock::Result::Locked) << error.toStdString();
    // The dialogs are made, and a statement shown, before the watch: the
    // first look-up of the fonts they ask for is once per process
    // (fontconfig's substitution, slow under the sanitizers) and no wait.
    auto dialog = std::make_unique<UserLoginDialog>();
    TradeLoginDialog account;
    {
        SettlementInfoConfirmDialog statement(QStringLiteral("结算单 Statement 0123456789"));
        statement.show();
        QCoreApplication::processEvents();
    }
    EventLoopWatchdog watchdog;
    TradeDialogEnvironment::onModal<SettlementInfoConfirmDialog>([](SettlementInfoConfirmDialog *statement) {
        statement->findChild<QPushButton *>(QStringLiteral("BtnAccept"))->click();
    });
    // Remembering is switched on so that the login has something to save and runs into the lock.
    login(*dialog, true);
    ASSERT_EQ(dialog->result(), QDialog::Accepted) << message(*dialog).toStdString();
    EXPECT_EQ(TradingLoginState::loginUserName(), QStringLiteral("880001"));
    EXPECT_EQ(environment->boxTexts(),
              QStringList(QStringLiteral("登录成功，但登录信息未能记住（用户设置文件%1无法保存，原因见日志），下次登录时需重新输入。")
                              .arg(settings.fileName())));

    account.findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QStringLiteral("880009"));
    account.findChild<QLineEdit *>(QStringLiteral("Password"))->setText(QStringLiteral("pw"));
    account.findChild<QPushButton *>(QStringLiteral("BtnSingleAccountLogin"))->click();
    // Started after the click: a click that waited for the lock itself would delay this timer and
    // show up as a stall.
    QTimer::singleShot(300, [&] { held.reset(); });
    ASSERT_TRUE(waitFor([&] { return account.result() == QDialog::Accepted; })) << message(account).toStdString();
    // Still the one box from the login, so the account dialog saved without a complaint.
    EXPECT_EQ(environment->boxes.size(), 1u);
    EXPECT_EQ(settings.loginValue(UserSettingManager::kLoginBrokerId).toString(), QStringLiteral("2"));
    // Had either save waited for the lock on the window's thread, the stall would be about 1500 ms
    // or 300 ms, both above the limit.
    EXPECT_LT(watchdog.longestStallMs(), 200);
}
