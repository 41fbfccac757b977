#include "AutoStopBrokerFixture.h"

#include "db/UnreadableTable.h"
#include "localctp/localunit/BrokerLinkDrop.h"
#include "support/ThreadCall.h"
#include "support/UserTextCapture.h"

#include <QDir>

using AutoStopLossEndToEndTest = AutoStopBrokerFixture;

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
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(5, 0)));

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
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(1, 1)));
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
    EXPECT_EQ(buyCloses(view().orders), QList<int>{2});
    stops.reset();
    stopAccount();
}


// On the position's average price, one tick either side: two short lots get
// their pair of stops. The setting of rb is then removed, and the trader
// closes one lot by hand: the stored pair is trimmed to the lot left though
// no setting makes stops any more, and the walk's next move through it
// closes that one lot, sent as it stands (nothing cut at its firing).
TEST_F(AutoStopLossEndToEndTest, AStopWhoseSettingWasRemovedFollowsItsShrinkingPosition)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    evaluating = false;
    ASSERT_NO_FATAL_FAILURE(startEngines(onTheAverage(1, 1)));
    UserTextCapture user;
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    order(LOCTradeDirectionType_Sell, now.lowerLimitPrice, 21);
    order(LOCTradeDirectionType_Sell, now.lowerLimitPrice, 22);
    ASSERT_TRUE(waitFor([&] { return shortLots() == 2; }, kLimitMs));
    const QString shortStops = QStringLiteral("select ORDERCOUNT from LocalPriceCond where isStopLossProfit = 1 "
                                              "and ISVALID = 1 and CONDORDERSTATE = 0 and DIRECTION = %1")
                                   .arg(int(LOCTradeDirectionType_Buy));
    ASSERT_TRUE(waitFor([&] { return sqlite(shortStops) == "2\n2"; }, kLimitMs)) << qPrintable(sqlite(shortStops));
    ASSERT_TRUE(saveSettings(*stops, AutoStopLossModel()));

    manager->reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_CloseToday,
                            now.upperLimitPrice, 1, 23, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] { return shortLots() == 1; }, kLimitMs));
    EXPECT_TRUE(waitFor([&] { return sqlite(shortStops) == "1\n1"; }, kLimitMs)) << qPrintable(sqlite(shortStops));

    evaluating = true;
    ASSERT_TRUE(waitFor([&] { return shortLots() == 0; }, kLimitMs));
    EXPECT_EQ(buyCloses(view().orders), (QList<int>{1, 1}));
    EXPECT_EQ(user.shown(QStringLiteral("只报出")), 0);
    stops.reset();
    stopAccount();
}

// On the position's average price, one tick either side, the stops of the
// short lots stored at an exit no longer fit the short position the broker
// holds at the next start: a position grown by a change the exit cut while
// the stored orders could not be read, or shrunk or closed while the client
// was off. At the account's first login (the engines registering after it)
// the stops are set against the position, said in the log view, and the
// walk's next move through them closes the lots held with one order, or,
// the position closed, nothing.
TEST_F(AutoStopLossEndToEndTest, StoredStopsAreSetAgainstTheBrokersPositionsAtTheNextStart)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    // The long lots would get stops of their own at each start.
    ASSERT_NO_FATAL_FAILURE(closeTheLongLots());
    const AutoStopDetail onAverage = onTheAverage(1, 1);
    const QString head = QStringLiteral("自动止盈止损：账号%1 合约rb2405 的空头持仓").arg(account.accountName);
    const struct
    {
        const char *name;
        // Short lots opened with their stops before the exit.
        int opened;
        // Short lots the broker holds at the next start, and how they got
        // there: true, a sale while the stored orders could not be read.
        int held;
        bool grownUnread;
        QString told;
    } cases[] = {
        {"grown while the stored orders could not be read", 1, 2, true,
         head + "为2手，已保存的自动止盈止损条件单为1手：已按持仓重新生成"},
        {"shrunk while the client was off", 2, 1, false,
         head + "为1手，已保存的自动止盈止损条件单为2手：已按持仓重新生成"},
        {"closed while the client was off", 1, 0, false, head + "已不在柜台，已保存的1手自动止盈止损条件单已删除"},
    };
    const QString shortStops = QStringLiteral("select ORDERCOUNT from LocalPriceCond where isStopLossProfit = 1 "
                                              "and ISVALID = 1 and CONDORDERSTATE = 0 and DIRECTION = %1")
                                   .arg(int(LOCTradeDirectionType_Buy));
    int orderRef = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
        evaluating = false;
        ASSERT_NO_FATAL_FAILURE(startEngines(onAverage));
        for (int lot = 0; lot < c.opened; ++lot)
            order(LOCTradeDirectionType_Sell, now.lowerLimitPrice, ++orderRef);
        ASSERT_TRUE(waitFor([&] { return shortLots() == c.opened; }, kLimitMs));
        const QString stored = QStringLiteral("%1\n%1").arg(c.opened);
        ASSERT_TRUE(waitFor([&] { return sqlite(shortStops) == stored; }, kLimitMs)) << qPrintable(sqlite(shortStops));
        stops.reset();
        engine.reset();

        if (c.grownUnread) {
            startEngine();
            ASSERT_NO_FATAL_FAILURE(startStops());
            UnreadableTable locked(QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")),
                                   QStringLiteral("LocalPriceCond"), UnreadableTable::LockedByAnotherConnection);
            engine->startPriceCondOrderThread();
            order(LOCTradeDirectionType_Sell, now.lowerLimitPrice, ++orderRef);
            ASSERT_TRUE(waitFor([&] { return shortLots() == c.held; }, kLimitMs));
            ThreadCall::run(stops.get(), [] {});
            stops.reset();
            engine.reset();
        } else {
            manager->reqOrderInsert("1", "rb2405", LOCTradeDirectionType_Buy, LOCTradeOffsetType_CloseToday,
                                    now.upperLimitPrice, c.opened - c.held, ++orderRef,
                                    LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
            ASSERT_TRUE(waitFor([&] { return shortLots() == c.held; }, kLimitMs));
        }
        const QList<int> closesBefore = buyCloses(view().orders);

        // As the client starts: the price engine loads its orders before
        // any login reaches the stop engine.
        UserTextCapture user;
        startEngine();
        engine->startPriceCondOrderThread();
        ASSERT_NO_FATAL_FAILURE(startStops());
        const QString settled = c.held > 0 ? QStringLiteral("%1\n%1").arg(c.held) : QString();
        EXPECT_TRUE(waitFor([&] { return sqlite(shortStops) == settled; }, kLimitMs)) << qPrintable(sqlite(shortStops));
        EXPECT_EQ(user.shown(c.told, 1), 1);
        evaluating = true;
        if (c.held > 0) {
            ASSERT_TRUE(waitFor([&] { return shortLots() == 0; }, kLimitMs));
            EXPECT_EQ(buyCloses(view().orders), closesBefore + QList<int>{c.held});
        } else {
            // Quotes pass through where the stops stood.
            for (int i = 0; i < 8; ++i) {
                engine->onSimpleQuotePushed(market->getInstrumentQuoteSnapshot("rb2405"));
                ThreadCall::run(engine.get(), [] {});
            }
            EXPECT_EQ(buyCloses(view().orders), closesBefore);
        }
        EXPECT_EQ(user.shown(QStringLiteral("只报出")), 0);
        stops.reset();
        engine.reset();
        added.clear();
    }
    stopAccount();
}
