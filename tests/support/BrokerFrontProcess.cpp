/*
 * Runs the simulated broker front as a Python process and turns its control answers and request
 * log into values a test can compare.
 */
#include "support/BrokerFrontProcess.h"

#include <QJsonDocument>

bool BrokerFrontProcess::start()
{
    // Port 0 leaves the choice of a free port to the system, so the real number has to be asked
    // for with port() afterwards.
    return PythonSimulatorProcess::start(
        QStringLiteral("broker_sim.py"),
        {"--port", "0", "--control-port", "0", "--match-interval", "0.2"});
}

QString BrokerFrontProcess::frontAddress() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port(QStringLiteral("broker")));
}

QString BrokerFrontProcess::control(const QString &command) const
{
    return controlCommand(QStringLiteral("broker_control"), command);
}

QStringList BrokerFrontProcess::loginUsers() const
{
    QStringList users;
    for (const QJsonObject &request : received(QStringLiteral("ReqUserLogin")))
        users << request.value(QStringLiteral("record")).toObject().value(QStringLiteral("UserID")).toString();
    return users;
}

QJsonObject BrokerFrontProcess::status() const
{
    QString line = control(QStringLiteral("status"));
    // The prefix would make the JSON unreadable. An "ERR" line or an empty answer does not parse
    // and gives an empty object.
    if (line.startsWith(QLatin1String("OK ")))
        line = line.mid(3);
    return QJsonDocument::fromJson(line.toUtf8()).object();
}
