#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// sim/market_tcp.py as a child process for one test, on free ports of
// 127.0.0.1; stopped when the object ends.
class MarketSimulatorProcess
{
public:
    MarketSimulatorProcess() = default;
    ~MarketSimulatorProcess();

    MarketSimulatorProcess(const MarketSimulatorProcess &) = delete;
    MarketSimulatorProcess &operator=(const MarketSimulatorProcess &) = delete;

    // Starts python3 and waits for its READY line; false (with errorText)
    // when it did not come up.
    bool start(const QStringList &extraArguments = QStringList());
    QString errorText() const { return m_error; }

    quint16 port() const { return m_port; }
    quint16 controlPort() const { return m_controlPort; }

    // One control command; the simulator's answer line, empty when none came.
    QString control(const QString &command);

private:
    QProcess m_process;
    QString m_error;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
};
