/*
 * Reads an instrument's state push into two texts and a flag. The tree way (fromJsonImpl, then
 * innerParseImpl) and the sink way read the same three members, and a change to one has to be made
 * in the other. The sink collects into its own fields and touches the message only in commit.
 */
#include "message/market/MarketPushInstrumentStatusMessage.h"

#include "message/market/PushPayloadSink.h"
#include "message/market/PushValueReader.h"

namespace {

// The payload read as innerParseImpl reads its tree.
class StatusPayloadSink : public PushPayloadSink
{
public:
    explicit StatusPayloadSink(MarketPushInstrumentStatusMessage &message)
        : PushPayloadSink(PushObject)
        , m_message(message)
    {
    }

    void commit() override
    {
        m_message.instrumentID = m_id;
        m_message.type = m_type;
        m_message.clearFlag = m_clearFlag;
    }

protected:
    void value(int depth, std::string_view key, const Value &v) override
    {
        // The members wanted sit directly in the payload, so a "type" or "clearFlag" inside a
        // nested object must not overwrite them.
        if (depth != 1)
            return;
        if (key == "instrumentID")
            m_id = PushValueReader::strictText(v);
        else if (key == "type")
            m_type = PushValueReader::strictText(v);
        else if (key == "clearFlag")
            m_clearFlag = PushValueReader::flag(v);
    }

private:
    MarketPushInstrumentStatusMessage &m_message;
    QString m_id;
    QString m_type;
    // Stays false if the payload has no clearFlag, and commit then writes that false to the
    // message.
    bool m_clearFlag = false;
};

} // namespace

MarketPushInstrumentStatusMessage::MarketPushInstrumentStatusMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushInstrumentStatusMessage::toString()
{
    // The three texts go in by one arg call, so a '%' in the id is not taken for a placeholder;
    // clearFlag prints as 0x0 or 0x1.
    return QStringLiteral("MarketPushInstrumentStatusMessage sessionid:%1 instrumentid:%2 clearFlag:0x%3")
        .arg(QString::number(session), instrumentID, QString::number(int(clearFlag), 16));
}

void MarketPushInstrumentStatusMessage::innerParseImpl(const QJsonObject &payload)
{
    instrumentID = readText(payload.value("instrumentID"));
    type = readText(payload.value("type"));
    clearFlag = PushValueReader::flag(payload.value("clearFlag"));
}

std::unique_ptr<PushPayloadSink> MarketPushInstrumentStatusMessage::payloadSink()
{
    return std::make_unique<StatusPayloadSink>(*this);
}

bool MarketPushInstrumentStatusMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushInstrumentStatusMessage::toJsonImpl(QJsonObject &)
{
}
