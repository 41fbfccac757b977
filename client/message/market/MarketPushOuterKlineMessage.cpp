#include "message/market/MarketPushOuterKlineMessage.h"

#include "message/market/MarketOuterKey.h"

MarketPushOuterKlineMessage::MarketPushOuterKlineMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushOuterKlineMessage::toString()
{
    return QStringLiteral("MarketPushOuterKlineMessage sessionid:%1 instrumentid:%2")
        .arg(QString::number(session), instrumentID);
}

void MarketPushOuterKlineMessage::innerParseImpl(const QJsonObject &payload)
{
    // The point is there even when "exchangeID" is missing.
    instrumentID = MarketOuterKey::fromAnswer(payload);
    type = readText(payload.value("type"));
    klines = PushKlineBar::listFromKlines(payload.value("klines"));
}

bool MarketPushOuterKlineMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushOuterKlineMessage::toJsonImpl(QJsonObject &)
{
}
