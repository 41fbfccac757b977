#include "CondOrderBrokerFixture.h"

#include "db/LocalDBManager.h"
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"
#include "localCondOrder/manager/UnstoredExitCases.h"
#include "support/LogCapture.h"
#include "support/ThreadCall.h"
#include "support/UserTextCapture.h"

#include <condition_variable>
#include <thread>
#include <vector>

// A time order that sells the demo account's three long rb2405 lots at the
// lower limit, through a real trading unit at the simulated front: a request
// the trade engine or the broker refuses leaves it waiting, and the next
// check closes the lots. The engine's clock reads 30 s after the order's
// due time unless a case moves it.
class TimeCondBrokerTest : public CondOrderBrokerFixture
{
protected:
    void TearDown() override
    {
        timeEngine.reset();
        CondOrderBrokerFixture::TearDown();
    }

    void startTimeEngine()
    {
        LocalTimeCondOrderManager::Services services;
        services.traderData = traders.get();
        services.tradeEngine = manager.get();
        services.clock = [this] { return QDateTime::fromMSecsSinceEpoch(nowMs.load()); };
        if (fetchSnapshot)
            services.fetchSnapshot = fetchSnapshot;
        if (runFetch)
            services.runFetch = runFetch;
        services.loggedIn = [] { return true; };
        MarketManager *quotes = market.get();
        services.tradingDay = [quotes] { return quotes->getTradingDay(); };
        timeEngine = std::make_unique<LocalTimeCondOrderManager>(services);
        QObject::connect(timeEngine.get(), &LocalTimeCondOrderManager::signalStateTimeCondOrder, timeEngine.get(),
                         [this](int id, LocalCondOrderState state, QString) {
                             std::lock_guard<std::mutex> lock(stateMutex);
                             stateList << QStringLiteral("%1:%2").arg(id).arg(int(state));
                         },
                         Qt::DirectConnection);
        timeEngine->init();
        emit timeEngine->signalStartTimeCondOrder();
    }

    // A time order of rb2405 due at time (09:00 unless given), waiting.
    void addOrder(LOCTradeDirectionType direction, LOCTradeOffsetType offset, int volume, char priceType,
                  double price, const char *time = "09:00:00", const char *creationTime = "20240103 08:59:00")
    {
        LocalTimeCondOrderModel order;
        order.accountId = "1";
        order.accountName = account.accountName;
        order.instrumentId = "rb2405";
        order.validType = 1;
        order.tradingDay = market->getTradingDay().toInt();
        order.direction = direction;
        order.offset = offset;
        order.hedgeType = LOCTradeHedgeType_Speculation;
        order.orderCount = volume;
        order.orderPriceType = priceType;
        order.orderPrice = price;
        order.time = time;
        order.creationTime = creationTime;
        emit timeEngine->signalAddLocalTimeCondOrderModel(order);
        ASSERT_TRUE(waitFor([&] { return row() == "0|0"; }, kLimitMs));
    }

    void addSellOfTheLots()
    {
        const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
        ASSERT_LT(now.lowerLimitPrice, InstrumentQuoteModel::absentPriceBound);
        addOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3, '5', now.lowerLimitPrice);
    }

    // One check of the engine, on its thread.
    void check()
    {
        QObject *engine = timeEngine.get();
        ThreadCall::run(engine, [engine] { QMetaObject::invokeMethod(engine, "checkTimeCondOrders"); });
    }

    QString row() const { return sqlite(QStringLiteral("select CONDORDERSTATE, firingRef from LocalTimeCond")); }

    // The engine's state reports, taken on its thread.
    QStringList states()
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        return stateList;
    }

    void setNow(const char *isoTime)
    {
        nowMs = QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate).toMSecsSinceEpoch();
    }

    std::unique_ptr<LocalTimeCondOrderManager> timeEngine;
    std::mutex stateMutex;
    QStringList stateList;
    std::atomic<qint64> nowMs{QDateTime::fromString(QStringLiteral("2024-01-03T09:00:30"), Qt::ISODate).toMSecsSinceEpoch()};
    // The engine's snapshots and where it fetches them, unless its own.
    LocalTimeCondOrderManager::SnapshotFetch fetchSnapshot;
    std::function<void(std::function<void()>)> runFetch;
};

// The unit is gone (reconnecting) while the account still shows logged in:
// the trade engine refuses, the order keeps waiting, and once the account is
// back the next check closes the lots.
TEST_F(TimeCondBrokerTest, OrderRefusedByTheTradeEngineStillWaits)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startTimeEngine();
    addSellOfTheLots();
    manager->stopTrading({account}, {});
    ASSERT_TRUE(waitFor([&] { return view().status != TraderStatus_Normal; }, kLimitMs));
    traders->slotLOCTraderStatusChanged("1", TraderStatus_Normal);

    check();
    ASSERT_TRUE(waitFor([&] { return row() == "0|0"; }, kLimitMs));
    EXPECT_TRUE(states().isEmpty());

    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 3 && !view().settlementUnconfirmed; }, kLimitMs));
    check();
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return row() == "1|0"; }, kLimitMs));
    EXPECT_EQ(states(), QStringList{"1:1"});
    stopAccount();
}

// The broker refuses the request the trade engine took: the order waits
// again, the user is told why, and the next check closes the lots.
TEST_F(TimeCondBrokerTest, OrderRefusedByTheBrokerWaitsAgain)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    LogCapture log;
    UserTextCapture user;
    startTimeEngine();
    addSellOfTheLots();
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("reject-order 30 平仓量超过持仓量")).startsWith(QLatin1String("OK")));

    check();
    // Refused before or after the trade engine's answer came.
    const QString told = QStringLiteral("时间条件单报单被拒绝，条件单恢复为等待：ID:1 合约：rb2405 原因：平仓量超过持仓量");
    ASSERT_TRUE(waitFor([&] { return states().contains("1:0"); }, kLimitMs));
    // The row is stored by a task of the engine's own, after the state is
    // reported.
    EXPECT_TRUE(waitFor([&] { return row() == "0|0"; }, kLimitMs)) << qPrintable(row());
    EXPECT_EQ(user.notices(told, 1), 1);
    EXPECT_EQ(heldLots("rb2405"), 3);

    check();
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return row() == "1|0"; }, kLimitMs));
    EXPECT_EQ(states().last(), "1:1");
    // Sent twice, filled once.
    EXPECT_EQ(log.count(QStringLiteral("时间条件单报单：")), 2);
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
    stopAccount();
}

// A buy the account's funds do not cover (300 lots of rb2405 want about 1.2
// million of margin, the account holds 1 million): refused for funds, the
// order pauses with the reason on its row, and the checks that follow leave
// it alone. The trader cuts it to what the funds cover and starts it: the
// next check sends it, and it fills.
TEST_F(TimeCondBrokerTest, OrderRefusedForFundsPausesUntilTheTraderActs)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    UserTextCapture user;
    startTimeEngine();
    std::vector<QString> memos;
    std::mutex memoMutex;
    QObject::connect(timeEngine.get(), &LocalTimeCondOrderManager::signalStateTimeCondOrder, timeEngine.get(),
                     [&](int, LocalCondOrderState, QString memo) {
                         std::lock_guard<std::mutex> lock(memoMutex);
                         memos.push_back(memo);
                     },
                     Qt::DirectConnection);
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    addOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 300, '5', now.upperLimitPrice);

    check();
    ASSERT_TRUE(waitFor([&] { return row() == "3|0"; }, kLimitMs));
    const QString told = QStringLiteral(
        "时间条件单报单因资金不足被拒绝，条件单已暂停，处理后请手动启动：ID:1 合约：rb2405 原因：CTP:资金不足");
    EXPECT_EQ(user.notices(told, 1), 1);
    EXPECT_EQ(user.shown(told, 1), 1);
    {
        std::lock_guard<std::mutex> lock(memoMutex);
        ASSERT_FALSE(memos.empty());
        EXPECT_EQ(memos.back(), QStringLiteral("报单因资金不足被拒绝，已暂停：CTP:资金不足"));
    }
    check();
    check();
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 1);
    EXPECT_EQ(row(), "3|0");

    LocalTimeCondOrderModel cut = LocalDBManager::instance()->getLocalTimeCond().value(0);
    ASSERT_EQ(cut.id, 1);
    cut.orderCount = 3;
    cut.condOrderState = LocalCondOrderState_Normal;
    emit timeEngine->signalUpdateLocalTimeCondOrderModel(cut);
    ASSERT_TRUE(waitFor([&] { return row() == "0|0"; }, kLimitMs));
    // Started, it works again, its row clear of the reason.
    ASSERT_TRUE(waitFor([&] { return states().endsWith("1:0"); }, kLimitMs));
    {
        std::lock_guard<std::mutex> lock(memoMutex);
        EXPECT_EQ(memos.back(), QString());
    }
    check();
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 6; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return row() == "1|0"; }, kLimitMs));
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 2);
    stopAccount();
}

// The order's firing is cut by the exit while its snapshot is on its way,
// and the program starts again 2 min 25 s after the order's time: the order
// is paused, the reason on its row and in the log view, and the front gets
// nothing until the trader starts it; then the next check closes the lots.
TEST_F(TimeCondBrokerTest, AFiringCutByTheExitIsPausedAtTheNextStartUntilTheTraderStartsIt)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    UserTextCapture user;
    const InstrumentQuoteModel quote = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(quote.lowerLimitPrice, InstrumentQuoteModel::absentPriceBound);
    std::mutex fetchMutex;
    std::condition_variable fetchMoved;
    bool holding = true;
    int fetched = 0;
    std::vector<std::thread> fetching;
    fetchSnapshot = [&, quote](const QString &id, bool, bool) {
        std::unique_lock<std::mutex> lock(fetchMutex);
        ++fetched;
        fetchMoved.notify_all();
        fetchMoved.wait(lock, [&] { return !holding; });
        LocalTimeCondOrderManager::SnapshotReply reply;
        reply.result = 0;
        reply.quotes.append({id, quote});
        return reply;
    };
    runFetch = [&](std::function<void()> fetch) {
        std::lock_guard<std::mutex> lock(fetchMutex);
        fetching.emplace_back(std::move(fetch));
    };
    const auto release = [&] {
        {
            std::lock_guard<std::mutex> lock(fetchMutex);
            holding = false;
        }
        fetchMoved.notify_all();
    };
    const auto joinFetches = [&] {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(fetchMutex);
            threads.swap(fetching);
        }
        for (std::thread &thread : threads)
            thread.join();
    };
    // Also when a check ends the case early.
    struct AtEnd
    {
        std::function<void()> run;
        ~AtEnd() { run(); }
    } const atEnd{[&] {
        release();
        joinFetches();
    }};
    startTimeEngine();
    addOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3, '2', 0.0);
    check();
    {
        std::unique_lock<std::mutex> lock(fetchMutex);
        ASSERT_TRUE(fetchMoved.wait_for(lock, std::chrono::milliseconds(kLimitMs), [&] { return fetched == 1; }));
    }
    timeEngine.reset();
    release();
    joinFetches();
    EXPECT_EQ(row(), "0|0");

    setNow("2024-01-03T09:02:25");
    startTimeEngine();
    check();
    ASSERT_TRUE(waitFor([&] { return row() == "3|0"; }, kLimitMs));
    EXPECT_EQ(states(), QStringList{"1:3"});
    EXPECT_EQ(user.shown(QStringLiteral("时间条件单ID:1 合约：rb2405 到期后60秒内未能报出，已暂停：确认后请重新启动"
                                        "（到期时间2024-01-03 09:00:00，现已过145秒）"),
                         1),
              1);
    check();
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 0);
    EXPECT_EQ(heldLots("rb2405"), 3);

    LocalTimeCondOrderModel started = LocalDBManager::instance()->getLocalTimeCond().value(0);
    ASSERT_EQ(started.id, 1);
    started.condOrderState = LocalCondOrderState_Normal;
    emit timeEngine->signalUpdateLocalTimeCondOrderModel(started);
    ASSERT_TRUE(waitFor([&] { return row() == "0|0"; }, kLimitMs));
    check();
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return row() == "1|0"; }, kLimitMs));
    joinFetches();
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 1);
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
    stopAccount();
}

// A close of one lot, due at the check, goes out unmarked while the
// database refuses every write, and the front fills it; the program exits
// still refused. The next start cannot read the order table, or the notes
// file: it sends nothing and tells the trader. The start after that, which
// reads them again, holds the close for the trader: the front gets it once.
TEST_F(TimeCondBrokerTest, ACloseGoesOutOnceAcrossAStartThatCannotRead)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const QString notesPath = DataDirectory::filePath(QStringLiteral("LocalTimeCond.unstored"));
    for (const UnstoredExitCase &c : unstoredExitCases()) {
        // Each case closes one of the account's three lots; the lock is
        // walked against the engine's own fixture.
        if (!c.unreadStart() || c.unreadable == UnreadableTable::LockedByAnotherConnection)
            continue;
        SCOPED_TRACE(c.name);
        UserTextCapture user;
        const int lots = heldLots("rb2405");
        const int requests = sim.received(QStringLiteral("ReqOrderInsert")).size();
        sqlite("delete from LocalTimeCond");
        startTimeEngine();
        // Due at the check (the engine's clock stands 30 s after its time).
        addOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 1, '5',
                 market->getInstrumentQuoteSnapshot("rb2405").lowerLimitPrice);
        if (HasFatalFailure())
            return;
        const QString id = sqlite("select id from LocalTimeCond");
        sqlite("create trigger refuseAll before update on LocalTimeCond begin select raise(abort, 'disk full'); end;");
        check();
        ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == lots - 1; }, kLimitMs));
        timeEngine.reset();
        sqlite("drop trigger refuseAll");
        EXPECT_EQ(row(), "0|0");

        {
            UnreadAtStart unreadable(c, DataDirectory::filePath(QStringLiteral("client.sqlite")),
                                     QStringLiteral("LocalTimeCond"), notesPath);
            startTimeEngine();
            EXPECT_EQ(user.notices(c.toldAtUnreadStart(QStringLiteral("时间条件单"), notesPath), 1), 1);
            check();
            check();
            timeEngine.reset();
        }
        startTimeEngine();
        check();
        check();
        ASSERT_TRUE(waitFor([&] { return row() == "3|0"; }, kLimitMs));
        EXPECT_EQ(user.notices(QStringLiteral("时间条件单ID:%1 合约：rb2405 据触发记录，上次运行中已报出").arg(id), 1), 1);
        EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), requests + 1);
        EXPECT_EQ(heldLots("rb2405"), lots - 1);
        timeEngine.reset();
    }
    stopAccount();
}

// Due while the client starts and the account logs in (the order is due at
// 09:00:00, the account may send at 09:00:51, once its statement is
// confirmed): the login's check closes the lots. The engine's clock is moved
// past the order's window as soon as that check has run, so no later 15 s
// check could have sent it.
TEST_F(TimeCondBrokerTest, AnOrderDueWhileTheAccountLogsInGoesOutAtTheLogin)
{
    startMarket();
    if (HasFatalFailure())
        return;
    const auto quoted = [&] {
        return market->getInstrumentQuoteSnapshot("rb2405").lowerLimitPrice < InstrumentQuoteModel::absentPriceBound;
    };
    ASSERT_TRUE(waitFor(quoted, kLimitMs));
    account = demoAccount(1, 1);
    ASSERT_TRUE(traders->addAccount(account));
    setNow("2024-01-03T09:00:51");
    startTimeEngine();
    addSellOfTheLots();
    if (HasFatalFailure())
        return;

    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
    ASSERT_TRUE(unit);
    ASSERT_TRUE(waitFor([&] { return view().status == TraderStatus_Normal; }, kLimitMs));
    ThreadCall::run(timeEngine.get(), [] {});
    // Logged in, its statement not confirmed yet: nothing went out.
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 0);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return !view().settlementUnconfirmed; }, kLimitMs));
    ThreadCall::run(timeEngine.get(), [] {});
    setNow("2024-01-03T09:01:30");
    ASSERT_TRUE(waitFor([&] { return filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3); }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return row() == "1|0"; }, kLimitMs));
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), 1);
    stopAccount();
}

// The market as the demo runs it: the reference data, the snapshots and the
// pushes all come from the simulator, in a live session.
class TimeCondDemoMarketTest : public TimeCondBrokerTest
{
protected:
    TimeCondDemoMarketTest() { demoMarket = true; }
};

// A time order at the counter price takes the ask of the live market's
// snapshot, not the reference data's 3995 that the market has left, and
// fills at the front, which trades on the same walk.
TEST_F(TimeCondDemoMarketTest, CounterPricedOrderGoesOutAtTheLiveAsk)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startTimeEngine();
    const auto quote = [this](const char *id) { return market->getInstrumentQuoteSnapshot(QString::fromLatin1(id)); };
    // rb2405 walks the same way on every run: once at 4005, it stays above
    // 3997 for over three hundred pushes.
    ASSERT_TRUE(waitFor([&] { return quote("rb2405").lastPrice >= 4005.0f; }, kLimitMs));
    // The walk stops: rb2405 is no longer pushed, and the first push of
    // m2405, which follows every push of rb2405, leaves the client holding
    // the walk's last quote.
    ASSERT_TRUE(sim.control(QStringLiteral("unregister rb2405")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(sim.control(QStringLiteral("instruments m2405")).startsWith(QLatin1String("OK")));
    ASSERT_TRUE(waitFor([&] { return quote("m2405").instrumentID == QStringLiteral("m2405"); }, kLimitMs));
    const InstrumentQuoteModel live = quote("rb2405");
    ASSERT_GT(live.askPrice1, 3995.0f);

    addOrder(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1, '1', 0.0);
    check();
    ASSERT_TRUE(waitFor([&] { return filled(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1); }, kLimitMs));
    const QList<LOCOrderModel> sent = ordersOf(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_DOUBLE_EQ(sent.first().limitPrice, double(live.askPrice1));
    stopAccount();
}

// A time order that closes more lots than the account holds (it was entered
// for five, three are left) asks the front for the three, which fill, and
// the trader is told; its row holds the lots that left.
TEST_F(TimeCondBrokerTest, ACloseLargerThanThePositionSendsTheLotsHeld)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startTimeEngine();
    UserTextCapture user;
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_NO_FATAL_FAILURE(addOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 5, '5', now.lowerLimitPrice));
    check();
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(waitFor([&] { return row() == "1|0"; }, kLimitMs)) << qPrintable(row());
    EXPECT_EQ(sqlite(QStringLiteral("select ORDERCOUNT from LocalTimeCond")), "3");
    EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).size(), 1);
    EXPECT_TRUE(ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 5).isEmpty());
    EXPECT_EQ(user.notices(QStringLiteral("合约：rb2405 平仓5手，触发时账户可平仓位只有3手：只报出3手"), 1), 1);
    stopAccount();
}

// At SHFE a plain close of 5 lots, the account holding 3 older lots and 2
// bought today: the time order closes both pools, the older lots with its
// close and today's with close-today, says how, and its row holds the 5.
TEST_F(TimeCondBrokerTest, APlainCloseClosesTheOlderLotsAndTodays)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                            LOCTradeOffsetType_Open, now.upperLimitPrice, 2, 71, LOCTradeOrderPriceType_LimitPrice,
                            LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 5 && earlierDaysLots("rb2405") == 3; }, kLimitMs));
    startTimeEngine();
    UserTextCapture user;
    ASSERT_NO_FATAL_FAILURE(addOrder(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 5, '5', now.lowerLimitPrice));
    check();
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(waitFor([&] { return row() == "1|0"; }, kLimitMs)) << qPrintable(row());
    EXPECT_EQ(sqlite(QStringLiteral("select ORDERCOUNT from LocalTimeCond")), "5");
    EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).size(), 1);
    EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 2).size(), 1);
    EXPECT_EQ(user.shown(QStringLiteral("时间条件单ID:1 合约：rb2405 平仓5手，昨仓可平只有3手，其余2手在今仓："
                                        "分为平仓3手、平今2手报出"),
                         1),
              1);
    EXPECT_EQ(user.shown(QStringLiteral("只报出")), 0);
    stopAccount();
}
