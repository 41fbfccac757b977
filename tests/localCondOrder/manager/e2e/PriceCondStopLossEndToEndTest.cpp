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

namespace {

constexpr int kLimitMs = 20000;

int heldLots(const TraderData &data, const QString &instrument)
{
    int lots = 0;
    for (const LOCInvestorPositionModel &position : data.positions) {
        if (position.instrumentId == instrument && position.direction == LOCTradeDirectionType_Buy)
            lots += position.position;
    }
    return lots;
}

} // namespace

// A stop-loss on the demo account's long rb2405 position, watched on the
// simulator's price walk and sent through a real trading unit: the position
// is closed at the simulated broker front.
class PriceCondStopLossEndToEndTest : public TradeEngineFixture
{
protected:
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
        currentInnerMarketServer = savedInner;
        DataDirectory::setPath(QString());
        TradeEngineFixture::TearDown();
    }

    TraderData view() { return *traders->findTraderDataByID(QStringLiteral("1")); }

    QTemporaryDir dataDir;
    MarketTcpSimulatorProcess sim;
    MarketServerAddress savedInner;
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traders;
    std::unique_ptr<LocalPriceCondOrderManager> engine;
};

TEST_F(PriceCondStopLossEndToEndTest, StopLossClosesTheLivePositionAtTheBroker)
{
    LocalHttpServer http;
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

    MarketManager market(150);
    market.outerMarketEnabled = false;
    market.slotStartQuote(QStringLiteral("127.0.0.1"), sim.port());
    ASSERT_TRUE(waitFor([&] { return market.getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));
    ASSERT_TRUE(sim.control(QStringLiteral("trade-status rb 20")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([] { return MarketProductManager::instance()->isProductTrading("rb"); }, kLimitMs));

    traders = std::make_unique<TraderDataManager>(manager.get(), &risk);
    traders->init();
    const AccountModel account = demoAccount(1, 1);
    ASSERT_TRUE(traders->addAccount(account));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return view().status == TraderStatus_Normal && !view().settlementUnconfirmed; }));
    ASSERT_TRUE(waitFor([&] { return heldLots(view(), "rb2405") == 3; }, kLimitMs));

    LocalPriceCondOrderManager::Services services;
    services.traders = traders.get();
    services.tradeEngine = manager.get();
    services.market = &market;
    services.loggedIn = [] { return true; };
    engine = std::make_unique<LocalPriceCondOrderManager>(services);
    engine->init();

    // Sell the three lots at the lower limit once the walk's last price is
    // at or below the upper limit, i.e. on the next walk step.
    const InstrumentQuoteModel now = market.getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    LocalPriceCondOrderModel stop;
    stop.accountId = "1";
    stop.accountName = account.accountName;
    stop.instrumentId = "rb2405";
    stop.validType = 1;
    stop.tradingDay = market.getTradingDay().toInt();
    stop.direction = LOCTradeDirectionType_Sell;
    stop.offset = LOCTradeOffsetType_Close;
    stop.hedgeType = LOCTradeHedgeType_Speculation;
    stop.orderCount = 3;
    stop.orderPriceType = '2';
    stop.sumCond = 2;
    stop.compareCond = 1;
    stop.basePriceCond = now.upperLimitPrice;
    stop.isStopLossProfit = 2;
    QList<int> triggered;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, &http,
                     [&](int id, LocalCondOrderState state, QString) {
                         if (state == LocalCondOrderState_Triggered)
                             triggered << id;
                     });
    emit engine->signalAddLocalPriceCondOrderModel(stop);

    ASSERT_TRUE(waitFor([&] { return triggered.size() == 1; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return heldLots(view(), "rb2405") == 0; }, kLimitMs));
    bool closedAtTheBroker = false;
    for (const LOCOrderModel &order : view().orders) {
        closedAtTheBroker |= order.instrumentId == "rb2405" && order.direction == LOCTradeDirectionType_Sell
                             && order.offset == LOCTradeOffsetType_Close && order.volume == 3
                             && order.status == LOCTradeOrderStatusType_AllTraded;
    }
    EXPECT_TRUE(closedAtTheBroker);

    engine.reset();
    manager->stopTrading({account}, {});
    EXPECT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }));
    market.slotStopQuote();
}
