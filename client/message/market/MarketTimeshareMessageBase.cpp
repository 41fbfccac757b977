/*
 * Asks for the time-share points of one instrument with command 132 and collects them under its
 * key. The constructor puts the key into the `timeshare` map, toJsonImpl sends the map's keys, and
 * innerParseImpl appends points to entries that are already there. Each point goes through
 * readPoint, which either fills an item or gives the reason for refusing it.
 */
#include "message/market/MarketTimeshareMessageBase.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketOuterKey.h"
#include "message/market/MarketPriceRange.h"

#include <QJsonArray>
#include <QVariant>

#include <easylogging++.h>

#include <utility>

MarketTimeshareMessageBase::MarketTimeshareMessageBase(const QString &className, qint32 session,
                                                       const QString &instrumentKey, bool outer)
    : m_className(className)
    , m_outer(outer)
{
    command = 132;
    this->session = session;
    // The empty list matters: innerParseImpl skips instruments that have no entry in the map.
    timeshare.insert(instrumentKey, QList<TimeshareItem>());
}

QString MarketTimeshareMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 instruments:%3")
        .arg(m_className, QString::number(session), timeshare.keys().join(QLatin1Char(',')));
}

void MarketTimeshareMessageBase::innerParseImpl(const QJsonObject &data)
{
    // Going through QVariant accepts a number as well as a numeric text, so 15 and "15" read
    // alike; a missing key gives 0.
    tradingDay = data.value(QLatin1String("tradingDay")).toVariant().toInt();
    const QJsonArray entries = data.value(QLatin1String("timeshare")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString key = m_outer ? MarketOuterKey::fromAnswer(entry)
                                    : entry.value(QLatin1String("instrumentID")).toString();
        // An unknown key is skipped rather than inserted, so the map keeps to the requested
        // instrument.
        const auto found = timeshare.find(key);
        if (found == timeshare.end())
            continue;
        // The answer uses the name "timeshare" on two levels: the outer array has an entry per
        // instrument, this inner one holds the points of that instrument.
        const QJsonArray points = entry.value(QLatin1String("timeshare")).toArray();
        for (const QJsonValue &point : points) {
            TimeshareItem item;
            // A refused point is logged and dropped alone; the points before and after it are
            // kept, which leaves a gap in the series.
            const QString refusal = readPoint(point, item);
            if (refusal.isEmpty())
                found->append(item);
            else
                LOG(ERROR) << QStringLiteral("%1的分时点已丢弃：%2").arg(key, refusal);
        }
    }
}

QString MarketTimeshareMessageBase::readPoint(const QJsonValue &point, TimeshareItem &item)
{
    const QJsonObject object = point.toObject();
    // The same lenient reading for each field: numbers and numeric texts are taken, while a
    // missing key gives 0.
    const auto variant
        = [&object](const char *key) { return object.value(QLatin1String(key)).toVariant(); };
    item.date = variant("date").toInt();
    item.time = variant("time").toInt();
    item.volume = variant("volume").toInt();
    item.oi = variant("oi").toInt();
    item.partial = variant("partial").toInt();
    // Each pair joins a key with the field it fills. The loop returns at the first price out of
    // range, with the item already partly filled, so a caller must discard the item when the
    // returned text is not empty.
    for (const auto &price : {std::make_pair("lastPrice", &item.lastPrice),
                              std::make_pair("settlementPrice", &item.settlementPrice)}) {
        // Kept as a double until it is checked, since narrowing first would hide how large the
        // value was.
        const double value = variant(price.first).toDouble();
        if (!MarketPriceRange::holdsPrice(value))
            return QStringLiteral("%1的值%2超出浮点数所能表示的范围")
                .arg(QLatin1String(price.first))
                .arg(value, 0, 'g', 17);
        *price.second = float(value);
    }
    return QString();
}

bool MarketTimeshareMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parse(*this, answer, MarketAnswerReader::EmptySucceeds,
                                     [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketTimeshareMessageBase::toJsonImpl(QJsonObject &request)
{
    // The request is built from the map, so what is asked for and what the parser accepts cannot
    // drift apart.
    const QStringList keys = timeshare.keys();
    request.insert(QStringLiteral("instrumentList"),
                   m_outer ? MarketOuterKey::requestArray(keys) : QJsonArray::fromStringList(keys));
}
