#include "form/trade/panel/UserLoginDialog.h"

#include "form/trade/panel/TradeDialogFixture.h"
#include "support/ClientInput.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class UserLoginDialogTest : public TradeDialogFixture
{
protected:
    void SetUp() override
    {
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
    EXPECT_FALSE(environment->userSettings.settings->contains(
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
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(TradingLoginState::loginType(), TradingLoginState::LoginType_MultiAccount);
    EXPECT_EQ(TradingLoginState::loginUserName(), QStringLiteral("trader1"));
    // Nothing was started and the single-account page's entries stay unwritten.
    EXPECT_TRUE(engine.unitsSnapshot().isEmpty());
    EXPECT_TRUE(environment->traderData.getAllTraderData().isEmpty());
    EXPECT_FALSE(environment->userSettings.settings->contains(
        QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword)));

    TradingLoginState::clearLogin();
    UserLoginDialog again;
    EXPECT_EQ(child<QLineEdit>(again, "mainAccountName")->text(), QStringLiteral("trader1"));
    // It opens on the page of the last login.
    auto *tabsAgain = child<QTabWidget>(again, "tabWidget");
    EXPECT_EQ(tabsAgain->tabText(tabsAgain->currentIndex()), QStringLiteral("多账户登录"));
}

// A remembered password whose "aes2:" prefix was damaged in the settings file
// fills no field: a ';' or ',' in its place, a line break, a quote or a byte
// of no UTF-8 character once made it read as "aes2", "ae" or nothing, and
// that was filled in as the password. With the byte put back it fills the
// field again.
TEST_F(UserLoginDialogTest, APasswordDamagedInTheFileFillsNoField)
{
    UserSettingManager &settings = environment->userSettings;
    settings.setLoginValue(UserSettingManager::kSaveLoginSingleAccountPassword, 1);
    settings.setLoginValue(UserSettingManager::kLoginAccount, QStringLiteral("880001"));
    settings.setLoginValue(UserSettingManager::kLoginPassword, QStringLiteral("sim12"));
    const QString path = settings.settings->fileName();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray genuine = file.readAll();
    file.close();
    const int prefix = genuine.indexOf("login_password_1=aes2:") + 17;
    ASSERT_GT(prefix, 16);
    QDateTime written = QFileInfo(path).lastModified();
    // The file as it stands from now on; a time of its own makes the settings
    // read it again (Qt takes a file of the same size and time as unchanged).
    // The bytes are flushed before the time is set: written at close, they
    // would stamp the file with the clock's coarse tick, which two stores a
    // few milliseconds apart can share.
    const auto store = [&](const QByteArray &text) {
        QFile stored(path);
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(stored.write(text), text.size());
        ASSERT_TRUE(stored.flush());
        written = written.addSecs(10);
        ASSERT_TRUE(stored.setFileTime(written, QFileDevice::FileModificationTime));
        stored.close();
        ASSERT_EQ(QFileInfo(path).lastModified(), written);
        settings.settings->sync();
    };
    const struct {
        int place;
        char byte;
    } damages[] = {{4, ';'}, {4, ','}, {4, '\n'}, {2, '\r'}, {0, ';'}, {0, '"'}, {1, '\xe9'}, {3, '\\'}};
    for (const auto &damage : damages) {
        SCOPED_TRACE(QByteArray(1, damage.byte).toPercentEncoding().constData());
        QByteArray damaged = genuine;
        damaged[prefix + damage.place] = damage.byte;
        store(damaged);
        UserLoginDialog dialog;
        EXPECT_EQ(child<QLineEdit>(dialog, "userName")->text(), QStringLiteral("880001"));
        EXPECT_EQ(child<QLineEdit>(dialog, "Password")->text(), QString());
    }
    store(genuine);
    UserLoginDialog dialog;
    EXPECT_EQ(child<QLineEdit>(dialog, "Password")->text(), QStringLiteral("sim12"));
}
