/*
 * Builds the login request and takes its answer by either of two routes. fromJson goes through
 * fromJsonImpl to innerParseImpl, which reads a finished tree, while payloadSink gives a sink that
 * gathers the same five numbers as they are handed on and stores them at commit. Both routes fill
 * the same fields, so a key added to one must be added to the other.
 */
#include "message/market/MarketLoginMessage.h"

#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/PushPayloadSink.h"

namespace {

// The answer's "data" read as innerParseImpl reads its tree.
class LoginPayloadSink : public PushPayloadSink
{
public:
    explicit LoginPayloadSink(MarketLoginMessage &message)
        : PushPayloadSink(AnswerObject)
        , m_message(message)
    {
    }

    // The message's fields stay as they were until this runs. Every slot is then copied, so a key
    // that never came sets its field to 0.
    void commit() override
    {
        m_message.sessionId = m_values[0];
        m_message.port = qint16(m_values[1]);
        m_message.loadBalanceInterval = m_values[2];
        m_message.sessionTimeoutCount = m_values[3];
        m_message.sessionTimeoutUnit = m_values[4];
    }

protected:
    void value(int depth, std::string_view key, const Value &v) override
    {
        // The position of a key here is its index in m_values, which commit() relies on: "port" is
        // 1.
        static constexpr std::string_view keys[] = {"sessionId", "port", "loadBalanceInterval",
                                                    "sessionTimeoutCount", "sessionTimeoutUnit"};
        // A key inside a nested object is skipped, so it cannot overwrite the login's own value of
        // that name.
        if (depth != 1)
            return;
        for (std::size_t n = 0; n < std::size(keys); ++n) {
            if (keys[n] == key)
                m_values[n] = PushValueReader::strictInt(v);
        }
    }

private:
    MarketLoginMessage &m_message;
    qint32 m_values[5] = {};
};

} // namespace

MarketLoginMessage::MarketLoginMessage(const QString &token)
    : token(token)
{
    command = operationCode;
}

QString MarketLoginMessage::toString()
{
    return QStringLiteral("MarketLoginMessage token:%1").arg(MarketGetLoginTokenMessage::maskedToken(token));
}

void MarketLoginMessage::innerParseImpl(const QJsonObject &data)
{
    sessionId = readInt(data.value("sessionId"));
    port = qint16(readInt(data.value("port")));
    loadBalanceInterval = readInt(data.value("loadBalanceInterval"));
    sessionTimeoutCount = readInt(data.value("sessionTimeoutCount"));
    sessionTimeoutUnit = readInt(data.value("sessionTimeoutUnit"));
}

std::unique_ptr<PushPayloadSink> MarketLoginMessage::payloadSink()
{
    // The sink holds a reference to this message, which must outlive it.
    return std::make_unique<LoginPayloadSink>(*this);
}

bool MarketLoginMessage::fromJsonImpl(const QJsonObject &answer)
{
    if (result != 0)
        return false;
    innerParseImpl(answer.value("data").toObject());
    return true;
}

void MarketLoginMessage::toJsonImpl(QJsonObject &request)
{
    QJsonObject data;
    data.insert("token", token);
    request.insert("data", data);
}
