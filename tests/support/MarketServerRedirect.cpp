/*
 * Overwrites the global server settings and the request limit; the destructor resets the limit
 * itself and leaves the addresses to m_savedServers.
 */
#include "support/MarketServerRedirect.h"

#include "message/market/HttpCommUtil.h"

// The old limit is read before the body replaces it.
MarketServerRedirect::MarketServerRedirect(quint16 port, const QString &innerPrefix)
    : m_savedTimeoutMs(HttpCommUtil::requestTimeoutMs())
{
    currentInnerMarketServer.IP = QStringLiteral("127.0.0.1");
    currentInnerMarketServer.HttpPort = port;
    currentInnerMarketServer.Url = innerPrefix;
    currentOuterMarketServer.IP = QStringLiteral("127.0.0.1");
    currentOuterMarketServer.HttpPort = port;
    HttpCommUtil::setRequestTimeoutMs(10000);
}

MarketServerRedirect::~MarketServerRedirect()
{
    HttpCommUtil::setRequestTimeoutMs(m_savedTimeoutMs);
}
