/*
 * Turns one pushed deal into fields and display texts, by either of two ways that must agree.
 * fromJsonImpl unwraps the payload into a JSON tree and innerParseImpl reads it; payloadSink gives
 * a sink that collects the same members one by one and copies them to the message in commit. Both
 * finish by deriving the texts from the numbers, and a member added to one way has to be added to
 * the other.
 */
#include "message/market/MarketPushDealDetailMessage.h"

#include "message/market/PushPayloadSink.h"
#include "message/market/PushValueReader.h"

namespace {

// Has to run once tradingTime and property hold their final values, since the texts are computed
// from them; a later change to either number would leave its text stale.
void finishTexts(InstrumentDealDetailModel &deal)
{
    deal.tradingTimeText = InstrumentDealDetailModel::tradingTimeTextOf(deal.tradingTime);
    deal.propertyText = InstrumentDealDetailModel::propertyTextOf(deal.property);
}

// The payload read as innerParseImpl reads its tree.
class DealPayloadSink : public PushPayloadSink
{
public:
    explicit DealPayloadSink(MarketPushDealDetailMessage &message)
        : PushPayloadSink(PushObject)
        , m_message(message)
    {
    }

    // Until this runs the message is untouched. Members may come in any order, so the texts are
    // derived here, from the collected deal, and not as each number is met.
    void commit() override
    {
        m_message.instrumentID = m_id;
        m_message.type = m_type;
        finishTexts(m_deal);
        m_message.dealDetail = m_deal;
    }

protected:
    void value(int depth, std::string_view key, const Value &v) override
    {
        // Depth 1 holds the payload's own members, depth 2 those of a container among them.
        // m_inDeal tells dealDetail from its siblings: in {"extra":{"volume":5}} the volume is
        // ignored, and so are the contents of a dealDetail that is an array.
        if (depth == 1) {
            if (key == "instrumentID")
                m_id = PushValueReader::strictText(v);
            else if (key == "type")
                m_type = PushValueReader::strictText(v);
            else if (key == "dealDetail")
                m_inDeal = v.type == Value::Object;
        } else if (depth == 2 && m_inDeal) {
            deal(key, v);
        }
    }

    void closed(int depth) override
    {
        if (depth == 1)
            m_inDeal = false;
    }

private:
    void deal(std::string_view key, const Value &v)
    {
        if (key == "instrumentID")
            m_deal.instrumentID = PushValueReader::lenientText(v);
        else if (key == "natureDate")
            m_deal.natureDate = qint32(PushValueReader::lenientInt(v));
        else if (key == "tradingTime")
            m_deal.tradingTime = qint32(PushValueReader::lenientInt(v));
        else if (key == "oi")
            m_deal.oi = qint32(PushValueReader::lenientInt(v));
        else if (key == "property")
            m_deal.property = qint32(PushValueReader::lenientInt(v));
        else if (key == "tradingPrice")
            m_deal.tradingPrice = PushValueReader::lenientNumber(v);
        else if (key == "volume")
            m_deal.volume = qint32(PushValueReader::lenientInt(v));
    }

    MarketPushDealDetailMessage &m_message;
    QString m_id;
    QString m_type;
    bool m_inDeal = false;
    InstrumentDealDetailModel m_deal;
};

} // namespace

MarketPushDealDetailMessage::MarketPushDealDetailMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushDealDetailMessage::toString()
{
    return QStringLiteral("MarketPushDealDetailMessage sessionid:%1 instrumentid:%2")
        .arg(QString::number(session), instrumentID);
}

void MarketPushDealDetailMessage::innerParseImpl(const QJsonObject &payload)
{
    instrumentID = readText(payload.value("instrumentID"));
    type = readText(payload.value("type"));
    // An absent or non-object dealDetail becomes an empty object through toObject, so the members
    // below are still assigned, from undefined values.
    const QJsonObject deal = payload.value("dealDetail").toObject();
    dealDetail.instrumentID = PushValueReader::lenientText(deal.value("instrumentID"));
    dealDetail.natureDate = qint32(PushValueReader::lenientInt(deal.value("natureDate")));
    dealDetail.tradingTime = qint32(PushValueReader::lenientInt(deal.value("tradingTime")));
    dealDetail.oi = qint32(PushValueReader::lenientInt(deal.value("oi")));
    dealDetail.property = qint32(PushValueReader::lenientInt(deal.value("property")));
    dealDetail.tradingPrice = PushValueReader::lenientNumber(deal.value("tradingPrice"));
    dealDetail.volume = qint32(PushValueReader::lenientInt(deal.value("volume")));
    finishTexts(dealDetail);
}

std::unique_ptr<PushPayloadSink> MarketPushDealDetailMessage::payloadSink()
{
    return std::make_unique<DealPayloadSink>(*this);
}

bool MarketPushDealDetailMessage::fromJsonImpl(const QJsonObject &answer)
{
    // On failure the message keeps its earlier values, as innerParseImpl is not reached.
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushDealDetailMessage::toJsonImpl(QJsonObject &)
{
}
