#include "manager/market/MarketManager.h"

#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
#include "manager/market/MarketProductManager.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "util/MarketServerAddress.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr int kLimitMs = 20000;
const char kHost[] = "127.0.0.1";

} // namespace

// The client against the simulator's TCP side, faults included; the token
// comes from a local HTTP stand-in.
TEST(MarketManagerSimulatorTest, LogsInAndRecoversFromTheSimulatorsFaults)
{
    MarketTcpSimulatorProcess sim;
    // A live session: no phase of rb's own sessions is pushed while the test
    // runs, whatever the hour, so the status pushed by hand stays.
    ASSERT_TRUE(sim.start({QStringLiteral("--instruments"), QStringLiteral("rb2510"),
                           QStringLiteral("--push-interval"), QStringLiteral("0.1"), QStringLiteral("--live-session")}))
        << sim.errorText().toStdString();

    LocalHttpServer http;
    ASSERT_TRUE(http.start());
    MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-1");
    MarketReferenceDataRoutes::serveInner(http, {QStringLiteral("rb2510")});
    const MarketServerAddress savedInner = currentInnerMarketServer;
    currentInnerMarketServer.IP = kHost;
    currentInnerMarketServer.HttpPort = http.port();
    currentInnerMarketServer.Url = QStringLiteral("/vktquote2/");

    ProductModel rebar;
    rebar.productID = QStringLiteral("rb");
    MarketProductManager::instance()->setProducts({rebar});

    LogCapture log;
    MarketManager manager(150);
    manager.outerMarketEnabled = false;
    QSignalSpy serverStatus(&manager, &MarketManager::signalQuoteServerStatus);
    QSignalSpy refresh(&manager, &MarketManager::signalMarketPushInstrumentRefresh);
    auto ready = [&] { return manager.getStatus() == MarketManager::MarketManagerStatus_Ready; };

    manager.slotStartQuote(kHost, sim.port());
    ASSERT_TRUE(waitFor(ready, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return serverStatus.count() >= 1; }, kLimitMs));
    EXPECT_EQ(manager.getTradingDay().size(), 8);
    const qint32 firstSession = manager.getSessionId();

    // Trading since the login; the push takes rb out of it.
    ASSERT_TRUE(waitFor([] { return MarketProductManager::instance()->isProductTrading("rb"); }, kLimitMs));
    EXPECT_TRUE(sim.control(QStringLiteral("trade-status rb 10")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([] { return MarketProductManager::instance()->productTradeStatus("rb") == 0; }, kLimitMs));

    EXPECT_TRUE(sim.control(QStringLiteral("refresh")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([&] { return refresh.count() == 1; }, kLimitMs));

    EXPECT_TRUE(sim.control(QStringLiteral("malformed")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("无法解析为JSON")) == 1; }, kLimitMs));
    EXPECT_EQ(manager.getSessionId(), firstSession) << "a bad frame does not cost the connection";

    EXPECT_TRUE(sim.control(QStringLiteral("oversized")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("超过上限")) == 1; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return ready() && manager.getSessionId() != firstSession; }, kLimitMs));

    // A K-line push whose payload would inflate to 255 MiB is cut off at what
    // a push carries; the connection goes on.
    const qint32 secondSession = manager.getSessionId();
    EXPECT_TRUE(sim.control(QStringLiteral("kline-bomb rb2510")).startsWith(QLatin1String("OK sent 1")));
    ASSERT_TRUE(waitFor(
        [&] { return log.count(QStringLiteral("MarketPushKlineMessage的压缩数据无法解码，已拒绝：服务器返回的数据过大")) == 1; },
        kLimitMs));
    EXPECT_EQ(manager.getSessionId(), secondSession);

    EXPECT_EQ(sim.control(QStringLiteral("refuse-logins on")), QStringLiteral("OK"));
    EXPECT_TRUE(sim.control(QStringLiteral("drop")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("登录错误。错误代码:1")) >= 1; }, kLimitMs));
    EXPECT_EQ(sim.control(QStringLiteral("refuse-logins off")), QStringLiteral("OK"));
    ASSERT_TRUE(waitFor(ready, kLimitMs));

    currentInnerMarketServer = savedInner;
}

// The server tells every product's trade status at login, before the client
// has its product list: the statuses wait for the list and land in it. No
// status is pushed by hand.
TEST(MarketManagerSimulatorTest, EveryProductTradesFromTheLogin)
{
    MarketTcpSimulatorProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--live-session")})) << sim.errorText().toStdString();

    LocalHttpServer http;
    ASSERT_TRUE(http.start());
    MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-2");
    MarketReferenceDataRoutes::serveInner(http, {QStringLiteral("cu2405"), QStringLiteral("ag2405")});
    const MarketServerAddress savedInner = currentInnerMarketServer;
    currentInnerMarketServer.IP = kHost;
    currentInnerMarketServer.HttpPort = http.port();
    currentInnerMarketServer.Url = QStringLiteral("/vktquote2/");

    MarketManager manager(150);
    manager.outerMarketEnabled = false;
    manager.slotStartQuote(kHost, sim.port());
    ASSERT_TRUE(waitFor([&] { return manager.getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));
    EXPECT_TRUE(waitFor(
        [] {
            return MarketProductManager::instance()->isProductTrading(QStringLiteral("cu"))
                   && MarketProductManager::instance()->isProductTrading(QStringLiteral("ag"));
        },
        kLimitMs));

    currentInnerMarketServer = savedInner;
}
