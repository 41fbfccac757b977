#include "message/market/MarketSnapshotList.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketOuterKey.h"

#include <easylogging++.h>

namespace {

float price(const QJsonObject &object, const char *key)
{
    return float(MarketAnswerReader::readReal(object.value(QLatin1String(key))));
}

qint32 integer(const QJsonObject &object, const char *key)
{
    return MarketMessageBase::readInt(object.value(QLatin1String(key)));
}

// "hh:mm:ss" as the number hhmmss; an empty or malformed text gives 0.
qint32 timeOfDay(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return (text.mid(0, 2) + text.mid(3, 2) + text.mid(6, 2)).toInt();
}

} // namespace

MarketSnapshotList::MarketSnapshotList(const QStringList &keys)
{
    m_entries.reserve(keys.size());
    m_positions.reserve(keys.size());
    for (const QString &key : keys) {
        if (m_positions.contains(key))
            continue;
        m_positions.insert(key, m_entries.size());
        m_entries.append(Entry(key, InstrumentQuoteModel()));
    }
}

QJsonArray MarketSnapshotList::requestArray(bool outer) const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        keys.append(entry.first);
    return outer ? MarketOuterKey::requestArray(keys) : QJsonArray::fromStringList(keys);
}

void MarketSnapshotList::readAnswer(const QJsonObject &data, const QString &arrayKey, bool outer)
{
    const QJsonArray elements = data.value(arrayKey).toArray();
    for (const QJsonValue &value : elements) {
        const QJsonObject element = value.toObject();
        if (integer(element, "valid") == 0)
            continue;
        InstrumentQuoteModel quote = readQuote(element, outer);
        const auto position = m_positions.constFind(quote.instrumentID);
        if (position == m_positions.constEnd()) {
            LOG(TRACE) << QStringLiteral("未能找到%1对应的列表项").arg(quote.instrumentID);
            continue;
        }
        m_entries[position.value()].second = std::move(quote);
    }
}

InstrumentQuoteModel MarketSnapshotList::readQuote(const QJsonObject &element, bool outer)
{
    InstrumentQuoteModel quote;
    quote.instrumentID
        = outer ? MarketOuterKey::fromAnswer(element)
                : MarketMessageBase::readText(element.value(QLatin1String("instrumentID")));
    // A cleared quote carries no values, whatever snapshotData holds.
    if (integer(element, "clearFlag") >= 1) {
        quote.clearFlag = 1;
        return quote;
    }
    quote.clearFlag = 0;
    const auto snapshot = element.constFind(QLatin1String("snapshotData"));
    if (snapshot == element.constEnd())
        return quote;
    // From here on a missing key gives 0, not the absent value.
    const QJsonObject s = snapshot.value().toObject();
    quote.updateTime = timeOfDay(MarketMessageBase::readText(s.value(QLatin1String("updateTime"))));
    quote.openPrice = price(s, "openPrice");
    quote.highestPrice = price(s, "highestPrice");
    quote.lowestPrice = price(s, "lowestPrice");
    quote.preClosePrice = price(s, "preClosePrice");
    quote.lastPrice = price(s, "lastPrice");
    quote.volume = integer(s, "volume");
    quote.turnover = MarketAnswerReader::readReal(s.value(QLatin1String("turnover")));
    quote.openInterest = integer(s, "openInterest");
    quote.preSettlementPrice = price(s, "preSettlementPrice");
    quote.buyVolume = integer(s, "buyVolume");
    quote.sellVolume = integer(s, "sellVolume");
    quote.preOpenInterest = integer(s, "preOpenInterest");
    quote.upperLimitPrice = price(s, "upperLimitPrice");
    quote.lowerLimitPrice = price(s, "lowerLimitPrice");
    quote.settlementPrice = price(s, "settlementPrice");
    quote.bidPrice1 = price(s, "bidPrice1");
    quote.bidVolume1 = integer(s, "bidVolume1");
    quote.askPrice1 = price(s, "askPrice1");
    quote.askVolume1 = integer(s, "askVolume1");
    quote.bidPrice2 = price(s, "bidPrice2");
    quote.bidVolume2 = integer(s, "bidVolume2");
    quote.askPrice2 = price(s, "askPrice2");
    quote.askVolume2 = integer(s, "askVolume2");
    quote.bidPrice3 = price(s, "bidPrice3");
    quote.bidVolume3 = integer(s, "bidVolume3");
    quote.askPrice3 = price(s, "askPrice3");
    quote.askVolume3 = integer(s, "askVolume3");
    quote.bidPrice4 = price(s, "bidPrice4");
    quote.bidVolume4 = integer(s, "bidVolume4");
    quote.askPrice4 = price(s, "askPrice4");
    quote.askVolume4 = integer(s, "askVolume4");
    quote.bidPrice5 = price(s, "bidPrice5");
    quote.bidVolume5 = integer(s, "bidVolume5");
    quote.askPrice5 = price(s, "askPrice5");
    quote.askVolume5 = integer(s, "askVolume5");
    return quote;
}

QString MarketSnapshotList::keysText() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        keys.append(entry.first);
    return keys.join(QLatin1Char(','));
}
