/*
 * Builds the input rows of a login form and turns what the user entered, together with a chosen
 * broker, into the login data of an account. The broker's tab decides two things through one test:
 * whether the authentication rows are visible, and whether the typed texts or the broker's own
 * values reach the account. Nothing is kept between calls; the caller holds the widgets, the
 * broker and the account, and the shared broker list is read under its mutex.
 */
#include "form/trade/panel/AccountLoginInputs.h"

#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "manager/trade/TradeBrokerInfoManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString translated(const char *source)
{
    return QCoreApplication::translate("AccountLoginInputs", source);
}

QLabel *addCaption(QWidget *parent, QGridLayout *grid, const char *name, const QString &caption, int row,
                   int minimumHeight)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setMinimumHeight(minimumHeight);
    grid->addWidget(label, row, 0);
    return label;
}

QLineEdit *addEditor(QWidget *parent, QGridLayout *grid, const char *name, int row)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumHeight(30);
    grid->addWidget(edit, row, 1, 1, 2);
    return edit;
}

} // namespace

// Grid row r takes captionHeights[r - 1], and an authentication row takes names[2 * (r - 4)] for
// its caption and the next entry for its editor: row 5 uses height 4 and names 2 and 3. Row 0 is
// left free. The widgets are children of parent, which deletes them, so the returned pointers hold
// only while it lives.
AccountLoginInputs::Rows AccountLoginInputs::addRows(QWidget *parent, QGridLayout *grid,
                                                     const AuthenticationNames &names,
                                                     const std::array<int, 6> &captionHeights)
{
    Rows rows;
    rows.gatewayLabel = addCaption(parent, grid, "label_13", translated("交易网关"), 1, captionHeights[0]);
    rows.brokerButton = new QPushButton(parent);
    rows.brokerButton->setObjectName(QStringLiteral("brokerButton"));
    rows.brokerButton->setMinimumHeight(30);
    // Push buttons in a QDialog are auto-default, so Enter in an editor could press this one;
    // switching that off prevents it.
    rows.brokerButton->setAutoDefault(false);
    grid->addWidget(rows.brokerButton, 1, 1, 1, 2);
    rows.accountLabel = addCaption(parent, grid, "label_12", translated("资金账号"), 2, captionHeights[1]);
    rows.userName = addEditor(parent, grid, "userName", 2);
    rows.passwordLabel = addCaption(parent, grid, "label_14", translated("交易密码"), 3, captionHeights[2]);
    rows.password = addEditor(parent, grid, "Password", 3);
    rows.password->setEchoMode(QLineEdit::Password);
    rows.password->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(11);
    for (QWidget *widget : std::initializer_list<QWidget *>{rows.gatewayLabel, rows.accountLabel, rows.passwordLabel,
                                                            rows.userName, rows.password})
        widget->setFont(arial);

    rows.appIdLabel = addCaption(parent, grid, names[0], QStringLiteral("appid"), 4, captionHeights[3]);
    rows.appId = addEditor(parent, grid, names[1], 4);
    rows.authCodeLabel = addCaption(parent, grid, names[2], QStringLiteral("authCode"), 5, captionHeights[4]);
    rows.authCode = addEditor(parent, grid, names[3], 5);
    // The auth code is a secret like the password.
    rows.authCode->setEchoMode(QLineEdit::Password);
    rows.productInfoLabel = addCaption(parent, grid, names[4], QStringLiteral("productInfo"), 6, captionHeights[5]);
    rows.productInfo = addEditor(parent, grid, names[5], 6);
    rows.authenticationRows = {rows.appIdLabel, rows.appId,           rows.authCodeLabel,
                               rows.authCode,   rows.productInfoLabel, rows.productInfo};
    return rows;
}

// The whole text must be a number: "12" looks up id 12, while an empty text or "12a" fails the
// conversion and gives an empty broker without touching the list.
BrokerModel AccountLoginInputs::listedBroker(const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    return ok ? listedBroker(id) : BrokerModel();
}

// The lock covers the whole walk, and the result is a copy, so the caller may use it after the
// list has changed.
BrokerModel AccountLoginInputs::listedBroker(qint64 id)
{
    TradeBrokerInfoManager &brokers = TradeDialogServices::brokerManager();
    std::lock_guard<std::mutex> lock(brokers.brokerMutex);
    for (const BrokerModel &broker : brokers.brokerList) {
        if (broker.id == id)
            return broker;
    }
    return BrokerModel();
}

// The comparison is exact and case-sensitive. showBroker and setAuthentication both rely on it,
// which keeps the visible editors and the values taken in step.
bool AccountLoginInputs::typesAuthentication(const BrokerModel &broker)
{
    return broker.brokerTab == QLatin1String("custom");
}

// broker is written only after an accepted dialog, so a cancelled one leaves the caller's earlier
// choice as it was.
bool AccountLoginInputs::chooseBroker(QWidget *parent, BrokerModel &broker)
{
    BrokerSelectDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    broker = dialog.selectedBroker;
    return true;
}

// All three values come from one source, never a mix. For a "custom" broker a typed " abc " is
// stored as "abc"; for another broker the typed texts are ignored, even if the editors still hold
// some.
void AccountLoginInputs::setAuthentication(AccountModel &account, const BrokerModel &broker, const QString &appId,
                                           const QString &authCode, const QString &productInfo)
{
    if (typesAuthentication(broker)) {
        account.appId = appId.trimmed();
        account.authCode = authCode.trimmed();
        account.productInfo = productInfo.trimmed();
    } else {
        account.appId = broker.appId;
        account.authCode = broker.authCode;
        account.productInfo = broker.productInfo;
    }
}

// Call it again after each change of broker, since nothing here follows the broker by itself.
void AccountLoginInputs::showBroker(const BrokerModel &broker, QPushButton *button,
                                    const QList<QWidget *> &authenticationRows)
{
    button->setText(broker.brokerName);
    for (QWidget *row : authenticationRows)
        row->setVisible(typesAuthentication(broker));
}

// The checks run in the order of the messages, so a blank user name hides a missing password or
// broker. Texts of spaces alone count as missing; trimming serves the test only and the inputs
// stay unchanged. A broker id of 0 or less means that none was chosen.
QString AccountLoginInputs::missingInput(const QString &userName, const QString &password, const BrokerModel &broker)
{
    if (userName.trimmed().isEmpty())
        return QCoreApplication::translate("AccountLoginInputs", "请输入用户名");
    if (password.trimmed().isEmpty())
        return QCoreApplication::translate("AccountLoginInputs", "请输入密码");
    if (broker.id <= 0)
        return QCoreApplication::translate("AccountLoginInputs", "请选择接入点");
    return QString();
}

// The enabled state of the dialog is the only busy flag, so a caller must disable the dialog for
// the time of a login and enable it afterwards. On false neither the event nor the message was
// touched, and the close can go on.
bool AccountLoginInputs::refuseCloseWhileBusy(QWidget *dialog, QCloseEvent *event, QLabel *message)
{
    if (dialog->isEnabled())
        return false;
    event->ignore();
    message->setText(QCoreApplication::translate("AccountLoginInputs", "正在登录，请等待登录结果"));
    return true;
}
