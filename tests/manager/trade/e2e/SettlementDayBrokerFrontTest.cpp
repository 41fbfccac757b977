#include "TraderDataBrokerFrontFixture.h"

#include "MarketReferenceDataRoutes.h"
#include "MarketTcpSimulatorProcess.h"
#include "localctp/localunit/LOCTradeCommandResult.h"
#include "manager/market/MarketManager.h"
#include "util/MarketServerAddress.h"
#include "util/PooledTask.h"

#include <QDate>

namespace {

// Whether an account's orders wait for the statement's confirmation is
// judged on the account's own trading day, the day its login's lists are of:
// a broker wants the statement of its day confirmed, whatever day the market
// server tells (none before its first heartbeat, the next one in a night
// session that comes before the broker's day changes). The demo account at a
// broker whose adapter kind judges by the confirmation's date (CYD), with the
// front refusing orders before the confirmation as a broker does.
class SettlementDayBrokerFrontTest : public TraderDataBrokerFrontFixture
{
protected:
    class Quiet : public ITraderDataSingleAccountListener
    {
    };

    void SetUp() override
    {
        TraderDataBrokerFrontFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The maker's domestic adapter stands in for the CYD vendor's.
        installAdapter(LOCCTPObjectType_CYD);
        control("require-confirm on");
    }

    ITraderDataSingleAccountListener &listener() override { return quiet; }

    // The account's login; whether its orders wait for the confirmation, at
    // the unit and in the trader data alike.
    std::shared_ptr<LOCTradeProcessUnit> logIn(bool confirmationRequired)
    {
        std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(cyd);
        if (!unit)
            return unit;
        EXPECT_EQ(unit->statement().settlementConfirmRequired(), confirmationRequired);
        EXPECT_TRUE(waitFor([&] {
            const TraderData data = *traderData->findTraderDataByID(QStringLiteral("2"));
            return data.status == TraderStatus_Normal && data.settlementUnconfirmed == confirmationRequired;
        }));
        return unit;
    }

    void logOut()
    {
        manager->stopTrading({cyd}, {});
        EXPECT_TRUE(waitFor([&] {
            return traderData->findTraderDataByID(QStringLiteral("2"))->status != TraderStatus_Normal;
        }));
    }

    // An order's result at the unit: refused there (-5) while the statement
    // waits, sent (0) once confirmed.
    int orderResult()
    {
        int result = 1;
        manager->reqOrderInsert(QStringLiteral("2"), "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                3790, 1, ++orderRef, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, [&](LOCTradeCommandBase *c) { result = c->result; });
        EXPECT_TRUE(waitFor([&] { return result != 1; }));
        return result;
    }

    void addCyd() { ASSERT_TRUE(traderData->addAccount(cyd)); }

    const AccountModel cyd = TradeEngineFixture::account(2, 5);
    Quiet quiet;
};

// No market server has told a day yet (0): a confirmation of the day before
// is not today's.
TEST_F(SettlementDayBrokerFrontTest, AConfirmationOfTheDayBeforeIsNotTodaysWithoutAMarketDay)
{
    addCyd();
    ASSERT_TRUE(MarketManager::instance()->getTradingDay().isEmpty());
    std::shared_ptr<LOCTradeProcessUnit> unit = logIn(true);
    ASSERT_TRUE(unit);
    EXPECT_EQ(orderResult(), LOCTradeCommandResult_SettlementUnconfirmed);
    confirmSettlement(unit);
    EXPECT_EQ(orderResult(), LOCTradeCommandResult_Success);
    logOut();
    // The same day's login: confirmed.
    unit = logIn(false);
    ASSERT_TRUE(unit);
    logOut();
    // The broker's next day awaits its own confirmation; the latest it lists
    // is the day before's.
    control("next-day");
    unit = logIn(true);
    ASSERT_TRUE(unit);
    EXPECT_EQ(orderResult(), LOCTradeCommandResult_SettlementUnconfirmed);
}

// The market server already tells the next day (a night session) while the
// broker is still on its day, whose statement the account confirmed: the
// broker takes orders, and so does the client.
class SettlementMarketAheadTest : public SettlementDayBrokerFrontTest
{
protected:
    void SetUp() override
    {
        SettlementDayBrokerFrontTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A live session: the market's day is its reference day, whatever
        // the hour, and the unit check finds the market trading. Its own
        // HTTP side serves the token, the reference data and the snapshots
        // the unit values its positions from.
        ASSERT_TRUE(market.start({QStringLiteral("--live-session"), QStringLiteral("--instruments"),
                                  QStringLiteral("rb2405"), QStringLiteral("--market-port"), QStringLiteral("0")}))
            << qPrintable(market.errorText());
        ASSERT_EQ(market.control("session-timeout 3 1000").left(2), "OK");
        currentInnerMarketServer.IP = host;
        currentInnerMarketServer.HttpPort = market.PythonSimulatorProcess::port(QStringLiteral("market"));
        currentInnerMarketServer.Url = MarketReferenceDataRoutes::innerPrefix();
        MarketManager *quotes = MarketManager::instance();
        quotes->outerMarketEnabled = false;
        quotes->slotStartQuote(host, market.port());
        ASSERT_TRUE(waitFor([&] { return !quotes->getTradingDay().isEmpty(); }, 20000));
        marketDay = quotes->getTradingDay();
        // The broker's day is the trading day before the market's.
        QDate day = QDate::fromString(marketDay, "yyyyMMdd").addDays(-1);
        while (day.dayOfWeek() > 5)
            day = day.addDays(-1);
        brokerDay = day.toString("yyyyMMdd");
        ASSERT_TRUE(broker.start(QStringLiteral("broker_sim.py"),
                                 {"--port", "0", "--control-port", "0", "--match-interval", "0.2",
                                  "--query-interval", "100", "--trading-day", brokerDay}))
            << qPrintable(broker.errorText());
        installBrokers(QStringLiteral("127.0.0.1:%1").arg(broker.port(QStringLiteral("broker"))));
        ASSERT_TRUE(broker.controlCommand(QStringLiteral("broker_control"), "require-confirm on").startsWith("OK"));
        ASSERT_TRUE(
            broker.controlCommand(QStringLiteral("broker_control"), "set-price rb2405 3900").startsWith("OK"));
    }

    void TearDown() override
    {
        if (traderData)
            manager->stopTrading({cyd}, {});
        PooledTask::waitForDone();
        MarketManager::instance()->slotStopQuote();
        currentInnerMarketServer = savedInner;
        SettlementDayBrokerFrontTest::TearDown();
    }

    const QString host = QStringLiteral("127.0.0.1");
    MarketTcpSimulatorProcess market;
    PythonSimulatorProcess broker;
    const MarketServerAddress savedInner = currentInnerMarketServer;
    QString marketDay;
    QString brokerDay;
};

TEST_F(SettlementMarketAheadTest, TheAccountsConfirmedDayStandsWhileTheMarketTellsTheNext)
{
    addCyd();
    ASSERT_LT(brokerDay, marketDay);
    std::shared_ptr<LOCTradeProcessUnit> unit = logIn(true);
    ASSERT_TRUE(unit);
    EXPECT_EQ(manager->tradingDayOf(QStringLiteral("2")), brokerDay.toInt());
    confirmSettlement(unit);
    logOut();
    unit = logIn(false);
    ASSERT_TRUE(unit);
    EXPECT_EQ(orderResult(), LOCTradeCommandResult_Success);
}

} // namespace
