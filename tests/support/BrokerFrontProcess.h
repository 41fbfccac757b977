#pragma once

#include "support/PythonSimulatorProcess.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// sim/broker_sim.py, the simulated broker front, for one test: the front the
// simulated trader library connects to, its request log and its control port.
class BrokerFrontProcess : public PythonSimulatorProcess
{
public:
    bool start();

    // "127.0.0.1:<port>", as a broker's front list holds it.
    QString frontAddress() const;

    // One command on the control port; its answer line ("OK ..." or
    // "ERR ..."), or an empty text when the port did not answer.
    QString control(const QString &command) const;
    // The "status" command's JSON.
    QJsonObject status() const;
    // The broker account number of each login request received, oldest
    // first: what the client asked the front to log in.
    QStringList loginUsers() const;
};
