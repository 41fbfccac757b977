#pragma once

#include "support/PythonSimulatorProcess.h"

#include <QUrl>

// sim/vorbek_sim.py with the upgrade service and the IP lookup (and whatever
// extra arguments start) for one test.
class SimulatorProcess : public PythonSimulatorProcess
{
public:
    bool start(const QStringList &extraArguments = QStringList());

    quint16 upgradePort() const { return port(QStringLiteral("upgrade")); }
    quint16 ipLookupPort() const { return port(QStringLiteral("iplookup")); }
    // http://127.0.0.1:<upgrade port>/deduroradize/
    QUrl upgradeServiceUrl() const;

    // Switches the upgrade service's scenario (and any other field the
    // control endpoint takes); false when the simulator refused it.
    bool setScenario(const QString &scenario, const QJsonObject &changes = QJsonObject());

    // Whether the upgrade service answers download/settingsig/<segment>, the
    // signature of the configuration package.
    bool signsPackages(const QString &segment) const;

    // The paths of the requests to a service ("upgrade", "iplookup"),
    // control requests left out.
    QStringList requestPaths(const QString &service) const;
};
