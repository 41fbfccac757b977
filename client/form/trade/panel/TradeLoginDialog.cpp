#include "form/trade/panel/TradeLoginDialog.h"

#include "form/trade/panel/AccountLoginInputs.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "manager/UserSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "manager/trade/TradingLoginState.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

TradeLoginDialog::TradeLoginDialog(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(tr("新增账户"));
    label->hide();
    lEditProductInfo->hide();
    const BrokerModel remembered = AccountLoginInputs::listedBroker(
        TradeDialogServices::userSettingManager().loginValue(UserSettingManager::kLoginBrokerId).toString());
    if (remembered.id > 0)
        chooseBroker(remembered);
}

TradeLoginDialog::TradeLoginDialog(TraderData *account, QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    const BrokerModel listed = AccountLoginInputs::listedBroker(account->account.brokerId);
    if (listed.id > 0) {
        AccountLoginInputs::showBroker(listed, brokerButton, authenticationRows);
        if (AccountLoginInputs::typesAuthentication(listed)) {
            lEditAppid->setText(account->account.appId);
            lEditAuthCode->setText(account->account.authCode);
            lEditProductInfo->setText(account->account.productInfo);
        }
    }
    setWindowTitle(tr("修改账户"));
    traderData = account;
    userName->setText(account->account.accountName);
    Password->setText(account->account.password);
    broker = TradeDialogServices::brokerManager().getBrokerInfo(account->account.brokerId);
    brokerButton->setText(broker.brokerName);
}

TradeLoginDialog::~TradeLoginDialog() = default;

void TradeLoginDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TradeLoginDialog"));
    resize(402, 333);
    setMaximumSize(635, 333);
    setSizeGripEnabled(false);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("verticalLayout_4"));
    column->setContentsMargins(-1, 20, 0, 20);
    outer->addLayout(column);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_5"));
    grid->setVerticalSpacing(0);
    column->addLayout(grid);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1, 1, 2);

    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(11);
    const auto addLabel = [this, grid](const char *name, const QString &text, int row) {
        auto *widget = new QLabel(text, this);
        widget->setObjectName(QLatin1String(name));
        widget->setMinimumHeight(40);
        grid->addWidget(widget, row, 0);
        return widget;
    };
    const auto addEdit = [this, grid](const char *name, int row) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumHeight(30);
        grid->addWidget(edit, row, 1, 1, 2);
        return edit;
    };
    QLabel *gateway = addLabel("label_13", tr("交易网关"), 1);
    gateway->setMaximumWidth(90);
    brokerButton = new QPushButton(this);
    brokerButton->setObjectName(QStringLiteral("brokerButton"));
    brokerButton->setMinimumHeight(30);
    brokerButton->setAutoDefault(false);
    grid->addWidget(brokerButton, 1, 1, 1, 2);
    QLabel *account = addLabel("label_12", tr("资金账号"), 2);
    userName = addEdit("userName", 2);
    QLabel *password = addLabel("label_14", tr("交易密码"), 3);
    Password = addEdit("Password", 3);
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    for (QWidget *widget : {static_cast<QWidget *>(gateway), static_cast<QWidget *>(account),
                            static_cast<QWidget *>(password), static_cast<QWidget *>(userName),
                            static_cast<QWidget *>(Password)})
        widget->setFont(arial);
    label_15 = addLabel("label_15", QStringLiteral("appid"), 4);
    lEditAppid = addEdit("lEditAppid", 4);
    label_2 = addLabel("label_2", QStringLiteral("authCode"), 5);
    lEditAuthCode = addEdit("lEditAuthCode", 5);
    // The auth code is a secret like the password.
    lEditAuthCode->setEchoMode(QLineEdit::Password);
    label = addLabel("label", QStringLiteral("productInfo"), 6);
    lEditProductInfo = addEdit("lEditProductInfo", 6);
    authenticationRows = {label_15, lEditAppid, label_2, lEditAuthCode, label, lEditProductInfo};
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0);
    labelMsg = new QLabel(this);
    labelMsg->setObjectName(QStringLiteral("labelMsg"));
    labelMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(labelMsg, 7, 1, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    buttons->setContentsMargins(-1, 0, -1, -1);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    BtnSingleAccountLogin = new QPushButton(tr("确认"), this);
    BtnSingleAccountLogin->setObjectName(QStringLiteral("BtnSingleAccountLogin"));
    BtnSingleAccountLogin->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    BtnSingleAccountLogin->setMinimumHeight(30);
    BtnSingleAccountLogin->setMaximumWidth(90);
    QFont agency(QStringLiteral("Agency FB"));
    agency.setPointSize(11);
    BtnSingleAccountLogin->setFont(agency);
    buttons->addWidget(BtnSingleAccountLogin);
    column->addLayout(buttons);

    connect(BtnSingleAccountLogin, &QPushButton::clicked, this, &TradeLoginDialog::singleAccountLoginButtonClicked);
    connect(brokerButton, &QPushButton::clicked, this, [this] {
        BrokerModel chosen;
        if (AccountLoginInputs::chooseBroker(this, chosen))
            chooseBroker(chosen);
    });
}

void TradeLoginDialog::chooseBroker(const BrokerModel &chosen)
{
    broker = chosen;
    AccountLoginInputs::showBroker(broker, brokerButton, authenticationRows);
}

void TradeLoginDialog::singleAccountLoginButtonClicked()
{
    const QString missing = AccountLoginInputs::missingInput(userName->text(), Password->text(), broker);
    if (!missing.isEmpty()) {
        labelMsg->setText(missing);
        return;
    }
    if (!(traderData ? modifyAccount() : addAccount()))
        return;
    TradeDialogServices::userSettingManager().setLoginValue(UserSettingManager::kLoginBrokerId,
                                                            QString::number(broker.id));
    accept();
}

bool TradeLoginDialog::modifyAccount()
{
    AccountModel changed = traderData->account;
    changed.accountName = userName->text().trimmed();
    changed.password = Password->text().trimmed();
    AccountLoginInputs::setAuthentication(changed, broker, lEditAppid->text(), lEditAuthCode->text(),
                                          lEditProductInfo->text());
    changed.brokerId = broker.id;
    if (!TradeDialogServices::accountManager().updateAccountInfo(changed)) {
        labelMsg->setText(tr("修改账号失败") + changed.accountName);
        return false;
    }
    // Through the manager, which guards the record against the engines'
    // threads.
    TradeDialogServices::traderDataManager().editAccount(changed);
    return true;
}

bool TradeLoginDialog::addAccount()
{
    const QString name = userName->text().trimmed();
    const QString mainAccountName = TradingLoginState::loginUserName();
    TradeAccountInfoManager &accounts = TradeDialogServices::accountManager();
    for (const AccountModel &stored : accounts.getAccountInfoList(mainAccountName)) {
        if (stored.accountName == name && stored.brokerId == broker.id) {
            labelMsg->setText(tr("无法重复添加账号") + name);
            return false;
        }
    }
    AccountModel account;
    account.mainAccountName = mainAccountName;
    account.brokerId = broker.id;
    account.accountName = name;
    account.password = Password->text().trimmed();
    AccountLoginInputs::setAuthentication(account, broker, lEditAppid->text(), lEditAuthCode->text(),
                                          lEditProductInfo->text());
    account.ratio = 1.0;
    if (!accounts.addAccountInfo(&account)) {
        labelMsg->setText(tr("添加账号失败") + name);
        return false;
    }
    traderData = TradeDialogServices::traderDataManager().addAccount(account);
    return true;
}

void TradeLoginDialog::closeEvent(QCloseEvent *event)
{
    if (!AccountLoginInputs::refuseCloseWhileBusy(this, event, labelMsg))
        QDialog::closeEvent(event);
}
