#pragma once

#include <QString>

class SimulatorProcess;

// The shipped DefaultConfig.ini and BrokerConfig.ini with every address on a
// simulator of every server (market data, upgrade service, IP lookup, broker
// front), written into a client's data folder.
class SimulatedClientConfig
{
public:
    // The simulated broker the configuration lists.
    static const QString brokerName;

    static bool write(const QString &dataDir, const SimulatorProcess &sim);
};
