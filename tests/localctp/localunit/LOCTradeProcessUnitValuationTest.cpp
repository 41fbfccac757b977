#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "localctp/localunit/LOCTradeProcessUnit.h"
#include "manager/market/MarketInstrumentManager.h"
#include "message/market/HttpCommUtil.h"
#include "message/market/MarketFetchQuoteMessage.h"
#include "model/InstrumentModel.h"
#include "model/LOCBrokerTradingParams.h"
#include "support/LOCUnitStandIn.h"
#include "support/LogCapture.h"
#include "support/MarketSimulatorProcess.h"
#include "support/WaitFor.h"
#include "util/MarketServerAddress.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QTimerEvent>

#include <thread>

namespace {

void installInstruments(const QStringList &ids)
{
    QList<InstrumentModel> instruments;
    for (const QString &id : ids) {
        InstrumentModel instrument;
        instrument.instrumentID = id;
        instrument.productID = QString(id).remove(QRegExp("[0-9]+$"));
        instrument.productClass = "1";
        instrument.volumeMultiple = 10;
        instruments.append(instrument);
    }
    MarketInstrumentManager::instance()->setInstruments(instruments);
}

LOCInvestorPositionModel heldToday(const QString &id, LOCTradeDirectionType direction, int volume, double price)
{
    LOCInvestorPositionModel p;
    p.instrumentId = id;
    p.direction = direction;
    p.todayVolume = p.position = volume;
    p.todayAveragePrice = price;
    p.openCost = volume * 10 * price;
    return p;
}

InstrumentQuoteModel quote(const QString &id, float last)
{
    InstrumentQuoteModel q;
    q.instrumentID = id;
    q.lastPrice = last;
    return q;
}

// A unit that is not started: the test stands in for its thread and for
// the refresh timer's ticks.
class LOCTradeProcessUnitValuationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LOCUnitStandIn::loginTexts(unit).setTradeId("77");
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderAccountChanged, &manager,
                         [this](QString, LOCTradingAccountModel account, bool) { accounts.append(account); });
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderPositionChanged, &manager,
                         [this](QString, QList<LOCInvestorPositionModel> books, PositionModelChangeType type) {
                             // Only the period's refreshes, but for the
                             // changes a test announces itself.
                             if (int(type) == announcing)
                                 return;
                             positionReports.append(books);
                             EXPECT_EQ(type, POSITION_MODEL_CHANGE_TYPE_REFRESH);
                         });
    }

    // The book holds these positions, and the manager was told of them as
    // the login's list tells it.
    void hold(const QList<LOCInvestorPositionModel> &positions)
    {
        LOCAccountBook::Locked(unit.book())->positions = positions;
        LOCUnitStandIn::announcer(unit).positionsInit(positions);
    }

    void tick(int timerId)
    {
        QTimerEvent event(timerId);
        QCoreApplication::sendEvent(&unit, &event);
    }

    LOCTradeProcessManager manager;
    LOCTradeProcessUnit unit{&manager};
    QList<LOCTradingAccountModel> accounts;
    QList<QList<LOCInvestorPositionModel>> positionReports;
    // The kind of change the test announces itself, if any.
    int announcing = -1;
};

TEST_F(LOCTradeProcessUnitValuationTest, ABurstOfQuotesIsReportedOncePerPeriod)
{
    installInstruments({"vqu2501"});
    hold({heldToday("vqu2501", LOCTradeDirectionType_Buy, 2, 3400.0)});
    LOCAccountBook::Locked(unit.book())->funds.staticEquity = 100000.0;
    LOCBrokerTradingParams params;
    params.algorithm = '1';
    unit.valuation().takeLoginTerms({}, params);
    unit.valuation().setQuoteRegistrations({"vqu2501"});
    unit.startRefreshAccountAndPositionTimer();
    ASSERT_GT(unit.refreshTimerId(), 0);

    for (int i = 1; i <= 500; ++i)
        unit.slotSimpleQuoteChanged(quote("vqu2501", 3400.0f + i));
    tick(unit.refreshTimerId() + 1000);
    EXPECT_TRUE(accounts.isEmpty()) << "another timer's tick";
    LOCUnitStandIn::lifecycle(unit).setLoggedIn(false);
    tick(unit.refreshTimerId());
    EXPECT_TRUE(accounts.isEmpty()) << "no report before the login";

    LOCUnitStandIn::lifecycle(unit).setLoggedIn(true);
    tick(unit.refreshTimerId());
    ASSERT_EQ(accounts.size(), 1);
    ASSERT_EQ(positionReports.size(), 1);
    EXPECT_DOUBLE_EQ(positionReports[0][0].lastPrice, 3900.0);
    EXPECT_DOUBLE_EQ(positionReports[0][0].positionProfit, 2 * 10 * 500.0);
    EXPECT_DOUBLE_EQ(accounts[0].dynamicEquity, 110000.0);
    EXPECT_DOUBLE_EQ(accounts[0].available, 110000.0);

    tick(unit.refreshTimerId());
    EXPECT_EQ(accounts.size(), 1) << "nothing changed since the last report";

    // A push on the market-data thread reaches the books on the unit
    // object's thread.
    std::thread market([this] { unit.onSimpleQuotePushed(quote("vqu2501", 3300.0f)); });
    market.join();
    EXPECT_TRUE(waitFor([&] { return unit.positionsCopy().at(0).lastPrice == 3300.0; }));
    tick(unit.refreshTimerId());
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_DOUBLE_EQ(accounts[1].positionProfit, -2000.0);
    unit.stopRefreshAccountAndPositionTimer();
}

TEST_F(LOCTradeProcessUnitValuationTest, UnregisteredAndAbsentPricesNeverValue)
{
    installInstruments({"vqu2502"});
    hold({heldToday("vqu2502", LOCTradeDirectionType_Sell, 1, 3400.0)});
    unit.slotSimpleQuoteChanged(quote("vqu2502", 3500.0f));
    EXPECT_DOUBLE_EQ(unit.positionsCopy().at(0).lastPrice, 0.0) << "not registered";
    unit.valuation().setQuoteRegistrations({"vqu2502"});
    unit.slotSimpleQuoteChanged(quote("vqu2502", InstrumentQuoteModel::absentPrice));
    EXPECT_DOUBLE_EQ(unit.positionsCopy().at(0).lastPrice, 0.0);
    EXPECT_FALSE(unit.valuation().positionsChangedSinceReport());
    unit.slotSimpleQuoteChanged(quote("vqu2502", 3500.0f));
    EXPECT_DOUBLE_EQ(unit.positionsCopy().at(0).positionProfit, -1000.0);
    EXPECT_TRUE(unit.valuation().positionsChangedSinceReport());
    EXPECT_TRUE(unit.valuation().fundsChangedSinceReport());
    unit.valuation().setQuoteRegistrations({});
}

TEST_F(LOCTradeProcessUnitValuationTest, RegistrationsWaitForAReadyMarketConnection)
{
    hold({heldToday("vqu2503", LOCTradeDirectionType_Sell, 1, 3400.0)});
    unit.valuation().setMarketStatus(4);
    LogCapture log;
    EXPECT_FALSE(unit.valuation().updateQuoteRegist());
    EXPECT_EQ(log.count(QString::fromUtf8("Trade无需进行任何操作")), 1);
    EXPECT_TRUE(unit.valuation().quoteRegistrationsCopy().isEmpty());
}

TEST_F(LOCTradeProcessUnitValuationTest, RegistrationsFollowThePositionBook)
{
    unit.valuation().setMarketStatus(5);
    hold({heldToday("vqu2504", LOCTradeDirectionType_Buy, 1, 3400.0),
                      heldToday("vqu2504", LOCTradeDirectionType_Sell, 1, 3400.0)});
    // Held both ways, registered once: the release at logout deregisters
    // it once, where a second deregistration would find none and log an
    // error.
    EXPECT_TRUE(unit.valuation().updateQuoteRegist());
    EXPECT_EQ(unit.valuation().quoteRegistrationsCopy(), (QStringList{"vqu2504"}));
    EXPECT_TRUE(unit.valuation().updateQuoteRegist());
    EXPECT_EQ(unit.valuation().quoteRegistrationsCopy().size(), 1) << "nothing new to add";

    // A removal goes first; the additions follow only once it is answered,
    // which a market-data connection that is not ready never does.
    hold({heldToday("vqu2505", LOCTradeDirectionType_Buy, 1, 3400.0)});
    EXPECT_TRUE(unit.valuation().updateQuoteRegist());
    EXPECT_TRUE(unit.valuation().quoteRegistrationsCopy().isEmpty());
}

// A query's answer is taken into the book on the adapter's thread before
// the unit's thread announces its new position: the period's refresh
// between the two names only the positions the trader data was told of
// (it would find the new one missing and the counts apart), and the new one
// after its add. A deleted one leaves the refresh with its deletion; one
// that left the book before its deletion was told holds the refresh back.
TEST_F(LOCTradeProcessUnitValuationTest, ARefreshNamesOnlyThePositionsTold)
{
    installInstruments({"vqu2506", "vqu2507"});
    const LOCInvestorPositionModel told = heldToday("vqu2506", LOCTradeDirectionType_Buy, 1, 3400.0);
    const LOCInvestorPositionModel taken = heldToday("vqu2507", LOCTradeDirectionType_Sell, 2, 3400.0);
    hold({told});
    LOCAccountBook::Locked(unit.book())->positions.append(taken);
    LOCBrokerTradingParams params;
    params.algorithm = '1';
    unit.valuation().takeLoginTerms({}, params);
    unit.valuation().setQuoteRegistrations({"vqu2506", "vqu2507"});
    // Each period reports the positions a quote moved.
    float price = 3400.0f;
    const auto move = [&] { unit.slotSimpleQuoteChanged(quote("vqu2506", ++price)); };
    unit.startRefreshAccountAndPositionTimer();
    ASSERT_GT(unit.refreshTimerId(), 0);
    LOCUnitStandIn::lifecycle(unit).setLoggedIn(true);
    const auto named = [this] {
        QStringList ids;
        for (const LOCInvestorPositionModel &position : positionReports.last())
            ids << position.instrumentId;
        return ids;
    };
    move();
    tick(unit.refreshTimerId());
    ASSERT_EQ(positionReports.size(), 1);
    EXPECT_EQ(named(), QStringList{"vqu2506"});

    const LOCUnitAnnouncer &announcer = LOCUnitStandIn::announcer(unit);
    announcing = POSITION_MODEL_CHANGE_TYPE_ADD;
    announcer.positionsChanged({taken}, POSITION_MODEL_CHANGE_TYPE_ADD);
    positionReports.clear();
    move();
    tick(unit.refreshTimerId());
    ASSERT_EQ(positionReports.size(), 1);
    EXPECT_EQ(named(), (QStringList{"vqu2506", "vqu2507"}));

    announcing = POSITION_MODEL_CHANGE_TYPE_DELETE;
    announcer.positionsChanged({told}, POSITION_MODEL_CHANGE_TYPE_DELETE);
    positionReports.clear();
    move();
    tick(unit.refreshTimerId());
    ASSERT_EQ(positionReports.size(), 1);
    EXPECT_EQ(named(), QStringList{"vqu2507"});

    // A told one closed: it left the book, its deletion is on its way. The
    // refresh between (the counts apart) is not sent; after the deletion
    // it is.
    LOCAccountBook::Locked(unit.book())->positions = {told};
    positionReports.clear();
    move();
    tick(unit.refreshTimerId());
    EXPECT_TRUE(positionReports.isEmpty());
    announcer.positionsChanged({taken}, POSITION_MODEL_CHANGE_TYPE_DELETE);
    move();
    tick(unit.refreshTimerId());
    ASSERT_EQ(positionReports.size(), 1);
    EXPECT_TRUE(positionReports.last().isEmpty());
}

TEST_F(LOCTradeProcessUnitValuationTest, SnapshotThenBackupThroughTheSimulator)
{
    if (!MarketSimulatorProcess::pythonAvailable())
        GTEST_SKIP() << "python3 missing";
    MarketSimulatorProcess simulator;
    ASSERT_TRUE(simulator.start()) << qPrintable(simulator.errorText());
    const MarketServerAddress saved = currentInnerMarketServer;
    currentInnerMarketServer.IP = "127.0.0.1";
    currentInnerMarketServer.HttpPort = simulator.marketPort();
    currentInnerMarketServer.Url = MarketSimulatorProcess::prefix();

    installInstruments({"rb2405", "m2405"});
    const auto reference = HttpCommUtil::fetchQuote(1, {"rb2405", "m2405"});
    ASSERT_EQ(reference->result, 0);
    const double rbPrice = reference->quoteList().at(0).second.lastPrice;
    const double mPrice = reference->quoteList().at(1).second.lastPrice;
    ASSERT_GT(rbPrice, 0.0);
    ASSERT_GT(mPrice, 0.0);

    ASSERT_TRUE(simulator.control({{"snapshotGaps", QJsonArray{"m2405"}}}));
    hold({heldToday("rb2405", LOCTradeDirectionType_Buy, 3, 3000.0),
                      heldToday("m2405", LOCTradeDirectionType_Sell, 2, 3000.0),
                      heldToday("rb2405", LOCTradeDirectionType_Sell, 1, 3000.0)});
    LogCapture log;
    unit.valuation().forceRefreshPositionProfits();
    currentInnerMarketServer = saved;

    const QList<LOCInvestorPositionModel> books = unit.positionsCopy();
    EXPECT_DOUBLE_EQ(books[0].lastPrice, rbPrice);
    EXPECT_DOUBLE_EQ(books[0].positionProfit, 3 * 10 * (rbPrice - 3000.0));
    EXPECT_DOUBLE_EQ(books[1].lastPrice, mPrice);
    EXPECT_DOUBLE_EQ(books[1].positionProfit, 2 * 10 * (3000.0 - mPrice));
    EXPECT_DOUBLE_EQ(books[2].positionProfit, 1 * 10 * (3000.0 - rbPrice));
    EXPECT_EQ(log.count(QString::fromUtf8("获取行情快照操作失败，获取backup行情数据。合约数量为1")), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("直接获取backup行情。更新持仓合约m2405的盈亏:%1").arg(mPrice, 0, 'g')), 1);
    EXPECT_DOUBLE_EQ(unit.tradingAccountCopy().positionProfit,
                     books[0].positionProfit + books[1].positionProfit + books[2].positionProfit);
    EXPECT_TRUE(unit.valuation().fundsChangedSinceReport());

    QStringList asked;
    for (const QJsonObject &request : simulator.requests()) {
        const QString path = request.value("path").toString();
        if (path.contains("snapshot"))
            asked << path.section('/', -1);
    }
    // The test's own reference request, then the unit's two.
    EXPECT_EQ(asked, (QStringList{"snapshot", "snapshot", "backupsnapshot"}));
}

} // namespace
