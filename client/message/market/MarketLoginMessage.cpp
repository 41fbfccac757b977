#include "message/market/MarketLoginMessage.h"

#include "message/market/MarketGetLoginTokenMessage.h"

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
