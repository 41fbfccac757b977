/*
 * Takes an account's name, password, broker and authentication data and stores them as a new
 * account or as a change to an existing one. Whether traderData is set decides between the two.
 * Saving is asynchronous: a click starts the store request, its answer leads to saved() or
 * refused(), and saved() closes the dialog once the broker choice has been handled as well. While
 * m_saving is set, the confirm button is disabled and attempts to close are turned down. The
 * trader data manager is updated only after the store has accepted the account.
 */
#include "form/trade/panel/TradeLoginDialog.h"

#include "db/StoreRefusal.h"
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
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Opens the form for a new account; traderData stays null, which makes the confirm button add. The
// broker remembered from the last save is preselected if listedBroker() returns one with a
// positive id; otherwise none is chosen.
TradeLoginDialog::TradeLoginDialog(QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    setWindowTitle(tr("新增账户"));
    inputs.productInfoLabel->hide();
    inputs.productInfo->hide();
    const BrokerModel remembered = AccountLoginInputs::listedBroker(
        TradeDialogServices::userSettingManager().loginValue(UserSettingManager::kLoginBrokerId).toString());
    if (remembered.id > 0)
        chooseBroker(remembered);
}

// Opens the form for an existing account and fills it from the record. The pointer must not be
// null and is kept, not copied, so the record has to live as long as the dialog.
TradeLoginDialog::TradeLoginDialog(TraderData *account, QWidget *parent)
    : QDialog(parent)
{
    buildForm();
    const BrokerModel listed = AccountLoginInputs::listedBroker(account->account.brokerId);
    if (listed.id > 0) {
        AccountLoginInputs::showBroker(listed, inputs.brokerButton, inputs.authenticationRows);
        // The stored authentication values are filled in only for a broker for which they are
        // typed by hand.
        if (AccountLoginInputs::typesAuthentication(listed)) {
            inputs.appId->setText(account->account.appId);
            inputs.authCode->setText(account->account.authCode);
            inputs.productInfo->setText(account->account.productInfo);
        }
    }
    setWindowTitle(tr("修改账户"));
    traderData = account;
    inputs.userName->setText(account->account.accountName);
    inputs.password->setText(account->account.password);
    // The broker is read again from the broker manager whether or not it was found listed above,
    // as this member, not the button's text, is what a save uses.
    broker = TradeDialogServices::brokerManager().getBrokerInfo(account->account.brokerId);
    inputs.brokerButton->setText(broker.brokerName);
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
    // A margin of -1 leaves that side at the style's default.
    column->setContentsMargins(-1, 20, 0, 20);
    outer->addLayout(column);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_5"));
    grid->setVerticalSpacing(0);
    column->addLayout(grid);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1, 1, 2);

    // Fills inputs, which the rest of this method and both constructors use; buildForm() therefore
    // has to be their first step.
    inputs = AccountLoginInputs::addRows(this, grid,
                                         {"label_15", "lEditAppid", "label_2", "lEditAuthCode", "label",
                                          "lEditProductInfo"},
                                         {40, 40, 40, 40, 40, 40});
    inputs.gatewayLabel->setMaximumWidth(90);
    // The rows keep their room while hidden: the spacers above and below
    // would otherwise share it out, and the broker button would move from
    // under the pointer as a broker's choice shows or hides them, so that a
    // second click where it stood reached no button and the account was
    // saved at the broker chosen before.
    for (QWidget *row : qAsConst(inputs.authenticationRows)) {
        QSizePolicy policy = row->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        row->setSizePolicy(policy);
    }
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 7, 0);
    labelMsg = new QLabel(this);
    labelMsg->setObjectName(QStringLiteral("labelMsg"));
    labelMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(labelMsg, 7, 1, 1, 2);
    // Creates BtnSingleAccountLogin, so it must come before the connection below.
    addConfirmRow(column);

    connect(BtnSingleAccountLogin, &QPushButton::clicked, this, &TradeLoginDialog::singleAccountLoginButtonClicked);
    // What the settings' files held that cannot be read (moved aside) is
    // told here, where the trader saved.
    connect(&TradeDialogServices::userSettingManager(), &UserSettingManager::notice, this, [this](const QString &text) {
        TradeDialogServices::message(QMessageBox::Warning, tr("用户设置"), text, this);
    });
    connect(inputs.brokerButton, &QPushButton::clicked, this, [this] {
        BrokerModel chosen;
        // If no broker was chosen, the call returns false and the current broker stays.
        if (AccountLoginInputs::chooseBroker(this, chosen))
            chooseBroker(chosen);
    });
}

void TradeLoginDialog::addConfirmRow(QVBoxLayout *column)
{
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
}

// Changes the stored broker and what the form shows together, so that the account is saved at the
// broker the trader sees.
void TradeLoginDialog::chooseBroker(const BrokerModel &chosen)
{
    broker = chosen;
    AccountLoginInputs::showBroker(broker, inputs.brokerButton, inputs.authenticationRows);
}

// Checks the input, starts the save and locks the form. Both save methods return true once a
// request is under way; false means that nothing was sent and labelMsg already gives the reason.
void TradeLoginDialog::singleAccountLoginButtonClicked()
{
    const QString missing = AccountLoginInputs::missingInput(inputs.userName->text(), inputs.password->text(), broker);
    if (!missing.isEmpty()) {
        labelMsg->setText(missing);
        return;
    }
    if (!(traderData ? modifyAccount() : addAccount()))
        return;
    // The store answers when it has written the account; the window runs
    // meanwhile, and a second click would store it twice.
    m_saving = true;
    BtnSingleAccountLogin->setEnabled(false);
    labelMsg->setText(tr("正在保存..."));
}

void TradeLoginDialog::reject()
{
    // Closed before the answer, the account stored would be listed nowhere.
    if (m_saving) {
        labelMsg->setText(tr("正在保存，请等待保存结果"));
        return;
    }
    QDialog::reject();
}

// Second stage of a save, entered after the account itself has been stored. A failure here
// concerns only the remembered broker, so it gives a warning and the dialog is still accepted.
void TradeLoginDialog::saved()
{
    // The broker is remembered on the settings' own thread; the dialog stays
    // saving, the window running, until it is.
    TradeDialogServices::userSettingManager().setLoginValuesLater(
        {{QLatin1String(UserSettingManager::kLoginBrokerId), QString::number(broker.id)}}, QStringList(), this,
        [this](bool stored) {
            // Cleared before the warning and accept(): the save is over, and closing need not be
            // held back any longer.
            m_saving = false;
            if (!stored) {
                TradeDialogServices::message(QMessageBox::Warning, windowTitle(),
                                             tr("账户已保存，但所选的接入点未能记住（用户设置文件%1无法保存，原因见日志），"
                                                "下次新增账户时需重新选择。")
                                                 .arg(TradeDialogServices::userSettingManager().fileName()),
                                             this);
            }
            accept();
        });
}

// Ends a save the store turned down: the form stays open with its input, the reason is shown and
// the button works again for another try.
void TradeLoginDialog::refused(const QString &words)
{
    m_saving = false;
    BtnSingleAccountLogin->setEnabled(true);
    labelMsg->setText(words);
}

// Starts from a copy of the record and replaces the login fields, so id, ratio and the other
// values are kept. traderData itself is not written; the manager's record changes after the store
// has accepted. It always returns true, as there is no check here that could stop the request.
bool TradeLoginDialog::modifyAccount()
{
    AccountModel changed = traderData->account;
    changed.accountName = inputs.userName->text().trimmed();
    changed.password = inputs.password->text().trimmed();
    AccountLoginInputs::setAuthentication(changed, broker, inputs.appId->text(), inputs.authCode->text(),
                                          inputs.productInfo->text());
    changed.brokerId = broker.id;
    // The answer can come when the dialog is gone; the guarded pointer is then null and the
    // callback returns without touching it.
    QPointer<TradeLoginDialog> self(this);
    TradeDialogServices::accountManager().updateAccountInfo(
        changed, TradeAccountInfoManager::Login, [self, changed](bool stored, const QString &words, qint64) {
            if (!self)
                return;
            if (!stored) {
                self->refused(StoreRefusal::shown(tr("修改账号失败") + changed.accountName, words));
                return;
            }
            // Through the manager, which guards the record against the
            // engines' threads.
            // Only the login's fields: a tick or a ratio stored meanwhile
            // stays.
            TraderDataManager &traders = TradeDialogServices::traderDataManager();
            // The manager's key is the id as text, 12 becoming "12". The record is fetched anew,
            // and withFields() puts the login fields of changed onto its present state. If the
            // account is no longer there, this step is skipped and the save still finishes.
            if (const TraderDataManager::TraderData *record = traders.getAccount(QString::number(changed.id)))
                traders.editAccount(
                    TradeAccountInfoManager::withFields(record->account, changed, TradeAccountInfoManager::Login));
            self->saved();
        });
    return true;
}

// Stores a new account under the logged-in main account, unless that main account already has the
// same name at the same broker.
bool TradeLoginDialog::addAccount()
{
    const QString name = inputs.userName->text().trimmed();
    const QString mainAccountName = TradingLoginState::loginUserName();
    TradeAccountInfoManager &accounts = TradeDialogServices::accountManager();
    for (const AccountModel &stored : accounts.getAccountInfoList(mainAccountName)) {
        // Name and broker must both match: with "1001" stored at broker 3, typing " 1001 " for
        // broker 3 is refused because the name is trimmed, while "1001" at broker 4 is accepted.
        if (stored.accountName == name && stored.brokerId == broker.id) {
            labelMsg->setText(tr("无法重复添加账号") + name);
            return false;
        }
    }
    AccountModel account;
    account.mainAccountName = mainAccountName;
    account.brokerId = broker.id;
    account.accountName = name;
    account.password = inputs.password->text().trimmed();
    AccountLoginInputs::setAuthentication(account, broker, inputs.appId->text(), inputs.authCode->text(),
                                          inputs.productInfo->text());
    account.ratio = 1.0;
    QPointer<TradeLoginDialog> self(this);
    accounts.addAccountInfo(account, [self, account](bool stored, const QString &words, qint64 id) {
        AccountModel added = account;
        // The id comes with the store's answer; the manager must be given the account with it,
        // since later changes look the record up by this id.
        added.id = id;
        if (!stored) {
            if (self)
                self->refused(StoreRefusal::shown(tr("添加账号失败") + added.accountName, words));
            return;
        }
        // Stored whether the dialog is still open or not: the trader data
        // takes it so that the account table lists it.
        TraderData *record = TradeDialogServices::traderDataManager().addAccount(added);
        // From here on the dialog's own members are needed, so a closed dialog ends the callback
        // after the account has been listed.
        if (!self)
            return;
        self->traderData = record;
        self->saved();
    });
    return true;
}

// Handles closing by the window frame. A running save is tested first and the event is ignored;
// otherwise refuseCloseWhileBusy() may turn the close down, and only if it does not is the event
// passed to QDialog.
void TradeLoginDialog::closeEvent(QCloseEvent *event)
{
    if (m_saving) {
        event->ignore();
        labelMsg->setText(tr("正在保存，请等待保存结果"));
        return;
    }
    if (!AccountLoginInputs::refuseCloseWhileBusy(this, event, labelMsg))
        QDialog::closeEvent(event);
}
