#pragma once

#include "support/SavedMarketServers.h"

#include <QString>

// Points the market-data HTTP senders at a local server for the life of the
// object: the domestic server under its prefix, the overseas one at the root
// of the same port, with a 10 s request limit. The addresses
// (SavedMarketServers) and the limit in force before are restored at the end.
class MarketServerRedirect
{
public:
    MarketServerRedirect(quint16 port, const QString &innerPrefix);
    ~MarketServerRedirect();
    MarketServerRedirect(const MarketServerRedirect &) = delete;
    MarketServerRedirect &operator=(const MarketServerRedirect &) = delete;

private:
    SavedMarketServers m_savedServers;
    int m_savedTimeoutMs;
};
