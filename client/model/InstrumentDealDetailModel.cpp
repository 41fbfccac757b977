#include "model/InstrumentDealDetailModel.h"

// By arithmetic: QTime's reading of a time text asks the C library for the
// time zone (tzset and a stat of /etc/localtime) at every deal.
QString InstrumentDealDetailModel::tradingTimeTextOf(qint32 tradingTime)
{
    if (tradingTime < 0 || tradingTime > 999999)
        return QString();
    const int parts[] = {tradingTime / 10000, tradingTime / 100 % 100, tradingTime % 100};
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        return QString();
    QChar text[8];
    for (int n = 0; n < 3; ++n) {
        text[3 * n] = QLatin1Char(char('0' + parts[n] / 10));
        text[3 * n + 1] = QLatin1Char(char('0' + parts[n] % 10));
        if (n < 2)
            text[3 * n + 2] = QLatin1Char(':');
    }
    return QString(text, 8);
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
