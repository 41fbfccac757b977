#include "support/BrokerFrontProcess.h"

#include <QJsonDocument>

bool BrokerFrontProcess::start()
{
    return PythonSimulatorProcess::start(
        QStringLiteral("broker_sim.py"),
        {"--port", "0", "--control-port", "0", "--match-interval", "0.2"});
}

QString BrokerFrontProcess::frontAddress() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port(QStringLiteral("broker")));
}

QList<QJsonObject> BrokerFrontProcess::receivedAll() const
{
    QList<QJsonObject> out;
    for (const QJsonObject &entry : requests()) {
        if (entry.value("service").toString() != QLatin1String("broker")
            || entry.value("path").toString() == QLatin1String("Hello"))
            continue;
        out.append(QJsonDocument::fromJson(entry.value("body").toString().toUtf8()).object());
    }
    return out;
}

QList<QJsonObject> BrokerFrontProcess::received(const QString &name) const
{
    QList<QJsonObject> out;
    for (const QJsonObject &message : receivedAll()) {
        if (message.value("name").toString() == name)
            out.append(message);
    }
    return out;
}

QString BrokerFrontProcess::control(const QString &command) const
{
    return controlCommand(QStringLiteral("broker_control"), command);
}

QJsonObject BrokerFrontProcess::status() const
{
    QString line = control(QStringLiteral("status"));
    if (line.startsWith(QLatin1String("OK ")))
        line = line.mid(3);
    return QJsonDocument::fromJson(line.toUtf8()).object();
}
