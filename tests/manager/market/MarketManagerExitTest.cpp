#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketExchangeManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "util/ExitOrder.h"
#include "util/MarketServerAddress.h"

#include "support/WaitFor.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Start-up gave up before the connection came up (the -1 returns of main):
// the market thread is still trying when the process ends.
TEST(MarketManagerExitTest, ExitWhileTheMarketThreadStillTriesToConnectEndsCleanly)
{
    // A port that nobody listens on, so the token request fails at once and
    // the period check keeps retrying.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    const MarketServerAddress savedInner = currentInnerMarketServer;
    currentInnerMarketServer.IP = QStringLiteral("127.0.0.1");
    currentInnerMarketServer.HttpPort = closedPort;

    MarketExchangeManager::instance();
    MarketProductManager::instance();
    MarketInstrumentManager::instance();
    MarketCombinationManager::instance();
    MarketManager *market = MarketManager::instance();
    EXPECT_EQ(market->thread(), qApp->thread());
    market->outerMarketEnabled = false;
    market->init();
    QThread *marketThread = market->thread();
    emit market->signalStartQuote(QStringLiteral("127.0.0.1"), closedPort);
    EXPECT_TRUE(waitFor([market] {
        return market->getStatus() == MarketManager::MarketManagerStatus_Failed;
    }));

    ExitOrder::stopThreads();
    EXPECT_TRUE(marketThread->isFinished());
    ExitOrder::run();
    currentInnerMarketServer = savedInner;
}

} // namespace
