#include "model/InstrumentDealDetailModel.h"

#include <QTime>

QString InstrumentDealDetailModel::tradingTimeTextOf(qint32 tradingTime)
{
    if (tradingTime < 0 || tradingTime > 999999)
        return QString();
    const QTime time = QTime::fromString(QStringLiteral("%1").arg(tradingTime, 6, 10, QLatin1Char('0')),
                                         QStringLiteral("hhmmss"));
    return time.isValid() ? time.toString(QStringLiteral("hh:mm:ss")) : QString();
}

QString InstrumentDealDetailModel::propertyTextOf(qint32 property)
{
    switch (property) {
    case 0:
        return QStringLiteral("双开");
    case 1:
        return QStringLiteral("开仓");
    case 2:
        return QStringLiteral("平仓");
    case 3:
        return QStringLiteral("换手");
    case 4:
        return QStringLiteral("双平");
    default:
        return QStringLiteral("未知");
    }
}
