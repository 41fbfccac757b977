/*
 * Writes bar requests and reads bar answers against one map, whose keys are both what is asked for
 * and what is accepted back. The outer flag has to be the same in both steps, since it decides how
 * a key is written and rebuilt. Bars are appended to those already held, so reading a second
 * answer into the same map extends its lists.
 */
#include "message/market/MarketKLineReader.h"

#include "message/market/MarketOuterKey.h"

#include <QJsonArray>
#include <QVariant>

namespace {

// A missing key gives an invalid QVariant, which converts to 0 or false, so readBar needs no check
// for absent fields.
QVariant variant(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toVariant();
}

} // namespace

void MarketKLineReader::writeRequest(QJsonObject &request,
                                     const QMap<QString, InstrumentKLineData> &klinedata,
                                     bool outer, qint64 timestamp, qint32 count)
{
    const QStringList keys = klinedata.keys();
    request.insert(QStringLiteral("instrumentList"),
                   outer ? MarketOuterKey::requestArray(keys) : QJsonArray::fromStringList(keys));
    if (timestamp > 0)
        request.insert(QStringLiteral("timestamp"), timestamp);
    request.insert(QStringLiteral("count"), int(count));
}

void MarketKLineReader::readAnswer(const QJsonObject &data,
                                   QMap<QString, InstrumentKLineData> &klinedata, bool outer,
                                   KLineModel (*readBarOf)(const QJsonValue &))
{
    const QJsonArray entries = data.value(QLatin1String("klinedata")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = outer ? MarketOuterKey::fromAnswer(entry)
                                  : entry.value(QLatin1String("instrumentID")).toString();
        // Looked up with find because operator[] would insert an entry for an instrument that was
        // not requested.
        const auto found = klinedata.find(key);
        if (found == klinedata.end())
            continue;
        const QJsonArray bars = entry.value(QLatin1String("kline")).toArray();
        for (const QJsonValue &bar : bars)
            found->kline.append(readBarOf(bar));
        // An absent key is undefined rather than null, so it also replaces the partial bar;
        // readBar then returns 0 in each field it sets.
        const QJsonValue partial = entry.value(QLatin1String("partialkline"));
        if (!partial.isNull())
            found->partialkline = readBarOf(partial);
    }
}

KLineModel MarketKLineReader::readBar(const QJsonValue &bar)
{
    const QJsonObject object = bar.toObject();
    KLineModel model;
    // The number 12 and the text "12" both give 12, while text that is not a number gives 0.
    model.ts = variant(object, "ts").toLongLong();
    model.startDate = variant(object, "startDate").toInt();
    model.startTime = variant(object, "startTime").toInt();
    model.endDate = variant(object, "endDate").toInt();
    model.endTime = variant(object, "endTime").toInt();
    model.tradingDay = variant(object, "tradingDay").toInt();
    model.open = variant(object, "open").toDouble();
    model.high = variant(object, "high").toDouble();
    model.low = variant(object, "low").toDouble();
    model.close = variant(object, "close").toDouble();
    model.volume = variant(object, "volume").toInt();
    model.value = variant(object, "value").toDouble();
    model.oi = variant(object, "oi").toInt();
    model.settlement = variant(object, "settlement").toDouble();
    // Stored as 1 or 0; true, 1 and "1" give 1, while false, 0, "0" and a missing key give 0.
    model.fin = variant(object, "fin").toBool() ? 1 : 0;
    return model;
}

QString MarketKLineReader::keysText(const QMap<QString, InstrumentKLineData> &klinedata)
{
    return klinedata.keys().join(QLatin1Char(','));
}
