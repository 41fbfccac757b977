#pragma once

#include "support/PythonSimulatorProcess.h"

// The simulated market-data HTTP API and account-report service
// (sim/vorbek_sim.py --market-port --report-port) for one test. The domestic endpoints lie under
// prefix(), the overseas ones at the root of the same port.
class MarketSimulatorProcess : public PythonSimulatorProcess
{
public:
    bool start(const QStringList &extraArguments = QStringList());

    quint16 marketPort() const { return port(QStringLiteral("market")); }
    quint16 reportPort() const { return port(QStringLiteral("report")); }
    static QString prefix() { return QStringLiteral("/vktquote2/"); }

    // Changes the simulator's behaviour ("compress", "status", "emptyBody",
    // "tokenSegment"); false when it refused the change.
    bool control(const QJsonObject &changes);
};
