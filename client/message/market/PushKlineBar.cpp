#include "message/market/PushKlineBar.h"

#include "message/market/MarketPriceRange.h"
#include "message/market/PushValueReader.h"
#include "model/sinalKlineData.h"

#include <QJsonArray>

#include <easylogging++.h>

#include <utility>

namespace {

qint16 int16At(const QJsonObject &bar, const char *key)
{
    return qint16(PushValueReader::lenientInt(bar.value(QLatin1String(key))));
}

qint32 int32At(const QJsonObject &bar, const char *key)
{
    return qint32(PushValueReader::lenientInt(bar.value(QLatin1String(key))));
}

double numberAt(const QJsonObject &bar, const char *key)
{
    return PushValueReader::lenientNumber(bar.value(QLatin1String(key)));
}

} // namespace

PushKlineBar PushKlineBar::fromJson(const QJsonObject &bar)
{
    PushKlineBar result;
    result.kLineType = int16At(bar, "kLineType");
    result.customValue = int16At(bar, "customValue");
    result.year = int16At(bar, "year");
    result.month = int16At(bar, "month");
    result.day = int16At(bar, "day");
    result.hour = int16At(bar, "hour");
    result.minute = int16At(bar, "minute");
    result.second = int16At(bar, "second");
    result.high = numberAt(bar, "high");
    result.open = numberAt(bar, "open");
    result.low = numberAt(bar, "low");
    result.close = numberAt(bar, "close");
    result.settlement = numberAt(bar, "settlement");
    result.volume = int32At(bar, "volume");
    result.turnover = numberAt(bar, "turnover");
    result.oi = numberAt(bar, "oi");
    result.endDate = int32At(bar, "endDate");
    result.endTime = int32At(bar, "endTime");
    return result;
}

QVector<PushKlineBar> PushKlineBar::listFromKlines(const QJsonValue &klines)
{
    QVector<PushKlineBar> bars;
    const QJsonObject byKey = klines.toObject();
    if (byKey.isEmpty())
        return bars;
    const QJsonValue first = byKey.constBegin().value();
    if (!first.isArray())
        return bars;
    const QJsonArray elements = first.toArray();
    bars.reserve(elements.size());
    for (int n = 0; n < elements.size(); ++n) {
        const QJsonValue element = elements.at(n);
        if (!element.isObject())
            continue;
        const PushKlineBar bar = fromJson(element.toObject());
        if (const char *price = bar.priceBeyondAFloat()) {
            LOG(ERROR) << QStringLiteral("K线推送的第%1根K线的%2超出浮点数所能表示的范围，已丢弃该K线")
                              .arg(n + 1)
                              .arg(QLatin1String(price));
            continue;
        }
        bars.append(bar);
    }
    return bars;
}

const char *PushKlineBar::priceBeyondAFloat() const
{
    const std::pair<const char *, double> prices[] = {
        {"high", high}, {"open", open}, {"low", low}, {"close", close}, {"settlement", settlement}};
    for (const auto &price : prices) {
        if (!MarketPriceRange::holdsPrice(price.second))
            return price.first;
    }
    return nullptr;
}

sinalKlineData PushKlineBar::toSinalKlineData(const QString &instrumentID, qint16 barCount) const
{
    sinalKlineData data;
    data.instrumentID = instrumentID;
    data.barCount = barCount;
    data.kLineType = kLineType;
    data.year = year;
    data.month = qint8(month);
    data.day = qint8(day);
    data.hour = qint8(hour);
    data.minute = qint8(minute);
    data.second = qint8(second);
    data.high = float(high);
    data.open = float(open);
    data.low = float(low);
    data.close = float(close);
    data.settlement = float(settlement);
    data.volume = volume;
    data.turnover = turnover;
    data.oi = PushValueReader::truncatedInt32(oi);
    data.endDate = endDate;
    data.endTime = endTime;
    return data;
}
