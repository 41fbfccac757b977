#include "support/SimulatorProcess.h"

bool SimulatorProcess::start(const QStringList &extraArguments)
{
    return PythonSimulatorProcess::start(
        QStringLiteral("vorbek_sim.py"),
        QStringList{QStringLiteral("--upgrade-port"), QStringLiteral("0"),
                    QStringLiteral("--iplookup-port"), QStringLiteral("0")}
            + extraArguments);
}

QUrl SimulatorProcess::upgradeServiceUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/").arg(upgradePort()));
}

bool SimulatorProcess::setScenario(const QString &scenario, const QJsonObject &changes)
{
    QJsonObject body = changes;
    body.insert(QStringLiteral("scenario"), scenario);
    return postJson(upgradePort(), QStringLiteral("/control/scenario"), body);
}

QStringList SimulatorProcess::requestPaths(const QString &service) const
{
    QStringList paths;
    for (const QJsonObject &request : requests()) {
        const QString path = request.value(QStringLiteral("path")).toString();
        if (request.value(QStringLiteral("service")).toString() == service
                && !path.startsWith(QLatin1String("/control/")))
            paths.append(path);
    }
    return paths;
}
