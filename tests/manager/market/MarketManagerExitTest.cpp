#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketExchangeManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "util/ExitOrder.h"
#include "util/MarketServerAddress.h"
#include "util/PooledTask.h"

#include "support/WaitFor.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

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

// Whoever owns a manager (the exit order, a test's fixture), a task on the
// global pool that calls it (a closed view's last deregistration, waiting on
// its server) ends before the manager goes. The call is in flight when the
// delete starts and stays there until it sees the manager go, or for half a
// second.
TEST(MarketManagerExitTest, APooledCallEndsBeforeTheManagerGoes)
{
    auto *market = new MarketManager(150);
    std::mutex lock;
    std::condition_variable changed;
    bool inCall = false;
    bool destroyed = false;
    bool callEnded = false;
    bool endedFirst = false;
    QObject::connect(market, &QObject::destroyed, [&] {
        std::lock_guard<std::mutex> locker(lock);
        endedFirst = callEnded;
        destroyed = true;
        changed.notify_all();
    });
    PooledTask::start([&, market] {
        std::unique_lock<std::mutex> locker(lock);
        EXPECT_EQ(market->getSessionId(), 0);
        inCall = true;
        changed.notify_all();
        changed.wait_for(locker, std::chrono::milliseconds(500), [&] { return destroyed; });
        callEnded = true;
    });
    {
        std::unique_lock<std::mutex> locker(lock);
        changed.wait(locker, [&] { return inCall; });
    }
    delete market;
    PooledTask::waitForDone();
    EXPECT_TRUE(endedFirst);
}

} // namespace
