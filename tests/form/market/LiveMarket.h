#pragma once

#include "manager/market/MarketManager.h"
#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
#include "support/LocalHttpServer.h"
#include "support/WaitFor.h"
#include "util/MarketServerAddress.h"
#include "util/PooledTask.h"

#include <gtest/gtest.h>

// A market-data manager logged into the market simulator, which pushes the
// instruments at the given pace; their reference data come from a local HTTP
// server, where the inner server's address points while this lives. The
// views' registrations run on the global pool, and one a view queued as it
// went may still be calling the manager: the pool is done before the
// connection goes.
class LiveMarket
{
public:
    static constexpr int limitMs = 20000;

    ~LiveMarket()
    {
        PooledTask::waitForDone();
        manager.slotStopQuote();
        currentInnerMarketServer = savedInner;
    }

    ::testing::AssertionResult start(const QStringList &ids, const QString &pushInterval)
    {
        if (!sim.start({QStringLiteral("--instruments"), ids.join(','), QStringLiteral("--push-interval"),
                        pushInterval}))
            return ::testing::AssertionFailure() << sim.errorText().toStdString();
        if (!http.start())
            return ::testing::AssertionFailure() << "no local HTTP server";
        MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-1");
        MarketReferenceDataRoutes::serveInner(http, ids);
        currentInnerMarketServer.IP = host;
        currentInnerMarketServer.HttpPort = http.port();
        currentInnerMarketServer.Url = MarketReferenceDataRoutes::innerPrefix();
        manager.outerMarketEnabled = false;
        manager.slotStartQuote(host, sim.port());
        if (!waitFor([&] { return manager.getStatus() == MarketManager::MarketManagerStatus_Ready; }, limitMs))
            return ::testing::AssertionFailure() << "the market connection never became ready";
        return ::testing::AssertionSuccess();
    }

    const QString host = QStringLiteral("127.0.0.1");
    MarketTcpSimulatorProcess sim;
    LocalHttpServer http;
    const MarketServerAddress savedInner = currentInnerMarketServer;
    MarketManager manager{150};
};
