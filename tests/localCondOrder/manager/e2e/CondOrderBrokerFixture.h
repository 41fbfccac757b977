#pragma once

#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
#include "db/LocalDBManager.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/LocalHttpServer.h"
#include "util/DataDirectory.h"
#include "util/MarketServerAddress.h"

#include <QTemporaryDir>

// The demo account logged in at the simulated broker front, whose market
// walks the prices of rb2405 (SHFE, tick 1) and whose broker trades at them,
// with the market-data manager connected to that walk and a price engine
// sending through the real trading unit. The account holds a long position
// of three lots of rb2405 at the start.
class CondOrderBrokerTest : public TradeEngineFixture
{
protected:
    static constexpr int kLimitMs = 20000;

    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dataDir.isValid());
        DataDirectory::setPath(dataDir.path());
        LocalDBManager::instance()->init();
        // The market walk and the broker that trades at its prices.
        ASSERT_TRUE(sim.start({"--broker-port", "0", "--broker-control-port", "0", "--match-interval", "0.2",
                               "--instruments", "rb2405", "--push-interval", "0.1"}))
            << qPrintable(sim.errorText());
        installBrokers(QStringLiteral("127.0.0.1:%1").arg(sim.PythonSimulatorProcess::port("broker_tcp")));
        savedInner = currentInnerMarketServer;
    }

    void TearDown() override
    {
        engine.reset();
        if (market)
            market->slotStopQuote();
        currentInnerMarketServer = savedInner;
        DataDirectory::setPath(QString());
        TradeEngineFixture::TearDown();
    }

    // Market ready, rb trading, the account logged in with its three lots,
    // the price engine started.
    void startMarketAndAccount()
    {
        ASSERT_TRUE(http.start());
        MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-1");
        MarketReferenceDataRoutes::serveInner(http, {QStringLiteral("rb2405")});
        currentInnerMarketServer.IP = QStringLiteral("127.0.0.1");
        currentInnerMarketServer.HttpPort = http.port();
        currentInnerMarketServer.Url = MarketReferenceDataRoutes::innerPrefix();
        ProductModel rebar;
        rebar.productID = QStringLiteral("rb");
        rebar.tick = 1.0f;
        rebar.valid = true;
        MarketProductManager::instance()->setProducts({rebar});

        market = std::make_unique<MarketManager>(150);
        market->outerMarketEnabled = false;
        market->slotStartQuote(QStringLiteral("127.0.0.1"), sim.port());
        ASSERT_TRUE(waitFor([&] { return market->getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));
        ASSERT_TRUE(sim.control(QStringLiteral("trade-status rb 20")).startsWith(QLatin1String("OK")));
        ASSERT_TRUE(waitFor([] { return MarketProductManager::instance()->isProductTrading("rb"); }, kLimitMs));

        traders = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traders->init();
        account = demoAccount(1, 1);
        ASSERT_TRUE(traders->addAccount(account));
        const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        ASSERT_TRUE(waitFor([&] { return view().status == TraderStatus_Normal && !view().settlementUnconfirmed; }));
        ASSERT_TRUE(waitFor([&] { return heldLots() == 3; }, kLimitMs));

        LocalPriceCondOrderManager::Services services;
        services.traders = traders.get();
        services.tradeEngine = manager.get();
        services.market = market.get();
        services.loggedIn = [] { return true; };
        engine = std::make_unique<LocalPriceCondOrderManager>(services);
        engine->init();
    }

    // Logs the account out; the tests end with it.
    void stopAccount()
    {
        engine.reset();
        manager->stopTrading({account}, {});
        EXPECT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }));
    }

    TraderData view() { return *traders->findTraderDataByID(QStringLiteral("1")); }

    // Long lots of rb2405 the account holds.
    int heldLots()
    {
        int lots = 0;
        for (const LOCInvestorPositionModel &position : view().positions) {
            if (position.instrumentId == "rb2405" && position.direction == LOCTradeDirectionType_Buy)
                lots += position.position;
        }
        return lots;
    }

    // Whether a sell of rb2405 with that offset and volume was filled whole
    // at the front.
    bool soldAtTheBroker(LOCTradeOffsetType offset, int volume)
    {
        for (const LOCOrderModel &order : view().orders) {
            if (order.instrumentId == "rb2405" && order.direction == LOCTradeDirectionType_Sell
                && order.offset == offset && order.volume == volume
                && order.status == LOCTradeOrderStatusType_AllTraded)
                return true;
        }
        return false;
    }

    QTemporaryDir dataDir;
    MarketTcpSimulatorProcess sim;
    MarketServerAddress savedInner;
    LocalHttpServer http;
    std::unique_ptr<MarketManager> market;
    RiskSettingManager risk;
    AccountModel account;
    std::unique_ptr<TraderDataManager> traders;
    std::unique_ptr<LocalPriceCondOrderManager> engine;
};
