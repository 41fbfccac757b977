#include "form/trade/panel/UserLoginDialog.h"

#include "form/trade/panel/TradeDialogFixture.h"
#include "platform/FileLock.h"
#include "support/ChildRun.h"
#include "support/ClientInput.h"
#include "support/UserSettingFiles.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include <unistd.h>

namespace {

// Set in a child run of this program: the settings file whose locks the
// child holds.
const char *const kChildVariable = "VK_LOGIN_DIALOG_LOCKS_CHILD";

// Holds the settings' write lock and Qt's lock of the settings file (a
// client stopped in the middle of a save) until told.
[[noreturn]] void holdSettingsLocks(const QString &settingsPath)
{
    FileLock lock;
    QString error;
    if (lock.tryLock(settingsPath + QStringLiteral(".write.lock"), &error) != FileLock::Result::Locked)
        ::_exit(3);
    QLockFile qtLock(settingsPath + QStringLiteral(".lock"));
    if (!qtLock.tryLock(0))
        ::_exit(4);
    std::printf("locked\n");
    std::fflush(stdout);
    char go[8] = {};
    std::fgets(go, sizeof go, stdin);
    ::_exit(0);
}

class UserLoginDialogTest : public TradeDialogFixture
{
protected:
    void SetUp() override
    {
        const QString child = qEnvironmentVariable(kChildVariable);
        if (!child.isEmpty())
            holdSettingsLocks(child);
        TradeDialogFixture::SetUp();
        loadBrokers({QStringLiteral("1;9999;模拟一;VKTSIM;mn;127.0.0.1:41205;brokerapp;brokerauth;brokerinfo")});
    }

    template <class W>
    static W *child(QWidget &dialog, const char *name)
    {
        return dialog.findChild<W *>(QLatin1String(name));
    }
    static QString message(QWidget &dialog) { return child<QLabel>(dialog, "labelMsg")->text(); }
    static void login(QWidget &dialog, const QString &user, const QString &password)
    {
        child<QLineEdit>(dialog, "userName")->setText(user);
        child<QLineEdit>(dialog, "Password")->setText(password);
        child<QPushButton>(dialog, "BtnSingleAccountLogin")->click();
    }
};

} // namespace

// The left half names the program, its text whole within the half.
TEST_F(UserLoginDialogTest, LogoColumnNamesTheProgram)
{
    UserLoginDialog dialog;
    dialog.show();
    auto *logo = child<QWidget>(dialog, "logoWidget");
    ASSERT_NE(logo, nullptr);
    auto *name = child<QLabel>(dialog, "labelProduct");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("Pelmor风控"));
    EXPECT_TRUE(name->isVisible());
    EXPECT_TRUE(logo->rect().contains(QRect(name->mapTo(logo, QPoint()), name->size())));
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width());
    EXPECT_GE(name->height(), name->fontMetrics().height());
}

TEST_F(UserLoginDialogTest, ExemptMonthOfMarker)
{
    struct Case {
        const char *marker;
        const char *account;
        const char *month;
    };
    const Case cases[] = {
        {"880001;202612", "880001", "202612"},
        {"880001;202612", "8800011", ""},
        {"88000;202612", "880001", ""},
        {"880001;202612;x", "880001", ""},
        {"", "880001", ""},
        {";202612", "", "202612"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.marker);
        EXPECT_EQ(UserLoginDialog::exemptMonth(QLatin1String(c.marker), QLatin1String(c.account)),
                  QLatin1String(c.month));
    }
}

TEST_F(UserLoginDialogTest, RememberingOffByDefaultBrokerStillRestored)
{
    {
        UserLoginDialog dialog;
        EXPECT_FALSE(child<QCheckBox>(dialog, "chkRememberAccount")->isChecked());
        EXPECT_TRUE(child<QPushButton>(dialog, "brokerButton")->text().isEmpty());
        // No broker chosen: the authentication rows are shown.
        EXPECT_FALSE(child<QLineEdit>(dialog, "lineEditAppid")->isHidden());
    }
    UserSettingManager &settings = environment->userSettings;
    settings.setLoginValue(UserSettingManager::kLoginSingleAccountBrokerId, QStringLiteral("1"));
    settings.setLoginValue(UserSettingManager::kLoginAccount, QStringLiteral("880001"));
    settings.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("sim123456"));
    {
        UserLoginDialog dialog;
        EXPECT_EQ(child<QPushButton>(dialog, "brokerButton")->text(), QStringLiteral("模拟一"));
        EXPECT_TRUE(child<QLineEdit>(dialog, "lineEditAppid")->isHidden());
        EXPECT_TRUE(child<QLineEdit>(dialog, "userName")->text().isEmpty());
        EXPECT_TRUE(child<QLineEdit>(dialog, "Password")->text().isEmpty());
    }
    settings.setLoginValue(UserSettingManager::kSaveLoginSingleAccountPassword, 1);
    UserLoginDialog dialog;
    EXPECT_TRUE(child<QCheckBox>(dialog, "chkRememberAccount")->isChecked());
    EXPECT_EQ(child<QLineEdit>(dialog, "userName")->text(), QStringLiteral("880001"));
    EXPECT_EQ(child<QLineEdit>(dialog, "Password")->text(), QStringLiteral("sim123456"));
}

TEST_F(UserLoginDialogTest, RefusalsBeforeTheEngine)
{
    UserLoginDialog dialog;
    login(dialog, QStringLiteral(" "), QStringLiteral("pw"));
    EXPECT_EQ(message(dialog), QStringLiteral("请输入用户名"));
    login(dialog, QStringLiteral("880001"), QStringLiteral("  "));
    EXPECT_EQ(message(dialog), QStringLiteral("请输入密码"));
    login(dialog, QStringLiteral("880001"), QStringLiteral("pw"));
    EXPECT_EQ(message(dialog), QStringLiteral("请选择接入点"));

    environment->userSettings.setLoginValue(UserSettingManager::kLoginSingleAccountBrokerId, QStringLiteral("1"));
    AccountModel held;
    held.id = TradeAccountInfoManager::singleLoginAccountId;
    ASSERT_TRUE(environment->traderData.addAccount(held));
    UserLoginDialog again;
    login(again, QStringLiteral("880001"), QStringLiteral("pw"));
    EXPECT_EQ(message(again), QStringLiteral("该账号已经登录"));
    EXPECT_TRUE(again.isEnabled());
    EXPECT_FALSE(TradingLoginState::isLoggedIn());
    EXPECT_FALSE(environment->userSettings.contains(
        QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword)));
}

TEST_F(UserLoginDialogTest, LoginErrorIds)
{
    struct Case {
        int errorId;
        QStringList texts;
        QDialog::DialogCode result;
    };
    const Case cases[] = {
        {3, {QStringLiteral("不合法的登录")}, QDialog::Rejected},
        {75, {QStringLiteral("连续登录失败次数超限，登录被禁止")}, QDialog::Rejected},
        {4, {}, QDialog::Rejected},
        {0, {}, QDialog::Accepted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.errorId);
        environment->boxes.clear();
        UserLoginDialog dialog;
        dialog.loginErrorIdSlot(QStringLiteral("9"), c.errorId);
        EXPECT_EQ(boxTexts(), c.texts);
        for (const auto &box : environment->boxes)
            EXPECT_EQ(box.title, QStringLiteral("用户登录"));
        EXPECT_EQ(dialog.result(), c.result);
    }
}

TEST_F(UserLoginDialogTest, CloseGuardWhileBusy)
{
    UserLoginDialog dialog;
    dialog.show();
    dialog.setEnabled(false);
    EXPECT_FALSE(dialog.close());
    EXPECT_EQ(message(dialog), QStringLiteral("正在登录，请等待登录结果"));
    dialog.setEnabled(true);
    EXPECT_TRUE(dialog.close());
}

// The page "多账户登录": a user name typed and Return logs in under it
// (a multi-account login, nothing started), remembered for the next dialog;
// a blank name is refused on the page.
TEST_F(UserLoginDialogTest, MultiAccountLoginUnderAUserName)
{
    UserLoginDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *tabs = child<QTabWidget>(dialog, "tabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("单账户登录"));
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    ASSERT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("多账户登录"));

    auto *name = child<QLineEdit>(dialog, "mainAccountName");
    ASSERT_TRUE(name->isVisible());
    EXPECT_TRUE(name->text().isEmpty());
    ASSERT_TRUE(ClientInput::typeInto(name, QStringLiteral("  ")));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(child<QLabel>(dialog, "labelMultiMsg")->text(), QStringLiteral("请输入用户名"));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(TradingLoginState::isLoggedIn());

    ASSERT_TRUE(ClientInput::typeInto(name, QStringLiteral(" trader1 ")));
    QTest::keyClick(name, Qt::Key_Return);
    // Accepted once the name is saved, on the settings' own thread.
    EXPECT_FALSE(dialog.isEnabled());
    EXPECT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(TradingLoginState::loginType(), TradingLoginState::LoginType_MultiAccount);
    EXPECT_EQ(TradingLoginState::loginUserName(), QStringLiteral("trader1"));
    // Nothing was started and the single-account page's entries stay unwritten.
    EXPECT_TRUE(engine.unitsSnapshot().isEmpty());
    EXPECT_TRUE(environment->traderData.getAllTraderData().isEmpty());
    EXPECT_FALSE(environment->userSettings.contains(
        QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword)));

    TradingLoginState::clearLogin();
    UserLoginDialog again;
    EXPECT_EQ(child<QLineEdit>(again, "mainAccountName")->text(), QStringLiteral("trader1"));
    // It opens on the page of the last login.
    auto *tabsAgain = child<QTabWidget>(again, "tabWidget");
    EXPECT_EQ(tabsAgain->tabText(tabsAgain->currentIndex()), QStringLiteral("多账户登录"));
}

// A remembered password damaged in its file fills no field, in the secrets
// file as this client writes it or in the settings file as an older client
// left it (in quotes, its base64 ending in '='): a ';' or ',' in its prefix,
// a line break in its prefix or its base64, a quote, a byte of no UTF-8
// character, a quote damaged or text after it once made it read as clear
// text, which was filled in as the password. With the bytes put back it
// fills the field again.
TEST_F(UserLoginDialogTest, APasswordDamagedInItsFileFillsNoField)
{
    UserSettingManager &settings = environment->userSettings;
    settings.setLoginValue(UserSettingManager::kSaveLoginSingleAccountPassword, 1);
    settings.setLoginValue(UserSettingManager::kLoginAccount, QStringLiteral("880001"));
    settings.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("sim123"));
    const auto text = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto store = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const QByteArray secrets = text(settings.secretsFileName());
    const QByteArray stored = secrets.mid(secrets.indexOf("login_password_1=aes2:") + 17).trimmed();
    ASSERT_TRUE(stored.startsWith("aes2:") && stored.endsWith('=')) << secrets.constData();
    const QByteArray quoted = '"' + stored + '"';
    const QByteArray settingsText = text(settings.fileName());
    const auto changed = [](QByteArray value, int place, const char *bytes) {
        return value.replace(place < 0 ? value.size() + place : place, 1, bytes);
    };
    const struct {
        const char *name;
        bool olderClient;
        QByteArray value;
    } damages[] = {
        {"';' for the colon", false, changed(stored, 4, ";")},
        {"',' for the colon", false, changed(stored, 4, ",")},
        {"a line break for the colon", false, changed(stored, 4, "\n")},
        {"a carriage return in the prefix", false, changed(stored, 2, "\r")},
        {"a quote for the first letter", false, changed(stored, 0, "\"")},
        {"a byte of no UTF-8 character", false, changed(stored, 1, "\xe9")},
        {"a line break in the base64", false, changed(stored, 20, "\n")},
        {"the opening quote damaged", true, changed(quoted, 0, "x")},
        {"the closing quote a high byte", true, changed(quoted, -1, "\xe9")},
        {"text after the closing quote", true, quoted + " x"},
        {"a line break in the quoted base64", true, changed(quoted, 30, "\r\n")},
    };
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.name);
        if (damage.olderClient)
            store(settings.fileName(), settingsText + "login_password_1=" + damage.value + "\n");
        else
            store(settings.secretsFileName(), "login_password_1=" + damage.value + "\n");
        UserLoginDialog dialog;
        EXPECT_EQ(child<QLineEdit>(dialog, "userName")->text(), QStringLiteral("880001"));
        EXPECT_EQ(child<QLineEdit>(dialog, "Password")->text(), QString());
        store(settings.fileName(), settingsText);
        store(settings.secretsFileName(), secrets);
    }
    UserLoginDialog dialog;
    EXPECT_EQ(child<QLineEdit>(dialog, "Password")->text(), QStringLiteral("sim123"));
}

// A password of the secrets file that no key reads and that is no password
// in clear (a ';' for its prefix's colon) fills no field when the login
// dialog reads it: the file as it stood is kept beside it, the trader is
// told there, the files named, and the other entries still fill theirs.
TEST_F(UserLoginDialogTest, APasswordKeptAsideIsToldWhereTheTraderLogsIn)
{
    UserSettingManager &settings = environment->userSettings;
    ASSERT_TRUE(settings.setLoginValues({{QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
                                         {QLatin1String(UserSettingManager::kLoginAccount), QStringLiteral("880001")},
                                         {QLatin1String(UserSettingManager::kLoginPassword), QStringLiteral("sim123")},
                                         {QLatin1String(UserSettingManager::kLoginAuthCode), QStringLiteral("code1")}}));
    QByteArray damaged;
    {
        QFile file(settings.secretsFileName());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        damaged = file.readAll().replace("login_password_1=aes2:", "login_password_1=aes2;");
        ASSERT_TRUE(file.resize(0) && file.write(damaged) == damaged.size());
    }
    UserLoginDialog dialog;
    EXPECT_EQ(child<QLineEdit>(dialog, "userName")->text(), QStringLiteral("880001"));
    EXPECT_EQ(child<QLineEdit>(dialog, "Password")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(dialog, "lineEditAuthCode")->text(), QStringLiteral("code1"));
    ASSERT_EQ(environment->boxes.size(), 1u);
    const TradeDialogEnvironment::Box &box = environment->boxes.front();
    EXPECT_EQ(box.title, QStringLiteral("用户设置"));
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("保存密码的文件%1中的login_password_1既无法解密也不像明文，按未保存处理；"
                                                   "原文件已整个另存为%1.damaged-")
                                        .arg(settings.secretsFileName())))
        << box.text.toStdString();
    QFile aside(box.text.mid(box.text.lastIndexOf(settings.secretsFileName() + QStringLiteral(".damaged-"))));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << aside.fileName().toStdString();
    EXPECT_EQ(aside.readAll(), damaged);
    // Read once, told once.
    UserLoginDialog again;
    EXPECT_EQ(environment->boxes.size(), 1u);
    EXPECT_EQ(child<QLineEdit>(again, "lineEditAuthCode")->text(), QStringLiteral("code1"));
}

// A secrets file with a line Qt cannot read and nothing else to write
// again (a '#' comment beside a setting of another name: what unticking
// leaves beside a hand-added comment) is set aside once, however often the
// login dialog reads it: one copy as it stood, one box; the next dialog
// makes neither.
TEST_F(UserLoginDialogTest, TheDialogsReadsOfADamagedFileMakeOneCopyAndOneBox)
{
    UserSettingManager &settings = environment->userSettings;
    const QByteArray damaged = "# mine\nmine=1\n";
    {
        QFile file(settings.secretsFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(damaged) == damaged.size());
    }
    const QFileInfo secrets(settings.secretsFileName());
    const auto asides = [&] {
        return QDir(secrets.absolutePath()).entryList({secrets.fileName() + QStringLiteral(".damaged-*")}, QDir::Files);
    };
    {
        UserLoginDialog dialog;
    }
    ASSERT_EQ(asides().size(), 1);
    EXPECT_EQ(UserSettingFiles::text(secrets.absolutePath() + QLatin1Char('/') + asides().first()), damaged);
    ASSERT_EQ(environment->boxes.size(), 1u);
    EXPECT_TRUE(environment->boxes.front().text.contains(asides().first())) << environment->boxes.front().text.toStdString();
    UserLoginDialog again;
    EXPECT_EQ(asides().size(), 1);
    EXPECT_EQ(environment->boxes.size(), 1u);
}

// A file only ever replaced whole needs no lock to be read: while another
// process holds the settings' write lock and Qt's lock of the settings file
// (a client stopped in the middle of a save), the login dialog's reads of
// the remembered login wait on neither and fill the password, from the
// secrets file, and from the settings file where an older client left it
// (its taking left for a later call, the file as it was).
TEST_F(UserLoginDialogTest, TheDialogsReadsWaitOnNoLockAnotherProcessHolds)
{
    UserSettingManager &settings = environment->userSettings;
    ASSERT_TRUE(settings.setLoginValues({{QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
                                         {QLatin1String(UserSettingManager::kLoginAccount), QStringLiteral("880001")},
                                         {QLatin1String(UserSettingManager::kLoginPassword), QStringLiteral("sim123")}}));
    const std::unique_ptr<QProcess> holder = ChildRun::start(kChildVariable, settings.fileName());
    // The test program's own lines come first.
    bool locked = false;
    while (!locked && (holder->canReadLine() || holder->waitForReadyRead(60000)))
        locked = holder->readLine() == "locked\n";
    ASSERT_TRUE(locked) << holder->readAllStandardError().toStdString();
    for (const bool olderClientsFile : {false, true}) {
        SCOPED_TRACE(olderClientsFile ? "an older client's password in the settings file" : "the secrets file");
        if (olderClientsFile) {
            QFile file(settings.fileName());
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("login_password_1=sim456\n");
        }
        const QByteArray before = UserSettingFiles::text(settings.fileName());
        // The lock stays held by the other process: a read that waited for
        // it would take the whole wait, which no dialog's making comes near
        // (some 200 ms under the race detector on a busy machine). The
        // quickest of three.
        qint64 quickest = std::numeric_limits<qint64>::max();
        for (int opened = 0; opened < 3; ++opened) {
            QElapsedTimer took;
            took.start();
            UserLoginDialog dialog;
            quickest = std::min(quickest, took.elapsed());
            EXPECT_EQ(child<QLineEdit>(dialog, "userName")->text(), QStringLiteral("880001"));
            EXPECT_EQ(child<QLineEdit>(dialog, "Password")->text(),
                      olderClientsFile ? QStringLiteral("sim456") : QStringLiteral("sim123"));
        }
        EXPECT_LT(quickest, settings.lockWaitMs.load());
        EXPECT_EQ(UserSettingFiles::text(settings.fileName()), before);
    }
    holder->write("go\n");
    EXPECT_TRUE(holder->waitForFinished(60000));
}
