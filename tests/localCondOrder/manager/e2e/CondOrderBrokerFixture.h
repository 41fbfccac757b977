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
#include "support/SavedMarketServers.h"
#include "support/SqliteTool.h"
#include "util/DataDirectory.h"
#include "util/MarketServerAddress.h"

#include <QDir>
#include <QStringList>
#include <QJsonObject>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

// The world of a price-conditional order end to end: client.sqlite in a
// temporary folder, the market simulator's walk of rb2405 with its broker
// front in a live session, the reference data served over HTTP (or, with
// demoMarket, by the simulator), a market-data manager ready on them with rb
// trading, and the demo account "1" logged in at the front with its three
// long lots and its statement confirmed; the price engine is the test's.
class CondOrderBrokerFixture : public TradeEngineFixture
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
        // A live session: every product trades from now on, whatever the
        // hour. Otherwise the simulator follows each product's sessions by
        // the wall clock and tells rb's next phase (about to open, closed)
        // to the client mid-test, as it does again at every login.
        QStringList arguments{"--broker-port", "0", "--broker-control-port", "0", "--match-interval", "0.2",
                              "--instruments", "rb2405", "--push-interval", "0.1", "--live-session"};
        if (demoMarket)
            arguments << "--market-port" << "0";
        ASSERT_TRUE(sim.start(arguments)) << qPrintable(sim.errorText());
        installBrokers(QStringLiteral("127.0.0.1:%1").arg(sim.PythonSimulatorProcess::port("broker_tcp")));
    }

    void TearDown() override
    {
        engine.reset();
        if (market)
            market->slotStopQuote();
        DataDirectory::setPath(QString());
        TradeEngineFixture::TearDown();
    }

    // The market ready and trading, the account logged in with its lots.
    void startMarketAndAccount()
    {
        startMarket();
        if (HasFatalFailure())
            return;
        account = demoAccount(1, 1);
        ASSERT_TRUE(traders->addAccount(account));
        const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
        ASSERT_TRUE(unit);
        confirmSettlement(unit);
        ASSERT_TRUE(waitFor([&] { return view().status == TraderStatus_Normal && !view().settlementUnconfirmed; }));
        ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 3; }, kLimitMs));
    }

    // The market ready and trading, and the trader data on the fixture's
    // engine without accounts.
    void startMarket()
    {
        currentInnerMarketServer.IP = QStringLiteral("127.0.0.1");
        currentInnerMarketServer.Url = MarketReferenceDataRoutes::innerPrefix();
        if (demoMarket) {
            currentInnerMarketServer.HttpPort = sim.PythonSimulatorProcess::port(QStringLiteral("market"));
        } else {
            ASSERT_TRUE(http.start());
            MarketReferenceDataRoutes::serveInnerToken(http, "sim-token-1");
            MarketReferenceDataRoutes::serveInner(http, {QStringLiteral("rb2405")});
            currentInnerMarketServer.HttpPort = http.port();
        }
        ProductModel rebar;
        rebar.productID = QStringLiteral("rb");
        rebar.exchange = QStringLiteral("SHFE");
        rebar.tick = 1.0f;
        rebar.valid = true;
        MarketProductManager::instance()->setProducts({rebar});

        market = std::make_unique<MarketManager>(150);
        market->outerMarketEnabled = false;
        market->slotStartQuote(QStringLiteral("127.0.0.1"), sim.port());
        ASSERT_TRUE(
            waitFor([&] { return market->getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));
        // The statuses the live session pushes at login.
        ASSERT_TRUE(waitFor([] { return MarketProductManager::instance()->isProductTrading("rb"); }, kLimitMs));

        traders = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traders->init();
    }

    // The price engine on the fixture's trader data, trade engine and market;
    // with insert, its order requests go there instead.
    void startEngine(LocalPriceCondOrderManager::OrderInsert insert = {})
    {
        LocalPriceCondOrderManager::Services services;
        services.traders = traders.get();
        services.tradeEngine = manager.get();
        services.market = market.get();
        services.loggedIn = [this] { return evaluating.load(); };
        services.insert = std::move(insert);
        // The walk's quotes never reach it: the test hands it its own.
        if (quotesByHand)
            services.registrar = [](IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                    MarketManager::RegistCallback) { return true; };
        services.storeRetry = storeRetry;
        engine = std::make_unique<LocalPriceCondOrderManager>(services);
        engine->init();
    }

    void stopAccount()
    {
        engine.reset();
        manager->stopTrading({account}, {});
        EXPECT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }));
    }

    TraderData view() { return *traders->findTraderDataByID(QStringLiteral("1")); }

    int heldLots(const QString &instrument) { return longLots(instrument, &LOCInvestorPositionModel::position); }

    // The long lots of the instrument held from earlier days.
    int earlierDaysLots(const QString &instrument)
    {
        return longLots(instrument, &LOCInvestorPositionModel::yesterdayVolume);
    }

    int longLots(const QString &instrument, qint32 LOCInvestorPositionModel::*lots)
    {
        int sum = 0;
        for (const LOCInvestorPositionModel &position : view().positions) {
            if (position.instrumentId == instrument && position.direction == LOCTradeDirectionType_Buy)
                sum += position.*lots;
        }
        return sum;
    }

    // The account's orders of rb2405 of that side and volume.
    QList<LOCOrderModel> ordersOf(LOCTradeDirectionType direction, LOCTradeOffsetType offset, int volume)
    {
        QList<LOCOrderModel> found;
        for (const LOCOrderModel &order : view().orders) {
            if (order.instrumentId == "rb2405" && order.direction == direction && order.offset == offset
                && order.volume == volume)
                found.append(order);
        }
        return found;
    }

    // Whether the account has a filled order of these.
    bool filled(LOCTradeDirectionType direction, LOCTradeOffsetType offset, int volume)
    {
        for (const LOCOrderModel &order : view().orders) {
            if (order.instrumentId == "rb2405" && order.direction == direction && order.offset == offset
                && order.volume == volume && order.status == LOCTradeOrderStatusType_AllTraded)
                return true;
        }
        return false;
    }

    // A stop that sells the account's three long lots at the market once the
    // walk's last price is at or below today's upper limit (the next quote).
    LocalPriceCondOrderModel stopOfTheLongLots(const InstrumentQuoteModel &now) const
    {
        LocalPriceCondOrderModel stop;
        stop.accountId = "1";
        stop.accountName = account.accountName;
        stop.instrumentId = "rb2405";
        stop.validType = 1;
        stop.tradingDay = market->getTradingDay().toInt();
        stop.direction = LOCTradeDirectionType_Sell;
        stop.offset = LOCTradeOffsetType_Close;
        stop.hedgeType = LOCTradeHedgeType_Speculation;
        stop.orderCount = 3;
        stop.orderPriceType = '2';
        stop.sumCond = 2;
        stop.compareCond = 1;
        stop.basePriceCond = now.upperLimitPrice;
        stop.isStopLossProfit = 2;
        return stop;
    }

    // The other half of a stop: a take-profit far above every price of the
    // walk.
    static LocalPriceCondOrderModel takeProfitOf(const LocalPriceCondOrderModel &stop)
    {
        LocalPriceCondOrderModel half = stop;
        half.compareCond = 0;
        half.basePriceCond = stop.basePriceCond + 10000;
        return half;
    }

    // One row of client.sqlite as the sqlite3 program reads it. The engine
    // writes on its own thread meanwhile: a read waits for its write to end
    // rather than reading nothing.
    QString sqlite(const QString &sql) const
    {
        return SqliteTool::output(QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")), sql).trimmed();
    }

    // "direction offset lots" of every insert of rb2405 the front received.
    QStringList frontInserts() const
    {
        QStringList lines;
        for (const QJsonObject &request : sim.received(QStringLiteral("ReqOrderInsert"))) {
            const QJsonObject r = request.value(QStringLiteral("record")).toObject();
            if (r.value(QStringLiteral("InstrumentID")).toString() == "rb2405")
                lines << QStringLiteral("%1 %2 %3")
                             .arg(r.value(QStringLiteral("Direction")).toString(),
                                  r.value(QStringLiteral("CombOffsetFlag")).toString())
                             .arg(r.value(QStringLiteral("VolumeTotalOriginal")).toInt());
        }
        return lines;
    }

    // Set before SetUp: the market as the demo runs it, the simulator's own
    // HTTP side beside its pushes, instead of the reference data served here.
    bool demoMarket = false;
    // How the engine tries a database that refuses writes again.
    StoreRetryPace::Pauses storeRetry;
    // Whether the price engine sees a login, and so evaluates its orders.
    std::atomic<bool> evaluating{true};
    // Set before startEngine: the price engine registers no quotes.
    bool quotesByHand = false;
    QTemporaryDir dataDir;
    MarketTcpSimulatorProcess sim;
    SavedMarketServers savedServers;
    LocalHttpServer http;
    RiskSettingManager risk;
    std::unique_ptr<MarketManager> market;
    std::unique_ptr<TraderDataManager> traders;
    std::unique_ptr<LocalPriceCondOrderManager> engine;
    AccountModel account;
};
