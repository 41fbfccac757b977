#pragma once

#include "util/MarketServerAddress.h"

// The market-server addresses the market-data senders read
// (currentInnerMarketServer, currentOuterMarketServer) as they were when this
// was made, put back when it goes. The global pool's tasks read them as they
// send (a closed view's last quote deregistration, a chart's load, the market
// manager's reference data), so the pool is drained before they are put
// back, whatever the fixture tore down before.
class SavedMarketServers
{
public:
    SavedMarketServers();
    ~SavedMarketServers();
    SavedMarketServers(const SavedMarketServers &) = delete;
    SavedMarketServers &operator=(const SavedMarketServers &) = delete;

private:
    const MarketServerAddress m_inner;
    const MarketServerAddress m_outer;
};
