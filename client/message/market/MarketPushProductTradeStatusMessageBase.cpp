/*
 * Turns a pushed array of product states into one item per element, in array order. The tree way
 * loops in innerParseImpl, while the sink gathers an element's members between value and closed at
 * depth 1. Both build the item in itemOf, so the key form and the status translation are the same
 * for either. The sink fills its own list, which replaces the message's in commit.
 */
#include "message/market/MarketPushProductTradeStatusMessageBase.h"

#include "message/market/MarketOuterKey.h"
#include "message/market/PushPayloadSink.h"
#include "message/market/PushValueReader.h"

namespace {

// The exchange counts only when outer is set; for a domestic product it is read and then dropped
// here.
ProductTradeStatusItem itemOf(const QString &productCd, const QString &exchange, int wireStatus, bool outer)
{
    ProductTradeStatusItem item;
    item.productCd = outer ? MarketOuterKey::join(productCd, exchange) : productCd;
    item.tradeStatus = ProductTradeStatusItem::translateTradeStatus(wireStatus);
    return item;
}

// The payload read as innerParseImpl reads its tree: one entry per element,
// an element that is no object read as an empty one.
class TradeStatusPayloadSink : public PushPayloadSink
{
public:
    TradeStatusPayloadSink(MarketPushProductTradeStatusMessageBase &message, bool outer)
        : PushPayloadSink(PushArray)
        , m_message(message)
        , m_outer(outer)
    {
    }

    void commit() override { m_message.tradeStatusList = std::move(m_items); }

protected:
    void value(int depth, std::string_view key, const Value &v) override
    {
        if (depth == 1) {
            // Cleared for each element, or one without an exchangeID would take over that of the
            // element before it.
            m_productCd.clear();
            m_exchange.clear();
            m_status = 0;
            // A scalar gets its item at once, an object or array in closed, after its members. So
            // [{"productCd":"cu"}, 7, []] gives three items, the last two built from empty texts
            // and status 0.
            if (!v.isContainer())
                finishElement();
        } else if (depth == 2 && m_inObject) {
            if (key == "productCd")
                m_productCd = PushValueReader::strictText(v);
            else if (key == "exchangeID")
                m_exchange = PushValueReader::strictText(v);
            else if (key == "tradeStatus")
                m_status = PushValueReader::strictInt(v);
        }
        // True for an object only: an array element still gets its item, but what it holds at
        // depth 2 is ignored.
        if (depth == 1)
            m_inObject = v.type == Value::Object;
    }

    void closed(int depth) override
    {
        if (depth == 1)
            finishElement();
    }

private:
    void finishElement()
    {
        m_items.append(itemOf(m_productCd, m_exchange, m_status, m_outer));
        m_inObject = false;
    }

    MarketPushProductTradeStatusMessageBase &m_message;
    const bool m_outer;
    bool m_inObject = false;
    QString m_productCd;
    QString m_exchange;
    int m_status = 0;
    QVector<ProductTradeStatusItem> m_items;
};

} // namespace

MarketPushProductTradeStatusMessageBase::MarketPushProductTradeStatusMessageBase(
    const QString &className, bool outer, qint32 session)
    : m_className(className)
    , m_outer(outer)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushProductTradeStatusMessageBase::toString()
{
    return QStringLiteral("%1 sessionid:%2 productSize:%3")
        .arg(m_className, QString::number(session), QString::number(tradeStatusList.size()));
}

void MarketPushProductTradeStatusMessageBase::innerParseImpl(const QJsonArray &payload)
{
    // Adds to the list without clearing it, so it counts on a message that has not been parsed
    // before; the sink's commit replaces the list instead.
    tradeStatusList.reserve(payload.size());
    for (const QJsonValue &element : payload) {
        const QJsonObject entry = element.toObject();
        tradeStatusList.append(itemOf(readText(entry.value("productCd")), readText(entry.value("exchangeID")),
                                      readInt(entry.value("tradeStatus")), m_outer));
    }
}

std::unique_ptr<PushPayloadSink> MarketPushProductTradeStatusMessageBase::payloadSink()
{
    return std::make_unique<TradeStatusPayloadSink>(*this, m_outer);
}

bool MarketPushProductTradeStatusMessageBase::fromJsonImpl(const QJsonObject &answer)
{
    QJsonArray payload;
    if (!payloadArray(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushProductTradeStatusMessageBase::toJsonImpl(QJsonObject &) {}
