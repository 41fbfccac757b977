#include "form/trade/panel/AccountLoginInputs.h"

#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/TradeDialogServices.h"
#include "manager/trade/TradeBrokerInfoManager.h"

#include <QMutexLocker>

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
