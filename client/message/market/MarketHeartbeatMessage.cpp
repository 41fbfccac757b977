/*
 * Turns a heartbeat answer into serverStatus by two routes that have to agree: a sink that
 * collects values as they are reported, and innerParseImpl, which reads a parsed tree. Both end in
 * serverStatusOf, which splits the timestamp into its parts. A change to the keys read by one
 * route is needed in the other too.
 */
#include "message/market/MarketHeartbeatMessage.h"

#include "message/market/PushPayloadSink.h"

#include <QStringList>

namespace {

// year-month-day-hour-minute-second-millisecond, e.g. 2025-01-02-21-05-09-123
constexpr int timestampParts = 7;

// The answer's "data" read as innerParseImpl reads its tree.
class HeartbeatPayloadSink : public PushPayloadSink
{
public:
    explicit HeartbeatPayloadSink(MarketHeartbeatMessage &message)
        : PushPayloadSink(AnswerObject)
        , m_message(message)
    {
    }

    // The message changes here and not in value(), so values collected without a commit leave
    // serverStatus as it was. Keys that did not arrive count as 0 or empty text.
    void commit() override
    {
        m_message.serverStatus = MarketHeartbeatMessage::serverStatusOf(m_timestamp, m_period, m_tradingDay);
    }

protected:
    void value(int depth, std::string_view key, const Value &v) override
    {
        // A key of the same name at another depth is ignored and cannot overwrite the one wanted.
        if (depth != 1)
            return;
        if (key == "timestamp")
            m_timestamp = PushValueReader::strictText(v);
        else if (key == "period")
            m_period = PushValueReader::strictInt(v);
        else if (key == "tradingDay")
            m_tradingDay = PushValueReader::strictText(v);
    }

private:
    // Held by reference, so the message has to outlive the sink.
    MarketHeartbeatMessage &m_message;
    QString m_timestamp;
    qint32 m_period = 0;
    QString m_tradingDay;
};

} // namespace

MarketHeartbeatMessage::MarketHeartbeatMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketHeartbeatMessage::toString()
{
    return QStringLiteral("MarketHeartbeatMessage sessionid:%1").arg(session);
}

QuoteServerStatusModel MarketHeartbeatMessage::serverStatusOf(const QString &timestamp, qint32 period,
                                                              const QString &tradingDay)
{
    // Empty parts are kept so that every part stays in its place; a part that
    // is not a number, or missing from a shorter text, gives 0.
    const QStringList parts = timestamp.split(QLatin1Char('-'));
    // Zero-filled for short texts: "2025-01-02" leaves the hour and everything after it at 0.
    // Parts beyond the seventh are ignored.
    int numbers[timestampParts] = {};
    for (int i = 0; i < timestampParts && i < parts.size(); ++i)
        numbers[i] = parts.at(i).toInt();
    QuoteServerStatusModel status;
    // The example timestamp 2025-01-02-21-05-09-123 gives year 2025, hour 21 and millisecond 123.
    // Year and millisecond take qint16 because their ranges do not fit qint8.
    status.year = qint16(numbers[0]);
    status.month = qint8(numbers[1]);
    status.day = qint8(numbers[2]);
    status.hour = qint8(numbers[3]);
    status.minute = qint8(numbers[4]);
    status.second = qint8(numbers[5]);
    status.millisecond = qint16(numbers[6]);
    status.period = period;
    status.tradingDay = tradingDay;
    return status;
}

void MarketHeartbeatMessage::innerParseImpl(const QJsonObject &data)
{
    serverStatus = serverStatusOf(readText(data.value("timestamp")), readInt(data.value("period")),
                                  readText(data.value("tradingDay")));
}

std::unique_ptr<PushPayloadSink> MarketHeartbeatMessage::payloadSink()
{
    return std::make_unique<HeartbeatPayloadSink>(*this);
}

bool MarketHeartbeatMessage::fromJsonImpl(const QJsonObject &answer)
{
    if (result != 0)
        return false;
    innerParseImpl(answer.value("data").toObject());
    return true;
}

void MarketHeartbeatMessage::toJsonImpl(QJsonObject &)
{
}
