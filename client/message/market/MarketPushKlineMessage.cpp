#include "message/market/MarketPushKlineMessage.h"

MarketPushKlineMessage::MarketPushKlineMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushKlineMessage::toString()
{
    return QStringLiteral("MarketPushKlineMessage sessionid:%1 instrumentid:%2")
        .arg(QString::number(session), instrumentID);
}

void MarketPushKlineMessage::innerParseImpl(const QJsonObject &payload)
{
    instrumentID = readText(payload.value("instrumentID"));
    type = readText(payload.value("type"));
    klines = PushKlineBar::listFromKlines(payload.value("klines"));
}

bool MarketPushKlineMessage::fromJsonImpl(const QJsonObject &answer)
{
    QJsonObject payload;
    if (!payloadObject(answer, payload))
        return false;
    innerParseImpl(payload);
    return true;
}

void MarketPushKlineMessage::toJsonImpl(QJsonObject &)
{
}
