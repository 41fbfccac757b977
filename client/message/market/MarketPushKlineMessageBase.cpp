/*
 * Reads pushed K-line bars from a JSON tree or, through a sink, member by member. In the sink,
 * value handles the payload's members, the keys of klines, the elements of a key's array and the
 * fields of a bar at depths 1 to 4, and closed ends each of these states on the way out. Bars
 * gather in the sink's own list and reach the message in commit, so a change to how the tree is
 * read has to be matched in the sink.
 */
#include "message/market/MarketPushKlineMessageBase.h"

#include "message/market/MarketOuterKey.h"
#include "message/market/PushPayloadSink.h"
#include "util/JsonTreeBuilder.h"

#include <vector>

namespace {

// The payload read as PushKlineBar::listFromKlines reads its tree: the bars
// of the array under the first key of "klines" in Qt's key order, which may
// come anywhere in the text, so the bars of each key that comes before the
// ones met so far replace theirs.
class KlinePayloadSink : public PushPayloadSink
{
public:
    KlinePayloadSink(MarketPushKlineMessageBase &message, bool outer)
        : PushPayloadSink(PushObject)
        , m_message(message)
        , m_outer(outer)
    {
    }

    // Moves the bars out, so it is good for one call. Skipped bars are logged here rather than
    // when met, so those under a key that was replaced later are not reported.
    void commit() override
    {
        m_message.instrumentID
            = m_outer ? MarketOuterKey::join(m_id, m_exchange) : m_id;
        m_message.type = m_type;
        for (const PushKlineBar::Skipped &skipped : m_skipped)
            PushKlineBar::logSkipped(skipped);
        m_message.klines = std::move(m_bars);
    }

protected:
    void value(int depth, std::string_view key, const Value &v) override
    {
        switch (depth) {
        case 1:
            return member(key, v);
        case 2:
            return klinesMember(key, v);
        case 3:
            return element(v);
        case 4:
            if (m_inBar)
                m_bar.read(key, v);
            return;
        default:
            return;
        }
    }

    void closed(int depth) override
    {
        if (depth == 1)
            m_inKlines = false;
        else if (depth == 2 && m_inKlines)
            m_collecting = false;
        else if (depth == 3 && m_inBar)
            finishBar();
    }

private:
    void member(std::string_view key, const Value &v)
    {
        if (key == "instrumentID")
            m_id = PushValueReader::strictText(v);
        else if (key == "exchangeID")
            m_exchange = PushValueReader::strictText(v);
        else if (key == "type")
            m_type = PushValueReader::strictText(v);
        else if (key == "klines")
            m_inKlines = v.type == Value::Object;
    }

    void klinesMember(std::string_view key, const Value &v)
    {
        if (!m_inKlines)
            return;
        m_collecting = false;
        // With the keys "5m", "1m", "3m" in that order, the bars of "5m" are collected, then
        // dropped when "1m" comes, and "3m" is passed over because it does not sort before "1m".
        if (m_sawKey && !JsonTreeBuilder::keyBefore(key, m_firstKey))
            return;
        m_sawKey = true;
        m_firstKey = key;
        m_bars.clear();
        m_skipped.clear();
        // A first key that holds no array still wins: the earlier key's bars are gone and the list
        // stays empty, unless a key that sorts before this one follows.
        m_collecting = v.type == Value::Array;
        m_elements = 0;
    }

    void element(const Value &v)
    {
        if (!m_collecting)
            return;
        // Elements that are no objects count too, so a skipped bar is reported by its place in the
        // array: in [bar, 7, bar] the last one is number 3, counted from 1.
        ++m_elements;
        m_inBar = v.type == Value::Object;
        if (m_inBar)
            m_bar = PushKlineBar();
    }

    // A price outside a float's range drops this bar alone; the other bars of the array are kept.
    void finishBar()
    {
        m_inBar = false;
        if (const char *price = m_bar.priceBeyondAFloat())
            m_skipped.push_back({m_elements, price});
        else
            m_bars.append(m_bar);
    }

    MarketPushKlineMessageBase &m_message;
    const bool m_outer;
    QString m_id;
    QString m_exchange;
    QString m_type;
    bool m_inKlines = false;
    bool m_sawKey = false;
    // A view, not a copy: the key's bytes must stay in place while later keys are compared with
    // it.
    std::string_view m_firstKey;
    bool m_collecting = false;
    int m_elements = 0;
    bool m_inBar = false;
    PushKlineBar m_bar;
    QVector<PushKlineBar> m_bars;
    std::vector<PushKlineBar::Skipped> m_skipped;
};

} // namespace

MarketPushKlineMessageBase::MarketPushKlineMessageBase(const QString &className, bool outer,
                                                       qint32 session)
    : m_className(className)
    , m_outer(outer)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushKlineMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 instrumentid:%3")
        .arg(m_className, QString::number(session), instrumentID);
}

void MarketPushKlineMessageBase::innerParseImpl(const QJsonObject &payload)
{
    // Overseas: the point is there even when "exchangeID" is missing.
    instrumentID = m_outer ? MarketOuterKey::fromAnswer(payload)
                           : readText(payload.value("instrumentID"));
    type = readText(payload.value("type"));
    klines = PushKlineBar::listFromKlines(payload.value("klines"));
}

std::unique_ptr<PushPayloadSink> MarketPushKlineMessageBase::payloadSink()
{
    return std::make_unique<KlinePayloadSink>(*this, m_outer);
}

bool MarketPushKlineMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushKlineMessageBase::toJsonImpl(QJsonObject &)
{
}
