#pragma once

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A simulator script of sim/ as a child process for one test: started with
// the system python3 on free ports of 127.0.0.1, stopped when the object ends.
// The script prints "READY name=port ..." once it accepts connections; its
// later output is read and dropped so a chatty simulator never blocks on a
// full pipe. Each run keeps a request log in a temporary folder.
class PythonSimulatorProcess
{
public:
    PythonSimulatorProcess() = default;
    ~PythonSimulatorProcess();

    PythonSimulatorProcess(const PythonSimulatorProcess &) = delete;
    PythonSimulatorProcess &operator=(const PythonSimulatorProcess &) = delete;

    // False when no python3 can be found; a test then skips.
    static bool pythonAvailable();
    // The python3 the simulators run on, for tests that ask python for a
    // reference reading.
    static QString program();

    // Starts sim/<script> with the arguments and "--request-log <file>" and
    // waits for its READY line; false (with errorText) when it did not come up.
    bool start(const QString &script, const QStringList &arguments);
    QString errorText() const { return m_error; }

    // The port the READY line gave for a service; 0 when it named none.
    quint16 port(const QString &service) const { return m_ports.value(service); }

    // Every request received so far, oldest first (service, method, path,
    // headers, body).
    QList<QJsonObject> requests() const;

    // POSTs a JSON body to http://127.0.0.1:<port><path>; true on status 200.
    static bool postJson(quint16 port, const QString &path, const QJsonObject &body);

    // One command on the line-based control port the READY line named
    // service (such as "broker_control"): its answer line ("OK ..." or
    // "ERR ..."), or an empty text when the port did not answer.
    QString controlCommand(const QString &service, const QString &command) const;

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_requestLog;
    QString m_error;
    QMap<QString, quint16> m_ports;
};
