#pragma once

#include "form/trade/panel/AccountLoginInputs.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/AccountModel.h"
#include "model/BrokerModel.h"

#include <QDialog>

class LOCTradeCommandBase;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

// Logs the trader in while the client has no login. The page "单账户登录"
// logs one broker account in (the single-account login): starts it in the
// trade engine under TradeAccountInfoManager::singleLoginAccountId, has a
// pending settlement statement confirmed, records the login in
// TradingLoginState and, when asked, remembers the inputs; the password and
// the auth code only enciphered (UserSettingManager). Remembering is off
// until the trader ticks it once; a login without it forgets the password
// and the code remembered before. The page "多账户登录" records a
// multi-account login under a user name and starts nothing: the main window
// then lists the accounts stored under that name in the trading window,
// where the trader adds, starts and confirms them. The name is remembered
// for the next login.
//
// Threads: GUI thread only. The login nests event loops (the engine's start,
// the statement dialog) and then waits for the broker's answer to the
// confirmation without one, and for the save of what it remembers, which
// runs on the settings' own thread; the dialog stays disabled meanwhile and
// refuses to close.
class UserLoginDialog : public QDialog, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    explicit UserLoginDialog(QWidget *parent = nullptr);
    ~UserLoginDialog() override;

    // The key under which the engine and the trader data know the account.
    static QString accountKey();
    // The month of a confirmation month marker ("account;yyyyMM") when it
    // names that account, else empty.
    static QString exemptMonth(const QString &marker, const QString &accountName);

    void settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &confirm,
                                      bool pending) override;

    // How long the login waits for the broker's answer to its confirmation.
    int confirmAnswerWaitMs = 10000;

public slots:
    void singleAccountLoginButtonClicked();
    void multiAccountLoginButtonClicked();
    void loginErrorIdSlot(QString accountKey, int errorId);

signals:
    void singleAccountLoginShieldButtonSignal();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    QWidget *buildLogo();
    // The tab "单账户登录" beside the logo; the grid its rows go into.
    QGridLayout *addLoginPage();
    // The message line, "记住用户名和密码" and the login button below the rows.
    void addLoginButton(QWidget *page, QGridLayout *grid);
    // The tab "多账户登录": the user name, what the login does, its message
    // line and its login button.
    void addMultiAccountPage();
    void chooseBroker(const BrokerModel &broker);
    AccountModel loginRecord() const;
    void started(LOCTradeCommandBase *command);
    void confirmed(LOCTradeCommandBase *command, bool noConfirmThisMonth);
    void endConfirmAnswerWait();
    void stop(const QString &failureText);
    void finish(bool noConfirmThisMonth);
    // The login's save answered: the login recorded, the trader told when it
    // was not remembered, the dialog accepted.
    void rememberAnswered(bool stored);
    void fail(const QString &text, bool removeAccount);

    BrokerModel broker;
    QString confirmMonthMarker;
    AccountModel record;
    // Runs while the login waits for the broker's answer to its
    // confirmation; the dialog listens to the trader data meanwhile.
    QTimer *confirmAnswerTimer = nullptr;
    bool confirmAnswerNoConfirmThisMonth = false;

    AccountLoginInputs::Rows inputs;
    QTabWidget *tabWidget = nullptr;
    QLabel *labelMsg = nullptr;
    QLineEdit *mainAccountName = nullptr;
    QLabel *labelMultiMsg = nullptr;
    QPushButton *BtnMultiAccountLogin = nullptr;
    QCheckBox *chkRememberAccount = nullptr;
    QPushButton *BtnSingleAccountLogin = nullptr;
};
