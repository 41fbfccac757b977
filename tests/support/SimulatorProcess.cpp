/*
 * Starts the simulator script with two more services and talks to the upgrade service over local
 * HTTP. start() has to come first, because the URLs and control requests are built from ports
 * looked up by name.
 */
#include "support/SimulatorProcess.h"

#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include <memory>

bool SimulatorProcess::start(const QStringList &extraArguments)
{
    // Port 0 by convention lets the system pick a free port, which is why the real numbers are
    // read back through port().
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
    // Inserted after the copy, so the argument wins over a "scenario" key already in the changes.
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

bool SimulatorProcess::signsPackages(const QString &segment) const
{
    Tulvane::Http::HttpClient client;
    Tulvane::Http::HttpRequest request;
    request.method = QStringLiteral("GET");
    // The base ends in a slash, so resolved() appends: segment "abc" gives
    // /deduroradize/download/settingsig/abc. Without that slash "deduroradize" would be replaced.
    request.url = upgradeServiceUrl().resolved(QUrl(QStringLiteral("download/settingsig/") + segment));
    return std::unique_ptr<Tulvane::Http::HttpResponse>(client.send(&request))->status == 200;
}
