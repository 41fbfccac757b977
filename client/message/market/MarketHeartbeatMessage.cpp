#include "message/market/MarketHeartbeatMessage.h"

#include <QStringList>

namespace {

// year-month-day-hour-minute-second-millisecond, e.g. 2025-01-02-21-05-09-123
constexpr int timestampParts = 7;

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

void MarketHeartbeatMessage::innerParseImpl(const QJsonObject &data)
{
    // Empty parts are kept so that every part stays in its place; a part that
    // is not a number, or missing from a shorter text, gives 0.
    const QStringList parts = readText(data.value("timestamp")).split(QLatin1Char('-'));
    int numbers[timestampParts] = {};
    for (int i = 0; i < timestampParts && i < parts.size(); ++i)
        numbers[i] = parts.at(i).toInt();
    serverStatus.year = qint16(numbers[0]);
    serverStatus.month = qint8(numbers[1]);
    serverStatus.day = qint8(numbers[2]);
    serverStatus.hour = qint8(numbers[3]);
    serverStatus.minute = qint8(numbers[4]);
    serverStatus.second = qint8(numbers[5]);
    serverStatus.millisecond = qint16(numbers[6]);
    serverStatus.period = readInt(data.value("period"));
    serverStatus.tradingDay = readText(data.value("tradingDay"));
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
