#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The simulated market-data HTTP API and account-report service
// (sim/market_http.py) as a child process for one test: started on free ports
// of 127.0.0.1, stopped when the object ends. The domestic endpoints lie under
// prefix(), the overseas ones at the root of the same port.
class MarketSimulatorProcess
{
public:
    MarketSimulatorProcess() = default;
    ~MarketSimulatorProcess();

    MarketSimulatorProcess(const MarketSimulatorProcess &) = delete;
    MarketSimulatorProcess &operator=(const MarketSimulatorProcess &) = delete;

    // False when python3 cannot be found; a test then skips.
    static bool pythonAvailable();

    // Starts python3 with the simulator and waits until it accepts
    // connections; false (with errorText) when it did not come up.
    bool start(const QStringList &extraArguments = QStringList());
    QString errorText() const { return m_error; }

    quint16 marketPort() const { return m_marketPort; }
    quint16 reportPort() const { return m_reportPort; }
    static QString prefix() { return QStringLiteral("/vktquote2/"); }

    // Changes the simulator's behaviour ("compress", "status", "emptyBody",
    // "tokenSegment"); false when it refused the change.
    bool control(const QJsonObject &changes);

    // Every request received so far, oldest first (service, method, path,
    // headers, body).
    QList<QJsonObject> requests() const;

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_requestLog;
    QString m_error;
    quint16 m_marketPort = 0;
    quint16 m_reportPort = 0;
};
