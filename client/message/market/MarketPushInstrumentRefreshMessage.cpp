#include "message/market/MarketPushInstrumentRefreshMessage.h"

MarketPushInstrumentRefreshMessage::MarketPushInstrumentRefreshMessage(qint32 session)
{
    command = operationCode;
    this->session = session;
}

QString MarketPushInstrumentRefreshMessage::toString()
{
    return QStringLiteral("MarketPushInstrumentRefreshMessage sessionid:%1").arg(session);
}

bool MarketPushInstrumentRefreshMessage::fromJsonImpl(const QJsonObject &)
{
    return true;
}

void MarketPushInstrumentRefreshMessage::toJsonImpl(QJsonObject &)
{
}
