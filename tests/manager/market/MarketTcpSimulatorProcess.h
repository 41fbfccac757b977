#pragma once

#include "support/PythonSimulatorProcess.h"

// The simulated market-data TCP long connection and its control port
// (sim/vorbek_sim.py --market-tcp-port) for one test.
class MarketTcpSimulatorProcess : public PythonSimulatorProcess
{
public:
    bool start(const QStringList &extraArguments = QStringList());

    quint16 port() const { return PythonSimulatorProcess::port(QStringLiteral("market_tcp")); }
    quint16 controlPort() const { return PythonSimulatorProcess::port(QStringLiteral("market_control")); }

    // One control command; the simulator's answer line, empty when none came.
    QString control(const QString &command);
    // The same on the broker front's control port (with --broker-control-port).
    QString brokerControl(const QString &command);

private:
    static QString controlAt(quint16 port, const QString &command);
};
