#include "model/BrokerModel.h"

#include <easylogging++.h>

bool BrokerModel::parseConfigEntry(const QString &entry, BrokerModel &broker)
{
    const QStringList parts = entry.split(QLatin1Char(';'));
    if (parts.size() < configEntryPartCount) {
        // Only the id is logged: the other parts carry authentication codes.
        LOG(ERROR) << QStringLiteral("券商配置项字段不足%1个（实际%2个），已忽略，ID为[%3]")
                          .arg(configEntryPartCount)
                          .arg(parts.size())
                          .arg(parts.at(0));
        return false;
    }
    bool idOk = false;
    const qint64 id = parts.at(0).trimmed().toLongLong(&idOk);
    // An id of 0 would bind the broker to accounts that have no broker yet.
    if (!idOk || id <= 0) {
        LOG(ERROR) << QStringLiteral("券商配置项的ID[%1]无效，已忽略").arg(parts.at(0));
        return false;
    }
    BrokerModel parsed;
    parsed.id = id;
    parsed.brokerCode = parts.at(1);
    parsed.brokerName = parts.at(2);
    parsed.serverType = parts.at(3);
    parsed.groupKey = parsed.brokerName.isEmpty() ? QString(QChar(0)) : parsed.brokerName.left(1);
    parsed.brokerTab = parts.at(4);
    // An empty address would only make the adapter connect to nowhere.
    parsed.tradeAddresses = parts.at(5).split(QLatin1Char(','), Qt::SkipEmptyParts);
    parsed.appId = parts.at(6);
    parsed.authCode = parts.at(7);
    parsed.productInfo = parts.at(8);
    broker = parsed;
    return true;
}
