#include "message/market/MarketPushKlineMessageBase.h"

#include "message/market/MarketOuterKey.h"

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
