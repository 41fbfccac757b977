#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// The local simulator (sim/vorbek_sim.py) as a child process for one test:
// started on free ports of 127.0.0.1, stopped when the object ends. It keeps
// a request log so a test can check what the client sent.
class SimulatorProcess
{
public:
    SimulatorProcess() = default;
    ~SimulatorProcess();

    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;

    // Starts python3 with the simulator and waits until it accepts
    // connections; false (with errorText) when it did not come up.
    bool start(const QStringList &extraArguments = QStringList());
    QString errorText() const { return m_error; }

    quint16 upgradePort() const { return m_upgradePort; }
    quint16 ipLookupPort() const { return m_ipLookupPort; }
    // http://127.0.0.1:<upgrade port>/deduroradize/
    QUrl upgradeServiceUrl() const;

    // Switches the upgrade service's scenario (and any other field the
    // control endpoint takes); false when the simulator refused it.
    bool setScenario(const QString &scenario, const QJsonObject &changes = QJsonObject());

    // Every request received so far, oldest first.
    QList<QJsonObject> requests() const;
    // The paths of the requests to a service ("upgrade", "iplookup"),
    // control requests left out.
    QStringList requestPaths(const QString &service) const;

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_requestLog;
    QString m_error;
    quint16 m_upgradePort = 0;
    quint16 m_ipLookupPort = 0;
};
