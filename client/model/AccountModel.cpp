/*
 * Formats an account for logs, filling its texts in together so a "%1" inside one stays literal.
 */
#include "model/AccountModel.h"

QString AccountModel::toString() const
{
    return QStringLiteral("ID:%1 brokerId:%2 accountName:%3 brokerCd:%4 appid:%5")
        .arg(id)
        .arg(brokerId)
        .arg(accountName, brokerCode, appId);
}
