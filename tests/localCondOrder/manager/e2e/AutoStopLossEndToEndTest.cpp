#include "CondOrderBrokerFixture.h"
#include "localCondOrder/manager/AutoStopSave.h"

#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "db/UnreadableTable.h"
#include "localctp/localunit/BrokerLinkDrop.h"
#include "support/UserTextCapture.h"

// Automatic stops on rb2405 at the simulated broker front, made by the stop
// engine on its own thread and watched by the price engine on the market
// simulator's walk.
class AutoStopLossEndToEndTest : public CondOrderBrokerFixture
{
protected:
    void TearDown() override
    {
        stops.reset();
        CondOrderBrokerFixture::TearDown();
    }

    // The price engine's new orders are collected in added.
    void startEngines(const AutoStopDetail &rebar)
    {
        startEngine();
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, &http,
                         [this](LocalPriceCondOrderModel order) { added << order; });
        ASSERT_NO_FATAL_FAILURE(startStops());
        AutoStopLossModel settings;
        settings.details.insert("rb", rebar);
        ASSERT_TRUE(saveSettings(*stops, settings));
    }

    // The stop engine on the price engine, with the stored settings.
    void startStops()
    {
        LocalAutoStopLossManager::Services services;
        services.traderData = traders.get();
        services.priceEngine = engine.get();
        MarketManager *quotes = market.get();
        services.heldQuote = [quotes](const QString &id) { return quotes->getInstrumentQuoteSnapshot(id); };
        services.tradingDay = [quotes] { return quotes->getTradingDay(); };
        stops = std::make_unique<LocalAutoStopLossManager>(services);
        stops->init();
        emit stops->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([&] { return stops->isRunning(); }));
    }

    void order(LOCTradeDirectionType direction, double price, int orderRef)
    {
        manager->reqOrderInsert("1", "rb2405", direction, LOCTradeOffsetType_Open, price, 1, orderRef,
                                LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    }

    int shortLots()
    {
        int sum = 0;
        for (const LOCInvestorPositionModel &position : view().positions) {
            if (position.instrumentId == "rb2405" && position.direction == LOCTradeDirectionType_Sell)
                sum += position.position;
        }
        return sum;
    }

    std::unique_ptr<LocalAutoStopLossManager> stops;
    QList<LocalPriceCondOrderModel> added;
};

// Per fill, one tick either side: the user's opening buy is filled at the
// front, the fill makes its stop-loss and take-profit, and the next move of
// the walk closes the new lot there.
TEST_F(AutoStopLossEndToEndTest, FillMakesItsStopsAndAMoveClosesThemAtTheBroker)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    AutoStopDetail perFill;
    perFill.stopLoss = 1;
    perFill.stopProfit = 1;
    perFill.stopPriceType = 2;
    perFill.orderPriceType = 1;
    ASSERT_NO_FATAL_FAILURE(startEngines(perFill));
    QList<int> triggered;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, &http,
                     [&](int id, LocalCondOrderState state, QString) {
                         if (state == LocalCondOrderState_Triggered)
                             triggered << id;
                     });

    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    order(LOCTradeDirectionType_Buy, now.upperLimitPrice, 7);
    ASSERT_TRUE(waitFor([&] { return added.size() == 2; }, kLimitMs));
    const LOCTradeModel opening = view().trades.constLast();
    EXPECT_EQ(opening.offset, LOCTradeOffsetType_Open);
    for (const LocalPriceCondOrderModel &order : added) {
        EXPECT_EQ(order.isStopLossProfit, 1);
        EXPECT_EQ(order.direction, LOCTradeDirectionType_Sell);
        EXPECT_EQ(order.offset, LOCTradeOffsetType_CloseToday);
        EXPECT_EQ(order.orderCount, 1);
        EXPECT_DOUBLE_EQ(order.basePriceCond, opening.price + (order.compareCond == 0 ? 1 : -1));
    }
    EXPECT_EQ(added[0].stopLossProfitOrderId, added[1].stopLossProfitOrderId);

    ASSERT_TRUE(waitFor([&] { return triggered.size() == 1; }, kLimitMs));
    // Three lots are held before the opening fill's position change arrives
    // (positions come queued, behind the fill) as well as after the close:
    // the close's fill comes first.
    ASSERT_TRUE(waitFor([&] { return filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 1); },
                        kLimitMs));
    EXPECT_TRUE(waitFor([&] { return heldLots("rb2405") == 3; }, kLimitMs));
    stops.reset();
    stopAccount();
}

// On the position's average price: a short lot opened while the account's
// link is down gets its stop once the account has logged in again; the long
// lots held all along get none.
TEST_F(AutoStopLossEndToEndTest, PositionOpenedWhileTheLinkIsDownGetsItsStopAfterTheNextLogin)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    AutoStopDetail onAverage;
    onAverage.stopLoss = 5;
    onAverage.orderPriceType = 1;
    ASSERT_NO_FATAL_FAILURE(startEngines(onAverage));

    // A sale at the upper limit rests until the front trades there.
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    order(LOCTradeDirectionType_Sell, now.upperLimitPrice, 8);
    ASSERT_TRUE(waitFor([&] { return view().orders.size() == 1 && !view().orders.first().orderSysId.isEmpty(); },
                        kLimitMs));
    const auto broker = [this](const QString &command) {
        return sim.controlCommand(QStringLiteral("broker_control"), command);
    };
    ASSERT_TRUE(reconnectAccount(
        broker, *manager, *traders, account,
        [&] { ASSERT_TRUE(broker(QStringLiteral("set-price rb2405 %1").arg(now.upperLimitPrice)).startsWith("OK")); },
        [this] { return loggedIn(account); }));

    ASSERT_TRUE(waitFor([&] { return added.size() == 1; }, kLimitMs));
    const LocalPriceCondOrderModel stop = added.first();
    EXPECT_EQ(stop.isStopLossProfit, 1);
    EXPECT_EQ(stop.accountId, "1");
    EXPECT_EQ(stop.direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(stop.offset, LOCTradeOffsetType_CloseToday);
    EXPECT_EQ(stop.orderCount, 1);
    EXPECT_DOUBLE_EQ(stop.basePriceCond, now.upperLimitPrice + 5);
    stops.reset();
    stopAccount();
}

// On the position's average price, one tick either side: a short lot's
// stops are stored. At the next start another program holds the database
// past its busy wait while the price engine reads its orders, and the
// position grows to two lots meanwhile: the rebuild of its stops waits for
// the read, and then rewrites the stored pair for two lots (no pair beside
// it), announced once stored. The start after that arms that one pair, and
// the walk's next move through it closes the two lots with one order.
TEST_F(AutoStopLossEndToEndTest, StopsOfAPositionGrownWhileTheyCouldNotBeReadCloseItOnce)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    // Armed only at the last start.
    evaluating = false;
    AutoStopDetail onAverage;
    onAverage.stopLoss = 1;
    onAverage.stopProfit = 1;
    onAverage.orderPriceType = 1;
    ASSERT_NO_FATAL_FAILURE(startEngines(onAverage));
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_GT(now.lowerLimitPrice, 0.0);
    order(LOCTradeDirectionType_Sell, now.lowerLimitPrice, 11);
    ASSERT_TRUE(waitFor([&] { return added.size() == 2; }, kLimitMs));
    // The short lots' stops buy; the long lots' (sells) come and go with
    // their own position's reports.
    const QString shortStops = QStringLiteral("from LocalPriceCond where isStopLossProfit = 1 and ISVALID = 1 "
                                              "and DIRECTION = %1").arg(int(LOCTradeDirectionType_Buy));
    const QString workingStops = QStringLiteral("select ORDERCOUNT %1 and CONDORDERSTATE = 0").arg(shortStops);
    EXPECT_EQ(sqlite(workingStops), "1\n1");
    stops.reset();
    engine.reset();

    UserTextCapture user;
    const QString announced = QStringLiteral("自动止盈止损条件单：合约：rb2405 ;");
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startStops());
    {
        UnreadableTable locked(QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")),
                               QStringLiteral("LocalPriceCond"), UnreadableTable::LockedByAnotherConnection);
        engine->startPriceCondOrderThread();
        EXPECT_EQ(user.notices(QStringLiteral("价格条件单未能从本地数据库读出"), 1), 1);
        order(LOCTradeDirectionType_Sell, now.lowerLimitPrice, 12);
        ASSERT_TRUE(waitFor([&] { return shortLots() == 2; }, kLimitMs));
        EXPECT_EQ(user.shown(QStringLiteral("自动止盈止损条件单的调整暂缓"), 1), 1);
        // Announced once stored, not while put off.
        EXPECT_EQ(user.shown(announced), 0);
    }
    EXPECT_EQ(user.notices(QStringLiteral("已保存的价格条件单现已加载"), 1), 1);
    EXPECT_TRUE(waitFor([&] { return sqlite(workingStops) == "2\n2"; }, kLimitMs)) << qPrintable(sqlite(workingStops));
    EXPECT_GE(user.shown(QStringLiteral("买 平仓 2 手，账号：880001"), 2), 2);
    EXPECT_EQ(sqlite(QStringLiteral("select count(*) %1").arg(shortStops)), "2");
    stops.reset();
    engine.reset();

    evaluating = true;
    startEngine();
    ASSERT_NO_FATAL_FAILURE(startStops());
    engine->startPriceCondOrderThread();
    ASSERT_TRUE(waitFor([&] { return shortLots() == 0; }, kLimitMs));
    // The pair's other half is deleted once the broker took the close.
    EXPECT_TRUE(waitFor([&] { return sqlite(workingStops).isEmpty(); }, kLimitMs)) << qPrintable(sqlite(workingStops));
    QList<int> closes;
    for (const LOCOrderModel &sent : view().orders) {
        if (sent.instrumentId == "rb2405" && sent.direction == LOCTradeDirectionType_Buy
            && sent.offset != LOCTradeOffsetType_Open)
            closes << sent.volume;
    }
    EXPECT_EQ(closes, QList<int>{2});
    stops.reset();
    stopAccount();
}
