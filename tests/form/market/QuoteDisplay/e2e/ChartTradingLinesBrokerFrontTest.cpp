/*
 * Runs a chart window against a simulated broker front and a market simulator, and checks that the
 * lines on both charts follow the account. Data flows from the front through the trading unit into
 * the trader-data manager, which the window reads. The test logs in, waits for the position held
 * overnight, places a resting order, then stops trading and expects the lines to go. These steps
 * are asynchronous, so each stage waits on a condition before it reads the overlays.
 */
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "localctp/localunit/TradeEngineFixture.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "message/market/HttpCommUtil.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "util/MarketServerAddress.h"

#include "../../RecordingRegistrar.h"
#include "support/MarketSimulatorProcess.h"
#include "util/PooledTask.h"

#include <cmath>

namespace {

// A chart window beside an account of the simulated broker front that logs
// in through a real trading unit: the window's lines come from the front's
// positions and orders as the trader-data manager reports them.
class ChartTradingLinesBrokerFrontTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        // The base fixture can skip or fail, and a return from it does not end this function, so
        // the state has to be checked here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The window loads its day from the market simulator meanwhile.
        ASSERT_TRUE(market.start()) << market.errorText().toStdString();
        // The market server address is a global, so the old value is kept for TearDown to put
        // back.
        savedInner = currentInnerMarketServer;
        currentInnerMarketServer.IP = "127.0.0.1";
        currentInnerMarketServer.HttpPort = market.marketPort();
        currentInnerMarketServer.Url = MarketSimulatorProcess::prefix();

        // Ticks of 1: prices without decimals, averages with two.
        QList<InstrumentModel> instruments = frontInstruments();
        for (InstrumentModel &instrument : instruments)
            instrument.priceTick = 1;
        MarketInstrumentManager::instance()->setInstruments(instruments);
        traderData = std::make_unique<TraderDataManager>(manager.get(), &risk);
        traderData->init();
        AccountModel current = account;
        current.current = true;
        // Lines are drawn only for a selected account, so the copy is marked before it is added;
        // the account member itself is const.
        current.selected = true;
        ASSERT_TRUE(traderData->addAccount(current));
        // The window gets a raw pointer to the trader data and does not own it, so it must be
        // destroyed before traderData.
        window = std::make_unique<QdDisplayManagerWidget>(
            nullptr, QdDisplayManagerWidget::Services{std::make_shared<RecordingRegistrar>(),
                                                      std::make_shared<QdChartDataSource>([](bool) { return 1; }),
                                                      traderData.get()});
        window->SetInstrument(instruments.front(), 5, 2, false);
    }

    void TearDown() override
    {
        // The order matters. The window goes first because it points into traderData, then pooled
        // tasks are waited for, and trading stops before the trader data is released. The null
        // check covers a SetUp that returned early.
        window.reset();
        PooledTask::waitForDone();
        if (traderData) {
            manager->stopTrading({account}, {});
            traderData.reset();
        }
        MarketInstrumentManager::instance()->setInstruments({});
        currentInnerMarketServer = savedInner;
        TradeEngineFixture::TearDown();
    }

    // Returns a copy, so each call is a fresh snapshot. The account must already have been added,
    // as the pointer is dereferenced unchecked.
    TraderData view() { return *traderData->findTraderDataByID(QString::number(account.id)); }

    // Finds the first row with lots for the instrument, whatever its direction. With none it
    // returns a default-constructed model, so callers check the lot count before using the rest.
    LOCInvestorPositionModel heldPosition(const QString &instrumentId)
    {
        for (const LOCInvestorPositionModel &position : view().positions)
            if (position.instrumentId == instrumentId && position.position > 0)
                return position;
        return LOCInvestorPositionModel();
    }

    // 0 selects the K-line chart, any other value the trend chart.
    QuoteDisplay::QdQuoteDisplayWidget *chart(int which) const
    {
        return (which == 0 ? window->kLineChart() : window->trendChart())->getWidget();
    }

    const AccountModel account = demoAccount(1, 1);
    // Declared before traderData, which is constructed with its address, so that it is destroyed
    // later.
    RiskSettingManager risk;
    std::unique_ptr<TraderDataManager> traderData;
    MarketSimulatorProcess market;
    MarketServerAddress savedInner;
    std::unique_ptr<QdDisplayManagerWidget> window;
};

TEST_F(ChartTradingLinesBrokerFrontTest, LinesFollowTheFrontsBooksAndClearOffline)
{
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);

    // The front's account holds 3 long rb2405 from yesterday at 3950.
    ASSERT_TRUE(waitFor([&] { return chart(0)->getPositionOverlays().showLong; }, 15000));
    const LOCInvestorPositionModel held = heldPosition("rb2405");
    ASSERT_EQ(held.position, 3);
    // Profit and margin come from the front, so the expected text is built from the reported
    // values. A profit of -12.4, for instance, would read 亏12.
    const double profit = held.positionProfitByTrade;
    const QString positionText = QStringLiteral("3950.00 买3手 %1%2 保证金%3")
                                     .arg(profit >= 0 ? QStringLiteral("盈") : QStringLiteral("亏"))
                                     .arg(std::fabs(profit), 0, 'f', 0)
                                     .arg(held.margin, 0, 'f', 0);
    for (int which : {0, 1}) {
        const QuoteDisplay::QdPositionOverlaySet lines = chart(which)->getPositionOverlays();
        EXPECT_TRUE(lines.showLong);
        EXPECT_FALSE(lines.showShort);
        EXPECT_EQ(lines.longLine.price, 3950.0);
        EXPECT_EQ(lines.longLine.text, positionText);
        EXPECT_EQ(lines.longLine.lineColor, QColor(Qt::red));
    }

    // A buy below the market rests at the front and becomes a working-order
    // line.
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    // Starts at 1 so that the wait for 0 can end only through the callback, which writes to this
    // local by reference.
    int result = 1;
    manager->reqOrderInsert(unit->loginTexts().tradeID(), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3800, 2,
                            201, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation,
                            [&](LOCTradeCommandBase *c) { result = c->result; });
    ASSERT_TRUE(waitFor([&] { return result == 0; }));
    // An accepted request does not mean the line is there yet; the order still has to travel back
    // from the front to the chart.
    ASSERT_TRUE(waitFor([&] { return chart(0)->getOrderOverlays().size() == 1; }, 15000));
    for (int which : {0, 1}) {
        const QList<QuoteDisplay::QdOverlayLineItem> orders = chart(which)->getOrderOverlays();
        ASSERT_EQ(orders.size(), 1);
        EXPECT_EQ(orders[0].price, 3800.0);
        EXPECT_EQ(orders[0].text, QStringLiteral("3800 买开仓2手"));
        EXPECT_EQ(orders[0].lineColor, QColor(Qt::red));
        // 3 is the value of Qt::DotLine.
        EXPECT_EQ(orders[0].penStyle, 3);
    }

    // Offline, neither the position nor the order is drawn any more.
    manager->stopTrading({account}, {});
    ASSERT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }, 15000));
    // Gives events still queued a turn before the overlays are read, since the status can change
    // before the window has reacted to it.
    QCoreApplication::processEvents();
    for (int which : {0, 1}) {
        EXPECT_FALSE(chart(which)->getPositionOverlays().showLong);
        EXPECT_TRUE(chart(which)->getOrderOverlays().isEmpty());
    }
}

} // namespace
