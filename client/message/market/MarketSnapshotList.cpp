/*
 * Keeps one quote per requested instrument and fills the quotes from a snapshot answer. The
 * constructor sets up the entries and a hash from key to position; readAnswer builds a fresh quote
 * from each valid element through readQuote and moves it into its entry once it has passed.
 * readQuote takes the prices through SnapshotPrices, which remembers the first one out of range,
 * so that a single bad price refuses the whole element. The positions in the hash stay right
 * because entries are neither removed nor reordered.
 */
#include "message/market/MarketSnapshotList.h"

#include "message/market/MarketAnswerReader.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketOuterKey.h"
#include "message/market/MarketPriceRange.h"

#include <easylogging++.h>

namespace {

// The prices of a snapshot, each of which must lie within what a float
// holds; the first that does not is kept, to refuse the snapshot by.
class SnapshotPrices
{
public:
    explicit SnapshotPrices(const QJsonObject &snapshot)
        : m_snapshot(snapshot)
    {
    }

    // Gives the price under `key`, or 0 as a mere placeholder when it is out of range. The 0
    // cannot be told from a real one, so the caller must ask refusal() after the last price and
    // before using the quote.
    float operator()(const char *key)
    {
        const double value = MarketAnswerReader::readReal(m_snapshot.value(QLatin1String(key)));
        // The check runs on the double, before narrowing to float could turn a huge value into an
        // infinity.
        if (MarketPriceRange::holdsPrice(value))
            return float(value);
        // Later failures do not overwrite the first: if openPrice and lastPrice are both out of
        // range, the refusal names openPrice, which is read earlier.
        if (!m_refusedKey) {
            m_refusedKey = key;
            m_refusedValue = value;
        }
        return 0.0f;
    }

    // Empty while every price was held.
    QString refusal() const
    {
        if (!m_refusedKey)
            return QString();
        // 17 significant digits are enough to tell any double from its neighbours, so the log
        // shows exactly which value was refused.
        return QStringLiteral("%1的值%2超出浮点数所能表示的范围")
            .arg(QLatin1String(m_refusedKey))
            .arg(m_refusedValue, 0, 'g', 17);
    }

private:
    // A reference: the JSON object must outlive this reader, as `s` in readQuote does.
    const QJsonObject &m_snapshot;
    // The pointer is kept, not the text, so keys must be string literals or live as long as this
    // object. Null means that nothing was refused.
    const char *m_refusedKey = nullptr;
    double m_refusedValue = 0.0;
};

qint32 integer(const QJsonObject &object, const char *key)
{
    return MarketMessageBase::readInt(object.value(QLatin1String(key)));
}

// "hh:mm:ss" as the number hhmmss; an empty or malformed text gives 0.
qint32 timeOfDay(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // The digits are taken by position and the separators are not checked: "09:30:15" becomes
    // "093015" and so the number 93015.
    return (text.mid(0, 2) + text.mid(3, 2) + text.mid(6, 2)).toInt();
}

} // namespace

MarketSnapshotList::MarketSnapshotList(const QStringList &keys)
{
    m_entries.reserve(keys.size());
    m_positions.reserve(keys.size());
    for (const QString &key : keys) {
        // Without this check a repeated key would get a second entry and the hash would point to
        // that one, leaving the first unfilled for good. The keys a, b, a give a at 0 and b at 1.
        if (m_positions.contains(key))
            continue;
        // The size before the append is the index the new entry is about to get, so the hash must
        // be filled first.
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
        // A new quote for each element, so that a refused one leaves no half-read values in the
        // entry.
        InstrumentQuoteModel quote;
        const QString refusal = readQuote(element, outer, quote);
        if (!refusal.isEmpty()) {
            // The instrument can be named here because readQuote sets instrumentID before it can
            // refuse anything.
            LOG(ERROR) << QStringLiteral("%1的快照已丢弃：%2").arg(quote.instrumentID, refusal);
            continue;
        }
        const auto position = m_positions.constFind(quote.instrumentID);
        if (position == m_positions.constEnd()) {
            LOG(TRACE) << QStringLiteral("未能找到%1对应的列表项").arg(quote.instrumentID);
            continue;
        }
        // The position was looked up beforehand, as the move may leave quote.instrumentID empty.
        m_entries[position.value()].second = std::move(quote);
    }
}

QString MarketSnapshotList::readQuote(const QJsonObject &element, bool outer, InstrumentQuoteModel &quote)
{
    // Set before the early returns below: readAnswer needs the key to find the entry, and a
    // non-empty instrumentID marks the entry as filled.
    quote.instrumentID
        = outer ? MarketOuterKey::fromAnswer(element)
                : MarketMessageBase::readText(element.value(QLatin1String("instrumentID")));
    // A cleared quote carries no values, whatever snapshotData holds.
    if (integer(element, "clearFlag") >= 1) {
        quote.clearFlag = 1;
        return QString();
    }
    quote.clearFlag = 0;
    const auto snapshot = element.constFind(QLatin1String("snapshotData"));
    // Without snapshotData the quote is still accepted: it replaces the entry with just the key
    // and clearFlag set, the other fields keeping the model's initial values.
    if (snapshot == element.constEnd())
        return QString();
    // From here on a missing key gives 0, not the absent value.
    const QJsonObject s = snapshot.value().toObject();
    SnapshotPrices price(s);
    quote.updateTime = timeOfDay(MarketMessageBase::readText(s.value(QLatin1String("updateTime"))));
    quote.openPrice = price("openPrice");
    quote.highestPrice = price("highestPrice");
    quote.lowestPrice = price("lowestPrice");
    quote.preClosePrice = price("preClosePrice");
    quote.lastPrice = price("lastPrice");
    quote.volume = integer(s, "volume");
    // Turnover is not read through `price`, so its size cannot refuse the quote.
    quote.turnover = MarketAnswerReader::readReal(s.value(QLatin1String("turnover")));
    quote.openInterest = integer(s, "openInterest");
    quote.preSettlementPrice = price("preSettlementPrice");
    quote.buyVolume = integer(s, "buyVolume");
    quote.sellVolume = integer(s, "sellVolume");
    quote.preOpenInterest = integer(s, "preOpenInterest");
    quote.upperLimitPrice = price("upperLimitPrice");
    quote.lowerLimitPrice = price("lowerLimitPrice");
    quote.settlementPrice = price("settlementPrice");
    quote.bidPrice1 = price("bidPrice1");
    quote.bidVolume1 = integer(s, "bidVolume1");
    quote.askPrice1 = price("askPrice1");
    quote.askVolume1 = integer(s, "askVolume1");
    quote.bidPrice2 = price("bidPrice2");
    quote.bidVolume2 = integer(s, "bidVolume2");
    quote.askPrice2 = price("askPrice2");
    quote.askVolume2 = integer(s, "askVolume2");
    quote.bidPrice3 = price("bidPrice3");
    quote.bidVolume3 = integer(s, "bidVolume3");
    quote.askPrice3 = price("askPrice3");
    quote.askVolume3 = integer(s, "askVolume3");
    quote.bidPrice4 = price("bidPrice4");
    quote.bidVolume4 = integer(s, "bidVolume4");
    quote.askPrice4 = price("askPrice4");
    quote.askVolume4 = integer(s, "askVolume4");
    quote.bidPrice5 = price("bidPrice5");
    quote.bidVolume5 = integer(s, "bidVolume5");
    quote.askPrice5 = price("askPrice5");
    quote.askVolume5 = integer(s, "askVolume5");
    // Asked after the last price; an earlier call would miss failures among the fields that
    // follow.
    return price.refusal();
}

QString MarketSnapshotList::keysText() const
{
    QStringList keys;
    keys.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        keys.append(entry.first);
    return keys.join(QLatin1Char(','));
}
