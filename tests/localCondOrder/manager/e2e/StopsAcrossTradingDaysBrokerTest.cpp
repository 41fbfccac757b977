#include "CondOrderBrokerFixture.h"
#include "localCondOrder/manager/AutoStopSave.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "model/QuoteServerStatusModel.h"
#include "support/ThreadCall.h"
#include "support/UserTextCapture.h"

#include <QJsonObject>
#include <QUuid>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// What protects the 2 short lots.
enum class Protection {
    PerFillStopLoss,
    PerFillTakeProfit,
    PerFillTrailing,
    PositionStopLoss,
    PositionTakeProfit,
    PositionTrailing,
    // The position stop-loss dialog's stop with "上期能源优先平今仓" ticked.
    ManualCloseToday,
};

// How the trading day changes under the stops.
enum class DayChange {
    // The front stays up into the next day while the client runs (a night
    // session).
    WhileRunning,
    // The client exits, and starts again on the next day.
    Restart,
};

struct DayCase
{
    std::string name;
    Protection protection;
    DayChange change;
};

void PrintTo(const DayCase &c, std::ostream *out)
{
    *out << c.name;
}

// Every protection across both ways a day changes.
std::vector<DayCase> dayCases()
{
    const std::pair<const char *, Protection> protections[] = {
        {"PerFillStopLoss", Protection::PerFillStopLoss},
        {"PerFillTakeProfit", Protection::PerFillTakeProfit},
        {"PerFillTrailing", Protection::PerFillTrailing},
        {"PositionStopLoss", Protection::PositionStopLoss},
        {"PositionTakeProfit", Protection::PositionTakeProfit},
        {"PositionTrailing", Protection::PositionTrailing},
        {"ManualCloseToday", Protection::ManualCloseToday},
    };
    std::vector<DayCase> cases;
    for (const auto &protection : protections) {
        cases.push_back({std::string(protection.first) + "_WhileRunning", protection.second, DayChange::WhileRunning});
        cases.push_back({std::string(protection.first) + "_Restart", protection.second, DayChange::Restart});
    }
    return cases;
}

bool takesProfit(Protection protection)
{
    return protection == Protection::PerFillTakeProfit || protection == Protection::PositionTakeProfit;
}

} // namespace

// The account holds 2 short rb2405 lots bought back by a stop made today:
// stored with close-today, as today's lots at SHFE are closed. The trading
// day changes (the lots are older ones now), and the stop's price comes:
// it closes the 2 lots with close-yesterday, whatever protects them and
// however the day changed. The price engine here hears only the quotes the
// test hands it.
class StopsAcrossTradingDaysBrokerTest : public CondOrderBrokerFixture,
                                        public ::testing::WithParamInterface<DayCase>
{
protected:
    void TearDown() override
    {
        stops.reset();
        CondOrderBrokerFixture::TearDown();
    }

    // The engines as the client starts them: the price engine loads its
    // orders, then the stop engine starts with the setting of rb.
    void startEngines()
    {
        startPriceEngine();
        ASSERT_NO_FATAL_FAILURE(startStopEngine());
    }

    void startPriceEngine()
    {
        LocalPriceCondOrderManager::Services services;
        services.traders = traders.get();
        services.tradeEngine = manager.get();
        services.registrar = [](IQuoteDataListener *, QuoteRegistType, bool, QStringList,
                                MarketManager::RegistCallback) { return true; };
        MarketManager *quotes = market.get();
        services.tradingDay = [quotes] { return quotes->getTradingDay(); };
        services.loggedIn = [] { return true; };
        engine = std::make_unique<LocalPriceCondOrderManager>(services);
        engine->init();
        engine->startPriceCondOrderThread();
    }

    void startStopEngine()
    {
        MarketManager *quotes = market.get();
        LocalAutoStopLossManager::Services stopServices;
        stopServices.traderData = traders.get();
        stopServices.priceEngine = engine.get();
        stopServices.heldQuote = [quotes](const QString &id) { return quotes->getInstrumentQuoteSnapshot(id); };
        stopServices.tradingDay = [quotes] { return quotes->getTradingDay(); };
        stops = std::make_unique<LocalAutoStopLossManager>(stopServices);
        stops->init();
        emit stops->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([&] { return stops->isRunning(); }));
        AutoStopLossModel settings;
        if (GetParam().protection != Protection::ManualCloseToday)
            settings.details.insert("rb", settingOf(GetParam().protection));
        ASSERT_TRUE(saveSettings(*stops, settings));
    }

    // Five ticks either side, the trailing stop five ticks behind; closed
    // at the market.
    static AutoStopDetail settingOf(Protection protection)
    {
        AutoStopDetail detail;
        detail.orderPriceType = 1;
        switch (protection) {
        case Protection::PerFillStopLoss:
        case Protection::PositionStopLoss:
            detail.stopLoss = 5;
            break;
        case Protection::PerFillTakeProfit:
        case Protection::PositionTakeProfit:
            detail.stopProfit = 5;
            break;
        case Protection::PerFillTrailing:
        case Protection::PositionTrailing:
            detail.moveStopLoss = 5;
            break;
        case Protection::ManualCloseToday:
            break;
        }
        const bool perFill = protection == Protection::PerFillStopLoss || protection == Protection::PerFillTakeProfit
                             || protection == Protection::PerFillTrailing;
        detail.stopPriceType = perFill ? 2 : 1;
        return detail;
    }

    // The dialog's stop-loss of the 2 short lots with close-today ticked,
    // five ticks above the price they were sold at, closed at the market.
    LocalPriceCondOrderModel manualStop(double soldAt) const
    {
        LocalPriceCondOrderModel stop = stopOfTheLongLots(market->getInstrumentQuoteSnapshot("rb2405"));
        stop.direction = LOCTradeDirectionType_Buy;
        stop.offset = LOCTradeOffsetType_CloseToday;
        stop.orderCount = 2;
        stop.sumCond = 1;
        stop.compareCond = 0;
        stop.basePriceCond = soldAt + 5;
        stop.stopLossProfitOrderId = QUuid::createUuid();
        return stop;
    }

    int shortLots(qint32 LOCInvestorPositionModel::*lots = &LOCInvestorPositionModel::position)
    {
        int sum = 0;
        for (const LOCInvestorPositionModel &position : view().positions) {
            if (position.instrumentId == "rb2405" && position.direction == LOCTradeDirectionType_Sell)
                sum += position.*lots;
        }
        return sum;
    }

    // The working stops that buy the short lots back, as stored.
    QString shortStops() const
    {
        return sqlite(QStringLiteral("select OFFSET, ORDERCOUNT from LocalPriceCond where ISVALID = 1 and "
                                     "CONDORDERSTATE = 0 and DIRECTION = %1")
                          .arg(int(LOCTradeDirectionType_Buy)));
    }

    void theNextDay()
    {
        QuoteServerStatusModel status;
        if (GetParam().change == DayChange::WhileRunning) {
            // The market-data side's new day has the unit ask the broker.
            status.tradingDay = sim.brokerControl(QStringLiteral("next-day")).mid(3);
            emit MarketManager::instance()->signalQuoteServerStatus(status);
            ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf("1") == status.tradingDay.toInt(); }, kLimitMs));
        } else {
            stops.reset();
            engine.reset();
            manager->stopTrading({account}, {});
            ASSERT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }, kLimitMs));
            // The client's books go with it.
            traders.reset();
            manager = std::make_unique<LOCTradeProcessManager>();
            traders = std::make_unique<TraderDataManager>(manager.get(), &risk);
            traders->init();
            ASSERT_TRUE(traders->addAccount(account));
            status.tradingDay = sim.brokerControl(QStringLiteral("next-day")).mid(3);
            // A start on the next day: the market server tells that day.
            ASSERT_TRUE(waitFor([&] { return market->getTradingDay() == status.tradingDay; }, kLimitMs));
            startPriceEngine();
            ASSERT_TRUE(loggedIn(account));
            // Registered once the login's lists are in, the stop engine
            // takes those the trader data hands it as the account's first
            // login's.
            ASSERT_TRUE(waitFor([&] { return shortLots(&LOCInvestorPositionModel::yesterdayVolume) == 2; }, kLimitMs));
            ASSERT_NO_FATAL_FAILURE(startStopEngine());
        }
        ASSERT_FALSE(status.tradingDay.isEmpty());
        ASSERT_TRUE(waitFor([&] { return view().settlementUnconfirmed; }, kLimitMs));
        confirmSettlement(manager->findUnit("1"));
        ASSERT_TRUE(waitFor([&] {
            return view().status == TraderStatus_Normal && !view().settlementUnconfirmed
                && shortLots(&LOCInvestorPositionModel::yesterdayVolume) == 2
                && shortLots(&LOCInvestorPositionModel::todayVolume) == 0;
        }, kLimitMs));
        // What the stop engine makes of the day's positions is done.
        ThreadCall::run(stops.get(), [] {});
        ThreadCall::run(engine.get(), [] {});
    }

    std::unique_ptr<LocalAutoStopLossManager> stops;
};

TEST_P(StopsAcrossTradingDaysBrokerTest, AStopMadeTodayClosesTheLotsOnTheNextDay)
{
    const DayCase &c = GetParam();
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(startEngines());
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    manager->reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Open, now.lowerLimitPrice,
                            2, 41, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    // The fill's return may reach the trader data after the position's.
    ASSERT_TRUE(waitFor([&] { return shortLots(&LOCInvestorPositionModel::todayVolume) == 2 && !view().trades.isEmpty(); },
                        kLimitMs));
    if (c.protection == Protection::ManualCloseToday)
        emit engine->signalAddLocalPriceCondOrderModel(manualStop(view().trades.constLast().price));
    // One stop of 2 lots, stored with close-today.
    ASSERT_TRUE(waitFor([&] { return shortStops() == QStringLiteral("%1|2").arg(int(LOCTradeOffsetType_CloseToday)); },
                        kLimitMs))
        << qPrintable(shortStops());
    const int before = frontInserts().size();

    ASSERT_NO_FATAL_FAILURE(theNextDay());
    UserTextCapture user;
    // The stop's price: a take-profit's ask at the lower limit, a stop's
    // last price at the upper limit.
    InstrumentQuoteModel crossing = market->getInstrumentQuoteSnapshot("rb2405");
    const float price = takesProfit(c.protection) ? crossing.lowerLimitPrice : crossing.upperLimitPrice;
    crossing.lastPrice = price;
    crossing.bidPrice1 = price;
    crossing.askPrice1 = price;
    engine->onSimpleQuotePushed(crossing);

    ASSERT_TRUE(waitFor([&] { return shortLots() == 0; }, kLimitMs)) << qPrintable(frontInserts().join('\n'));
    const QString buyCloseYesterday =
        QStringLiteral("%1 %2 2").arg(QChar(LOCTradeDirectionType_Buy)).arg(QChar(LOCTradeOffsetType_CloseYesterday));
    EXPECT_EQ(frontInserts().mid(before), QStringList{buyCloseYesterday});
    EXPECT_EQ(user.shown(QStringLiteral("触发时账户已无可平仓位")), 0);
    // The trader's close-today stop says where its lots went.
    if (c.protection == Protection::ManualCloseToday) {
        EXPECT_EQ(user.shown(QStringLiteral("平今2手，今仓已无可平仓位，可平仓位在昨仓：改以平昨2手报出"), 1), 1);
    }
    stops.reset();
    stopAccount();
}

INSTANTIATE_TEST_SUITE_P(EveryStop, StopsAcrossTradingDaysBrokerTest, ::testing::ValuesIn(dayCases()),
                         [](const ::testing::TestParamInfo<DayCase> &info) { return info.param.name; });
