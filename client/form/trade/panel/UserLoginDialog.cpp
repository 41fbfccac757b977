/*
 * Runs the trading login dialog, with one page for a single account and one for a main account
 * name. A single login adds the account to the trader data, starts it at the engine, checks that
 * its unit runs and has an open settlement statement confirmed before the login is saved and the
 * dialog accepted. The steps are chained by callbacks and share the record built at the button
 * press, while the dialog stays disabled. A step that fails goes through fail or stop, which
 * enable the dialog for another try. The other page only saves the name and accepts.
 */
#include "form/trade/panel/UserLoginDialog.h"

#include "form/trade/panel/AccountLoginInputs.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeCommandUnitBase.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/UserSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "manager/trade/TradingLoginState.h"
#include "util/LogManager.h"
#include "util/StringUtil.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Despite the key's name, the value is an account name, a semicolon and a month: the account whose
// statements need no confirming in that month. finish writes it and exemptMonth reads it.
const char *const kLoginPhone = "login_phone";
// The user name of the last multi-account login; not a secret.
const char *const kLoginMainAccountName = "login_MainAccountName";
// The kind of the last login (TradingLoginState's type): the dialog opens on
// its page again.
const char *const kLoginLastType = "login_LastType";

QFont familyFont(const QString &family, int points)
{
    QFont result(family);
    result.setPointSize(points);
    return result;
}
} // namespace

UserLoginDialog::UserLoginDialog(QWidget *parent)
    : QDialog(parent)
{
    // Creates the widgets, so it has to run before the code below fills and connects them.
    buildForm();
    labelMsg->clear();
    UserSettingManager &settings = TradeDialogServices::userSettingManager();
    // What the settings' files held that cannot be read (moved aside, kept
    // out) is told here, where the trader reads and saves them.
    connect(&settings, &UserSettingManager::notice, this, [this](const QString &text) {
        TradeDialogServices::message(QMessageBox::Warning, tr("用户设置"), text, this);
    });
    // Read once per dialog; loginRecord compares it with the account name typed at the time of the
    // login.
    confirmMonthMarker = settings.loginValue(QLatin1String(kLoginPhone)).toString();
    connect(BtnSingleAccountLogin, &QPushButton::clicked, this, &UserLoginDialog::singleAccountLoginButtonClicked);
    connect(BtnMultiAccountLogin, &QPushButton::clicked, this, &UserLoginDialog::multiAccountLoginButtonClicked);
    mainAccountName->setText(settings.loginValue(QLatin1String(kLoginMainAccountName)).toString());
    // Page 1 is the multi-account page, as buildForm adds it second. Its currentChanged connection
    // exists by now, so this also makes that page's login button the default.
    if (settings.loginValue(QLatin1String(kLoginLastType)).toInt() == TradingLoginState::LoginType_MultiAccount)
        tabWidget->setCurrentIndex(1);
    connect(inputs.brokerButton, &QPushButton::clicked, this, [this] {
        BrokerModel chosen;
        if (AccountLoginInputs::chooseBroker(this, chosen))
            chooseBroker(chosen);
    });
    const BrokerModel remembered = AccountLoginInputs::listedBroker(
        settings.loginValue(UserSettingManager::kLoginSingleAccountBrokerId).toString());
    // Only an id above 0 counts as a broker found; otherwise none is chosen and the trader has to
    // pick one.
    if (remembered.id > 0)
        chooseBroker(remembered);
    // Off unless the trader asked for it at an earlier login.
    if (settings.loginValue(UserSettingManager::kSaveLoginSingleAccountPassword, 0).toInt() != 0) {
        chkRememberAccount->setChecked(true);
        inputs.userName->setText(settings.loginValue(UserSettingManager::kLoginAccount).toString());
        inputs.password->setText(settings.loginValue(UserSettingManager::kLoginPassword).toString());
        inputs.appId->setText(settings.loginValue(UserSettingManager::kLoginAppId).toString());
        inputs.authCode->setText(settings.loginValue(UserSettingManager::kLoginAuthCode).toString());
        inputs.productInfo->setText(settings.loginValue(UserSettingManager::kLoginProductInfo).toString());
    } else {
        chkRememberAccount->setChecked(false);
        inputs.userName->clear();
        inputs.password->clear();
    }
    confirmAnswerTimer = new QTimer(this);
    confirmAnswerTimer->setSingleShot(true);
    connect(confirmAnswerTimer, &QTimer::timeout, this, [this] {
        // The wait is ended before the logout is requested, so an answer that comes in late can no
        // longer finish a login that is being undone.
        endConfirmAnswerWait();
        stop(tr("请求登录失败,确认结算信息失败"));
    });
    // The engine's log texts go straight to the message label during a login. started relies on
    // this when it fails with an empty text.
    connect(&TradeDialogServices::tradeEngine(), &LOCTradeProcessManager::signalLOCTraderLog, this,
            [this](const QString &, const QString &text) { labelMsg->setText(text); });
}

// The dialog can be destroyed while it still waits for the broker's answer; the trader data must
// not keep a listener that no longer exists.
UserLoginDialog::~UserLoginDialog()
{
    TradeDialogServices::traderDataManager().removeSingleAccountListener(this);
}

// The fixed single-login id as text, the form in which the engine and the trader data look
// accounts up.
QString UserLoginDialog::accountKey()
{
    return QString::number(TradeAccountInfoManager::singleLoginAccountId);
}

// Gives the month stored in the marker if it belongs to this account, otherwise an empty text. The
// marker "demo;x" yields x for demo and nothing for another name; an empty marker, or one with two
// semicolons, does not split into two parts and yields nothing.
QString UserLoginDialog::exemptMonth(const QString &marker, const QString &accountName)
{
    const QStringList parts = marker.split(QLatin1Char(';'));
    return parts.size() == 2 && parts.first() == accountName ? parts.last() : QString();
}

void UserLoginDialog::buildForm()
{
    // A name set before the form is built is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("UserLoginDialog"));
    setWindowTitle(tr("登录"));
    resize(635, 333);
    setMaximumSize(635, 333);
    setSizeGripEnabled(false);

    QGridLayout *grid = addLoginPage();
    // The grid is nested in the page's own layout, so its parent widget is the page. This holds
    // only because addLoginPage has already added the grid to that layout.
    QWidget *page = grid->parentWidget();
    inputs = AccountLoginInputs::addRows(page, grid,
                                         {"labelAppid", "lineEditAppid", "labelAuthCode", "lineEditAuthCode",
                                          "labelProductInfo", "lineEditProductInfo"},
                                         {32, 32, 30, 32, 32, 32});
    inputs.brokerButton->setMaximumWidth(1600);
    for (QLabel *label : {inputs.appIdLabel, inputs.authCodeLabel, inputs.productInfoLabel})
        label->setMinimumWidth(70);
    addLoginButton(page, grid);
    addMultiAccountPage();
}

// The program's picture and name, so that the left half of the dialog says
// what the trader logs into instead of standing empty.
QWidget *UserLoginDialog::buildLogo()
{
    auto *logoWidget = new QWidget(this);
    logoWidget->setObjectName(QStringLiteral("logoWidget"));
    logoWidget->setFixedWidth(300);
    logoWidget->setAttribute(Qt::WA_StyledBackground);
    // The selector names this one widget, so the background colour does not spread to the labels
    // inside it.
    logoWidget->setStyleSheet(QStringLiteral("QWidget#logoWidget{background-color:#101b2b;}"));
    auto *layout = new QVBoxLayout(logoWidget);
    layout->addStretch(1);
    const QPixmap icon(QStringLiteral(":/VorbekClient/pelmor.ico"));
    // Without the picture the name stands alone; the equal stretches above and below keep it
    // centred either way.
    if (!icon.isNull()) {
        auto *picture = new QLabel(logoWidget);
        picture->setObjectName(QStringLiteral("labelLogo"));
        picture->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        picture->setAlignment(Qt::AlignCenter);
        layout->addWidget(picture);
    }
    auto *name = new QLabel(tr("Pelmor风控"), logoWidget);
    name->setObjectName(QStringLiteral("labelProduct"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("color:#f0f0f0;background:transparent;border:none;"));
    QFont nameFont = name->font();
    nameFont.setPointSize(18);
    nameFont.setBold(true);
    name->setFont(nameFont);
    layout->addWidget(name);
    layout->addStretch(1);
    return logoWidget;
}

// Lays the dialog out in two halves, logo and tabs, and returns the grid of the single-account
// page for the caller to fill. It also creates tabWidget, so it must run before
// addMultiAccountPage.
QGridLayout *UserLoginDialog::addLoginPage()
{
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->addWidget(buildLogo());
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout_4"));
    column->setContentsMargins(-1, 0, 20, 0);
    outer->addLayout(column);
    tabWidget = new QTabWidget(this);
    tabWidget->setObjectName(QStringLiteral("tabWidget"));
    column->addWidget(tabWidget);
    auto *page = new QWidget(tabWidget);
    page->setObjectName(QStringLiteral("tab_4"));
    tabWidget->addTab(page, tr("单账户登录"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    pageLayout->setSpacing(6);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_5"));
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    pageLayout->addLayout(grid);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    return grid;
}

void UserLoginDialog::addLoginButton(QWidget *page, QGridLayout *grid)
{
    // These two rows take up the spare height, which keeps the message, the check box and the
    // button together at the bottom. The input rows have to stay above row 7.
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 0);
    labelMsg = new QLabel(page);
    labelMsg->setObjectName(QStringLiteral("labelMsg"));
    labelMsg->setAlignment(Qt::AlignCenter);
    // The height is reserved while the label is empty, so a message appearing does not move the
    // button.
    labelMsg->setMinimumHeight(28);
    grid->addWidget(labelMsg, 9, 0, 1, 3);
    chkRememberAccount = new QCheckBox(tr("记住用户名和密码"), page);
    chkRememberAccount->setObjectName(QStringLiteral("chkRememberAccount"));
    chkRememberAccount->setMinimumHeight(30);
    chkRememberAccount->setFont(familyFont(QStringLiteral("Arial"), 10));
    grid->addWidget(chkRememberAccount, 10, 0, 1, 3);
    BtnSingleAccountLogin = new QPushButton(tr("登录"), page);
    BtnSingleAccountLogin->setObjectName(QStringLiteral("BtnSingleAccountLogin"));
    BtnSingleAccountLogin->setMinimumSize(150, 40);
    BtnSingleAccountLogin->setFont(familyFont(QStringLiteral("Agency FB"), 11));
    grid->addWidget(BtnSingleAccountLogin, 11, 0, 1, 3);
}

void UserLoginDialog::addMultiAccountPage()
{
    auto *page = new QWidget(tabWidget);
    page->setObjectName(QStringLiteral("tab_5"));
    tabWidget->addTab(page, tr("多账户登录"));
    auto *grid = new QGridLayout(page);
    grid->setObjectName(QStringLiteral("gridLayout_6"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(6);
    grid->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed), 0, 0);
    auto *caption = new QLabel(tr("用户名"), page);
    caption->setObjectName(QStringLiteral("labelMainAccountName"));
    caption->setMinimumHeight(40);
    caption->setFont(familyFont(QStringLiteral("Arial"), 11));
    grid->addWidget(caption, 1, 0);
    mainAccountName = new QLineEdit(page);
    mainAccountName->setObjectName(QStringLiteral("mainAccountName"));
    mainAccountName->setMinimumHeight(30);
    mainAccountName->setFont(familyFont(QStringLiteral("Arial"), 11));
    grid->addWidget(mainAccountName, 1, 1);
    auto *hint = new QLabel(tr("登录后，交易窗口的账户表列出该用户名下保存的账户。"
                               "右键账户表“新增账户”添加账户，“修改倍率”设定各账户的下单倍率，"
                               "“启动所有账户”登录全部账户；勾选的账户一同下单。"),
                            page);
    hint->setObjectName(QStringLiteral("labelMultiHint"));
    hint->setWordWrap(true);
    grid->addWidget(hint, 2, 0, 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    labelMultiMsg = new QLabel(page);
    labelMultiMsg->setObjectName(QStringLiteral("labelMultiMsg"));
    labelMultiMsg->setAlignment(Qt::AlignCenter);
    labelMultiMsg->setMinimumHeight(28);
    grid->addWidget(labelMultiMsg, 4, 0, 1, 2);
    BtnMultiAccountLogin = new QPushButton(tr("登录"), page);
    BtnMultiAccountLogin->setObjectName(QStringLiteral("BtnMultiAccountLogin"));
    BtnMultiAccountLogin->setMinimumSize(150, 40);
    BtnMultiAccountLogin->setFont(familyFont(QStringLiteral("Agency FB"), 11));
    grid->addWidget(BtnMultiAccountLogin, 5, 0, 1, 2);
    // Return on this page logs in under the name typed; the single-account
    // page keeps its own keys.
    connect(tabWidget, &QTabWidget::currentChanged, this,
            [this, page](int index) { BtnMultiAccountLogin->setDefault(tabWidget->widget(index) == page); });
}

// Both the remembered broker and one picked by hand come through here, so the stored broker and
// what the form shows for it change together.
void UserLoginDialog::chooseBroker(const BrokerModel &chosen)
{
    broker = chosen;
    AccountLoginInputs::showBroker(broker, inputs.brokerButton, inputs.authenticationRows);
}

// Builds the account from the form as it stands at the button press. It carries the fixed
// single-login id, so two single logins cannot be held side by side.
AccountModel UserLoginDialog::loginRecord() const
{
    AccountModel account;
    account.id = TradeAccountInfoManager::singleLoginAccountId;
    account.brokerId = broker.id;
    account.accountName = inputs.userName->text().trimmed();
    // Spaces around the password are dropped, as they are for the name; a password that begins or
    // ends with one is sent without it.
    account.password = inputs.password->text().trimmed();
    AccountLoginInputs::setAuthentication(account, broker, inputs.appId->text(), inputs.authCode->text(),
                                          inputs.productInfo->text());
    // The memo carries the exempt month, which the trading window later compares with the current
    // one to confirm statements by itself. It stays empty for an account the marker does not name.
    account.memo = exemptMonth(confirmMonthMarker, account.accountName);
    account.ratio = 1.0;
    return account;
}

void UserLoginDialog::singleAccountLoginButtonClicked()
{
    const QString missing = AccountLoginInputs::missingInput(inputs.userName->text(), inputs.password->text(), broker);
    if (!missing.isEmpty()) {
        labelMsg->setText(missing);
        return;
    }
    // Kept as a member because the later steps delete, stop or remember exactly this account,
    // whatever the input fields hold by then.
    record = loginRecord();
    // The trader data's copy is the current account from the start.
    AccountModel kept = record;
    kept.current = true;
    TraderDataManager &traderData = TradeDialogServices::traderDataManager();
    // Refused when the trader data already holds the account. Nothing has been started yet, so the
    // dialog stays enabled and there is nothing to undo.
    if (!traderData.addAccount(kept)) {
        labelMsg->setText(tr("该账号已经登录"));
        return;
    }
    const BrokerModel listed = TradeDialogServices::brokerManager().getBrokerInfo(record.brokerId);
    // Set before the start request. A broker that is not in the list, with an id below 1, counts
    // as not outer.
    traderData.setAccountOuter(accountKey(), listed.id >= 1 && listed.brokerTab == QLatin1String("outersim"));
    // Blocks a second press until the login ends; fail enables the dialog again, and a success
    // closes it.
    setEnabled(false);
    labelMsg->setText(tr("连接成功，正在登录..."));
    // The engine answers later and the dialog may be gone by then, in which case the answer is
    // dropped.
    const QPointer<UserLoginDialog> receiver(this);
    TradeDialogServices::tradeEngine().startTrading({record}, [receiver](LOCTradeCommandBase *command) {
        if (receiver)
            receiver->started(command);
    });
}

// Common end of a failed attempt. removeAccount is true where the account has to leave the trader
// data, so that the next press can add it again; an empty text leaves the label as it is.
void UserLoginDialog::fail(const QString &text, bool removeAccount)
{
    if (removeAccount)
        TradeDialogServices::traderDataManager().deleteAccount(record);
    setEnabled(true);
    if (!text.isEmpty())
        labelMsg->setText(text);
}

void UserLoginDialog::started(LOCTradeCommandBase *command)
{
    // The cast is unchecked and relies on startTrading answering with a unit command; a null
    // command stays null and is caught on the next line.
    auto *start = static_cast<LOCTradeCommandUnitBase *>(command);
    if (!start || !start->failedAccounts.isEmpty()) {
        fail(tr("请求登录失败"), true);
        return;
    }
    // A start without failed accounts is not yet taken as a login: the unit's state is read only
    // after this pause.
    StringUtil::waitWithEvents(1000);
    LOCTradeProcessManager &engine = TradeDialogServices::tradeEngine();
    const std::shared_ptr<LOCTradeProcessUnit> unit = engine.findUnit(accountKey());
    // The 7 is the state assumed when the engine has no such unit. It must differ from
    // UnitState_Running, or a missing unit would pass as logged in.
    if ((unit ? unit->lifecycle().unitState() : 7) != LOCTradeProcessUnit::UnitState_Running) {
        // labelMsg keeps the unit's own failure text.
        fail(QString(), true);
        return;
    }
    // This is a copy taken now, so its settlement flag does not change later; confirmed has to
    // look the account up again.
    const std::optional<TraderData> account = TradeDialogServices::traderDataManager().findTraderDataByID(accountKey());
    if (!account) {
        // Nothing was found in the trader data, so there is no record to remove.
        fail(tr("请求登录失败,找不到可交易的席位"), false);
        return;
    }
    if (!account->settlementUnconfirmed) {
        // With no open statement the trader was not asked anything, so no exempt month is to be
        // saved.
        finish(false);
        return;
    }
    SettlementInfoConfirmDialog statement(account->settlementInfo, this);
    if (statement.exec() != QDialog::Accepted) {
        // The unit is already running at this point, so turning the statement down has to log the
        // account out at the engine, not just reset the form.
        stop(tr("请求登录失败,请手动确认结算信息"));
        return;
    }
    // Copied out, because the statement dialog is a local and is gone when the engine answers.
    const bool noConfirmThisMonth = statement.noConfirmThisMonth;
    const QPointer<UserLoginDialog> receiver(this);
    engine.settlementInfoConfirm(accountKey(), [receiver, noConfirmThisMonth](LOCTradeCommandBase *confirmation) {
        if (receiver)
            receiver->confirmed(confirmation, noConfirmThisMonth);
    });
}

// Handles the engine's answer to the confirmation request. A failure here logs the account out; a
// success leads to finish, at once or after the broker's answer.
void UserLoginDialog::confirmed(LOCTradeCommandBase *command, bool noConfirmThisMonth)
{
    if (!command || command->result != 0) {
        stop(tr("请求登录失败,确认结算信息失败"));
        return;
    }
    // The request only went out. The login ends once the broker has accepted
    // it (only then is the month remembered); a confirmation the broker
    // refused or left unanswered leaves an account that could not trade.
    const std::optional<TraderData> account = TradeDialogServices::traderDataManager().findTraderDataByID(accountKey());
    // The broker's answer may have come before this callback. The listener would then wait for a
    // notice that has already passed, so the login finishes at once.
    if (account && !account->settlementUnconfirmed) {
        finish(noConfirmThisMonth);
        return;
    }
    // Kept for settlementInfoConfirmChanged, whose notice does not carry the trader's choice.
    confirmAnswerNoConfirmThisMonth = noConfirmThisMonth;
    TradeDialogServices::traderDataManager().addSingleAccountListener(this);
    // From here either the listener or the timer ends the wait, whichever comes first.
    confirmAnswerTimer->start(confirmAnswerWaitMs);
}

// Stops the timer and the listening together, so that only one of the two outcomes is acted on.
void UserLoginDialog::endConfirmAnswerWait()
{
    confirmAnswerTimer->stop();
    TradeDialogServices::traderDataManager().removeSingleAccountListener(this);
}

void UserLoginDialog::settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &, bool pending)
{
    // Notices can also concern other accounts, or say that the statement is still open; those
    // leave the wait running. The timer check lets an answer count only once.
    if (!confirmAnswerTimer->isActive() || pending || account->tradeId != accountKey())
        return;
    endConfirmAnswerWait();
    finish(confirmAnswerNoConfirmThisMonth);
}

// Undoes a login whose unit is already running: the engine stops it first, and only then is the
// record deleted and the reason shown.
void UserLoginDialog::stop(const QString &failureText)
{
    const QPointer<UserLoginDialog> receiver(this);
    TradeDialogServices::tradeEngine().stopTrading({record}, [receiver, failureText](LOCTradeCommandBase *command) {
        if (!receiver)
            return;
        if (!command || command->result != 0) {
            // The account could not be stopped, so its record stays in the trader data, and the
            // text about the failed logout replaces the original reason.
            receiver->fail(tr("请求注销失败,需要重启程序！"), false);
            return;
        }
        receiver->fail(failureText, true);
    });
}

void UserLoginDialog::finish(bool noConfirmThisMonth)
{
    // One save: either the whole login is remembered or nothing of it. Not
    // remembered, the password and the code stored before are forgotten on
    // disk too, not only passed over by the next dialog.
    QVariantMap remembered{{QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 0}};
    QStringList forgotten{QLatin1String(UserSettingManager::kLoginPassword),
                          QLatin1String(UserSettingManager::kLoginAuthCode)};
    if (chkRememberAccount->isChecked()) {
        // The password and the code are about to be written again, so they must not also be on the
        // list of values to forget.
        forgotten.clear();
        remembered = {
            {QLatin1String(UserSettingManager::kSaveLoginSingleAccountPassword), 1},
            {QLatin1String(UserSettingManager::kLoginAccount), record.accountName},
            {QLatin1String(UserSettingManager::kLoginPassword), record.password},
            {QLatin1String(UserSettingManager::kLoginAppId), record.appId},
            {QLatin1String(UserSettingManager::kLoginAuthCode), record.authCode},
            {QLatin1String(UserSettingManager::kLoginProductInfo), record.productInfo},
            {QLatin1String(UserSettingManager::kLoginSingleAccountBrokerId), QString::number(record.brokerId)},
        };
    }
    // Has to come after the block above, which assigns a whole new map and would drop this entry.
    // If the trader did not choose the exemption, a marker stored earlier is left untouched.
    if (noConfirmThisMonth) {
        // There is one marker, so exempting this account replaces the exemption of another. The
        // part after the semicolon is the year and month in six digits, the same format the
        // trading window compares with.
        remembered.insert(QLatin1String(kLoginPhone),
                          record.accountName + QLatin1Char(';') +
                              QDate::currentDate().toString(QStringLiteral("yyyyMM")));
    }
    remembered.insert(QLatin1String(kLoginLastType), int(TradingLoginState::LoginType_SingleAccount));
    // Saved on the settings' own thread: the dialog stays disabled, the
    // window running, while another program holds the settings' locks.
    TradeDialogServices::userSettingManager().setLoginValuesLater(remembered, forgotten, this,
                                                                  [this](bool stored) { rememberAnswered(stored); });
}

// Runs whether or not the save worked. The account is already logged in, so a failed save only
// brings a warning and the dialog is accepted all the same.
void UserLoginDialog::rememberAnswered(bool stored)
{
    TradingLoginState::setLoginInfo(record.accountName, TradingLoginState::LoginType_SingleAccount);
    if (!stored) {
        // The two texts differ in what the trader will meet next time: empty fields if the login
        // was to be remembered, the old values still filled in if it was to be forgotten.
        const QString text = chkRememberAccount->isChecked()
                                 ? tr("登录成功，但登录信息未能记住（用户设置文件%1无法保存，原因见日志），"
                                      "下次登录时需重新输入。")
                                 : tr("登录成功，但未能取消记住登录信息（用户设置文件%1无法保存，原因见日志），"
                                      "下次打开登录窗口时仍会填入之前记住的账号和密码。");
        TradeDialogServices::message(QMessageBox::Warning, tr("用户登录"),
                                     text.arg(TradeDialogServices::userSettingManager().fileName()), this);
    }
    accept();
}

// No account is started and no password is asked for here. The name is saved and set as the login,
// and TradingWindowLogins lists the accounts stored under it.
void UserLoginDialog::multiAccountLoginButtonClicked()
{
    const QString name = mainAccountName->text().trimmed();
    if (name.isEmpty()) {
        labelMultiMsg->setText(tr("请输入用户名"));
        return;
    }
    // Nothing else taken in until the name is saved (or refused).
    setEnabled(false);
    TradeDialogServices::userSettingManager().setLoginValuesLater(
        {
            {QLatin1String(kLoginMainAccountName), name},
            {QLatin1String(kLoginLastType), int(TradingLoginState::LoginType_MultiAccount)},
        },
        QStringList(), this, [this, name](bool stored) {
            // Set whether or not the name could be saved: the login holds for this session, and
            // only the prefilled name is lost.
            TradingLoginState::setLoginInfo(name, TradingLoginState::LoginType_MultiAccount);
            if (!stored) {
                TradeDialogServices::message(QMessageBox::Warning, tr("用户登录"),
                                             tr("登录成功，但用户名未能记住（用户设置文件%1无法保存，原因见日志），"
                                                "下次登录时需重新输入。")
                                                 .arg(TradeDialogServices::userSettingManager().fileName()),
                                             this);
            }
            accept();
        });
}

// Code 0 accepts the dialog, while 3 and 75 show their message and leave it open. Any other code
// changes nothing.
void UserLoginDialog::loginErrorIdSlot(QString, int errorId)
{
    switch (errorId) {
    case 0:
        LogManager::instance()->addLog(LogLevelInfo, tr("登录成功"));
        accept();
        break;
    case 3:
        TradeDialogServices::message(QMessageBox::Critical, tr("用户登录"), tr("不合法的登录"));
        break;
    case 75:
        TradeDialogServices::message(QMessageBox::Critical, tr("用户登录"), tr("连续登录失败次数超限，登录被禁止"));
        break;
    default:
        break;
    }
}

void UserLoginDialog::closeEvent(QCloseEvent *event)
{
    // When the helper returns true the close event goes no further; otherwise the dialog closes in
    // the usual way.
    if (!AccountLoginInputs::refuseCloseWhileBusy(this, event, labelMsg))
        QDialog::closeEvent(event);
}
