#include "form/trade/panel/AccountLoginInputs.h"

#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "manager/trade/TradeBrokerInfoManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>

BrokerModel AccountLoginInputs::listedBroker(const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    return ok ? listedBroker(id) : BrokerModel();
}

BrokerModel AccountLoginInputs::listedBroker(qint64 id)
{
    TradeBrokerInfoManager &brokers = TradeDialogServices::brokerManager();
    QMutexLocker lock(&brokers.brokerMutex);
    for (const BrokerModel &broker : brokers.brokerList) {
        if (broker.id == id)
            return broker;
    }
    return BrokerModel();
}

bool AccountLoginInputs::typesAuthentication(const BrokerModel &broker)
{
    return broker.brokerTab == QLatin1String("custom");
}

bool AccountLoginInputs::chooseBroker(QWidget *parent, BrokerModel &broker)
{
    BrokerSelectDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    broker = dialog.selectedBroker;
    return true;
}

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

void AccountLoginInputs::showBroker(const BrokerModel &broker, QPushButton *button,
                                    const QList<QWidget *> &authenticationRows)
{
    button->setText(broker.brokerName);
    for (QWidget *row : authenticationRows)
        row->setVisible(typesAuthentication(broker));
}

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

bool AccountLoginInputs::refuseCloseWhileBusy(QWidget *dialog, QCloseEvent *event, QLabel *message)
{
    if (dialog->isEnabled())
        return false;
    event->ignore();
    message->setText(QCoreApplication::translate("AccountLoginInputs", "正在登录，请等待登录结果"));
    return true;
}
