/*
 * Builds the simulator's command line and posts changes to its control path, leaving the process
 * itself to the base class.
 */
#include "support/MarketSimulatorProcess.h"

bool MarketSimulatorProcess::start(const QStringList &extraArguments)
{
    // The caller's arguments follow the fixed ones.
    return PythonSimulatorProcess::start(
        QStringLiteral("vorbek_sim.py"),
        QStringList{QStringLiteral("--market-port"), QStringLiteral("0"), QStringLiteral("--market-prefix"),
                    prefix(), QStringLiteral("--report-port"), QStringLiteral("0")}
            + extraArguments);
}

bool MarketSimulatorProcess::control(const QJsonObject &changes)
{
    return postJson(marketPort(), QStringLiteral("/control/market"), changes);
}
