#include "support/MarketSimulatorProcess.h"

bool MarketSimulatorProcess::start(const QStringList &extraArguments)
{
    return PythonSimulatorProcess::start(
        QStringLiteral("market_http.py"),
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--prefix"), prefix()}
            + extraArguments);
}

bool MarketSimulatorProcess::control(const QJsonObject &changes)
{
    return postJson(marketPort(), QStringLiteral("/control/market"), changes);
}
