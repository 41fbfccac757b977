#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
#include "db/LocalDBManager.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localCondOrder/manager/LocalPriceCondOrderManager.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/LocalHttpServer.h"
#include "util/DataDirectory.h"
#include "util/MarketServerAddress.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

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

// A conditional order entered in the dialog for the demo account: stored in
// client.sqlite by the price engine, fired on the market simulator's price
// walk and filled at the simulated broker front.
class CondOrderDialogEndToEndTest : public TradeEngineFixture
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

    QString sqlite(const QString &sql) const
    {
        QProcess process;
        process.start(QStringLiteral("sqlite3"),
                      {QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")), sql});
        if (!process.waitForFinished(10000))
            return QStringLiteral("sqlite3 did not finish");
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir dataDir;
    MarketTcpSimulatorProcess sim;
    MarketServerAddress savedInner;
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traders;
    std::unique_ptr<LocalPriceCondOrderManager> engine;
};

TEST_F(CondOrderDialogEndToEndTest, OrderEnteredInTheDialogFiresAndFillsAtTheBroker)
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
    ASSERT_TRUE(waitFor([&] { return !market.getInstrumentQuoteSnapshot("rb2405").instrumentID.isEmpty(); },
                        kLimitMs));

    traders = std::make_unique<TraderDataManager>(manager.get(), &risk);
    traders->init();
    const AccountModel account = demoAccount(1, 1);
    ASSERT_TRUE(traders->addAccount(account));
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return view().status == TraderStatus_Normal && !view().settlementUnconfirmed; }));
    ASSERT_TRUE(waitFor([&] { return heldLots(view(), "rb2405") == 3; }, kLimitMs));

    LocalPriceCondOrderManager::Services engineServices;
    engineServices.traders = traders.get();
    engineServices.tradeEngine = manager.get();
    engineServices.market = &market;
    engineServices.loggedIn = [] { return true; };
    engine = std::make_unique<LocalPriceCondOrderManager>(engineServices);
    engine->init();
    QList<int> triggered;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, &http,
                     [&](int id, LocalCondOrderState state, QString) {
                         if (state == LocalCondOrderState_Triggered)
                             triggered << id;
                     });

    CondOrderDialogServices services;
    services.priceEngine = engine.get();
    services.storedQuote = [&market](const QString &id) { return market.getInstrumentQuoteSnapshot(id); };
    services.tradingDay = [&market] { return market.getTradingDay(); };
    services.fetchSnapshot = [&market](const QString &id, bool, bool) {
        LocalTimeCondOrderManager::SnapshotReply reply;
        reply.result = 0;
        reply.quotes.append({id, market.getInstrumentQuoteSnapshot(id)});
        return reply;
    };
    QStringList messages;
    services.showMessage = [&](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        messages << title + QLatin1Char('|') + text;
    };

    // Buy one lot at the market price once the last price is at or above the
    // day's lower limit, i.e. on the next quote.
    OrderInputModel order;
    order.instrumentId = QStringLiteral("rb2405");
    order.volume = 1;
    order.priceType = '2';
    order.accounts = {{QStringLiteral("1"), account.accountName, 1.0}};
    const InstrumentQuoteModel now = market.getInstrumentQuoteSnapshot("rb2405");
    ASSERT_GT(now.lowerLimitPrice, 0.0f);
    LocalCondOrderConfirmDialog dialog(order, nullptr, services);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.findChild<QComboBox *>(QStringLiteral("condOrderCompareCbx"))->setCurrentIndex(0);
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox"))->setValue(now.lowerLimitPrice);
        dialog.findChild<QPushButton *>(QStringLiteral("okPtn"))->click();
        if (dialog.isVisible())
            dialog.reject();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));

    ASSERT_TRUE(waitFor([&] { return triggered.size() == 1; }, kLimitMs));
    // The engine shows the trigger first and then writes the row.
    const QString row = QStringLiteral("select ACCOUNTID || ',' || INSTRUMENTID || ',' || ORDERCOUNT || ',' || "
                                       "CONDORDERSTATE from LocalPriceCond where id = %1")
                            .arg(triggered.front());
    EXPECT_TRUE(waitFor([&] { return sqlite(row) == QLatin1String("1,rb2405,1,1"); }, kLimitMs)) << qPrintable(sqlite(row));
    ASSERT_TRUE(waitFor([&] { return heldLots(view(), "rb2405") == 4; }, kLimitMs));
    bool filledAtTheBroker = false;
    for (const LOCOrderModel &placed : view().orders) {
        filledAtTheBroker |= placed.instrumentId == "rb2405" && placed.direction == LOCTradeDirectionType_Buy
                             && placed.offset == LOCTradeOffsetType_Open && placed.volume == 1
                             && placed.status == LOCTradeOrderStatusType_AllTraded;
    }
    EXPECT_TRUE(filledAtTheBroker);

    engine.reset();
    manager->stopTrading({account}, {});
    EXPECT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }));
    market.slotStopQuote();
}
