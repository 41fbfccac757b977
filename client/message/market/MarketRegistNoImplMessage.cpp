/*
 * Carries a session number and nothing else: it reads nothing from an answer and adds nothing to a
 * request.
 */
#include "message/market/MarketRegistNoImplMessage.h"

MarketRegistNoImplMessage::MarketRegistNoImplMessage(qint32 session)
{
    // `command` is not set here, unlike in the registration messages, and keeps its initial value.
    this->session = session;
}

QString MarketRegistNoImplMessage::toString()
{
    return QStringLiteral("QuoteRegistNoImplMessage sessionid:%1").arg(session);
}

bool MarketRegistNoImplMessage::fromJsonImpl(const QJsonObject &answer)
{
    Q_UNUSED(answer)
    return true;
}

void MarketRegistNoImplMessage::toJsonImpl(QJsonObject &request)
{
    Q_UNUSED(request)
}
