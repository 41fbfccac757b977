#pragma once

#include <QString>

class SimulatorProcess;

// The shipped DefaultConfig.ini and BrokerConfig.ini with every address on a
// simulator of every server (market data, upgrade service, IP lookup, broker
// front), written into a client's data folder.
class SimulatedClientConfig
{
public:
    // The simulated brokers the configuration lists: broker 9999, reached
    // through the maker's own library (VKTSIM), and broker 6666, reached
    // through another vendor's (CYD).
    static const QString brokerName;
    static const QString otherKindBrokerName;

    static bool write(const QString &dataDir, const SimulatorProcess &sim);
};
