/*
 * Asks for trading segments with command 500 and files those of the answer under the requested
 * keys. The map tradingDaySegments serves both directions: the constructor gives it an empty list
 * per key, toJsonImpl sends its keys, and innerParseImpl appends to the lists found in it.
 * fromJsonImpl passes innerParseImpl to MarketAnswerReader::parse as the step that reads the
 * payload.
 */
#include "message/market/MarketSegmentMessageBase.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketOuterKey.h"

#include <QJsonArray>

MarketSegmentMessageBase::MarketSegmentMessageBase(const QString &className, qint32 session,
                                                   const QStringList &instrumentKeys,
                                                   qint32 tradingDay, bool outer)
    : tradingDay(tradingDay)
    , m_className(className)
    , m_outer(outer)
{
    command = 500;
    this->session = session;
    // The map keeps one entry per key and sorts them, so the keys b, a, b are requested as a, b
    // and not in the caller's order.
    for (const QString &key : instrumentKeys)
        tradingDaySegments.insert(key, QList<TradingDaySegment>());
}

QString MarketSegmentMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 exchangeCount:%3")
        .arg(m_className, QString::number(session), QString::number(tradingDaySegments.size()));
}

void MarketSegmentMessageBase::innerParseImpl(const QJsonObject &data)
{
    const QJsonValue segments = data.value(QLatin1String("tradingDaySegments"));
    if (!m_outer) {
        // Members nobody asked for are ignored.
        const QJsonObject instruments = segments.toObject();
        // The loop runs over the requested keys; one that the answer lacks gives an undefined
        // value, whose toArray() is empty, so there are no days to append for it.
        for (auto it = tradingDaySegments.begin(); it != tradingDaySegments.end(); ++it)
            TradingDaySegment::appendDays(instruments.value(it.key()).toArray(), it.value());
        return;
    }
    const QJsonArray entries = segments.toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // find() and not operator[], which would add an entry for an instrument nobody asked for.
        const auto found = tradingDaySegments.find(
            MarketOuterKey::fromAnswer(entry.value(QLatin1String("instrumentInfo")).toObject()));
        // Two entries for the same instrument both add to its list; the later one does not replace
        // the earlier.
        if (found != tradingDaySegments.end())
            TradingDaySegment::appendDays(entry.value(QLatin1String("tradingDayList")).toArray(),
                                          found.value());
    }
}

bool MarketSegmentMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    return MarketAnswerReader::parse(*this, answer, MarketAnswerReader::EmptySucceeds,
                                     [this](const QJsonObject &data) { innerParseImpl(data); });
}

void MarketSegmentMessageBase::toJsonImpl(QJsonObject &request)
{
    const QStringList keys = tradingDaySegments.keys();
    request.insert(QStringLiteral("instrumentList"),
                   m_outer ? MarketOuterKey::requestArray(keys) : QJsonArray::fromStringList(keys));
    // With 0 or a negative day the key is left out, not sent as 0.
    if (tradingDay > 0)
        request.insert(QStringLiteral("tradingDay"), int(tradingDay));
}
