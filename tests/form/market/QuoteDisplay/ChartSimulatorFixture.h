/*
 * Starts a simulator process for each test and points the global inner market server at it, then
 * puts the saved address back in TearDown. A derived fixture can pass its own simulator arguments,
 * and a test can read back what was requested through bodiesTo.
 */
#pragma once

#include "message/market/HttpCommUtil.h"
#include "util/MarketServerAddress.h"

#include "support/MarketSimulatorProcess.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The simulated market-data HTTP API that the chart window's loads read.
// Its reference trading day is 2024-01-05.
class ChartSimulatorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!MarketSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 is not installed";
        ASSERT_TRUE(simulator.start(simulatorArguments())) << simulator.errorText().toStdString();
        // Has to be copied before the next lines overwrite the global.
        savedInner = currentInnerMarketServer;
        currentInnerMarketServer.IP = "127.0.0.1";
        currentInnerMarketServer.HttpPort = simulator.marketPort();
        currentInnerMarketServer.Url = MarketSimulatorProcess::prefix();
        HttpCommUtil::setRequestTimeoutMs(10000);
    }

    void TearDown() override
    {
        currentInnerMarketServer = savedInner;
        HttpCommUtil::setRequestTimeoutMs(40000);
    }

    // Called from SetUp, not from a constructor, so an override in a derived fixture takes effect.
    virtual QStringList simulatorArguments() const { return {}; }

    // Bodies of the requests to one endpoint, in order.
    QList<QJsonObject> bodiesTo(const QString &endpoint) const
    {
        // A body that is not a JSON object still adds an empty object, so the list's size is the
        // number of matching requests.
        QList<QJsonObject> bodies;
        for (const QJsonObject &request : simulator.requests())
            if (request.value("service").toString() == "market" &&
                request.value("path").toString().endsWith(endpoint))
                bodies << QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
        return bodies;
    }

    MarketSimulatorProcess simulator;
    MarketServerAddress savedInner;
};
