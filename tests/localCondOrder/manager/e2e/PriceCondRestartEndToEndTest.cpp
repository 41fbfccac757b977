#include "CondOrderBrokerFixture.h"

#include "localCondOrder/manager/UnstoredExitCases.h"
#include "message/market/MarketMessageBase.h"
#include "support/LogCapture.h"
#include "support/ThreadCall.h"
#include "support/UserTextCapture.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

// Counts the quotes of the walk the market-data manager hands out.
class QuoteCounter : public IQuoteDataListener
{
public:
    void onSimpleQuotePushed(const InstrumentQuoteModel &) override { ++count; }

    std::atomic<int> count{0};
};

} // namespace

// The client exits while a stop's order request is on its way and starts
// again with the demo account still logged in at the simulated front: the
// stop is settled from the account's orders instead of being fired again.
class PriceCondRestartEndToEndTest : public CondOrderBrokerFixture
{
protected:
    // Fires the stop (of lots) on an engine whose requests go where sendTo
    // says, and exits once its request is stored as on its way; then starts
    // a fresh engine over the same client.sqlite.
    int exitDuringTheFiring(const LocalPriceCondOrderManager::OrderInsert &sendTo,
                            const std::function<bool()> &requestOut, int lots = 3)
    {
        startEngine(sendTo);
        // Taken on the engine's thread, which ends before this returns.
        std::atomic<int> added{0};
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, engine.get(),
                         [&added](LocalPriceCondOrderModel order) { added = order.id; }, Qt::DirectConnection);
        LocalPriceCondOrderModel stop = stopOfTheLongLots(market->getInstrumentQuoteSnapshot("rb2405"));
        stop.orderCount = lots;
        emit engine->signalAddLocalPriceCondOrderModel(stop);
        EXPECT_TRUE(waitFor([&] { return added.load() != 0; }, kLimitMs));
        const int id = added.load();
        EXPECT_TRUE(waitFor([&] { return !firingRef(id).isEmpty() && firingRef(id) != "0"; }, kLimitMs));
        EXPECT_TRUE(waitFor(requestOut, kLimitMs));
        engine.reset();

        startEngine();
        engine->startPriceCondOrderThread();
        return id;
    }

    // The trade engine's insertion, whose answer never reaches the engine
    // (its request reaches the front).
    LocalPriceCondOrderManager::OrderInsert unansweredInsert()
    {
        LOCTradeProcessManager *trading = manager.get();
        return [trading](const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction,
                         LOCTradeOffsetType offset, double price, int volume, int orderRef,
                         LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge, LOCTradeCommandCallback) {
            trading->reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, orderRef, priceType,
                                    hedge, {});
        };
    }

    // The trade engine's insertion, each request counted.
    LocalPriceCondOrderManager::OrderInsert countedInsert(std::shared_ptr<std::atomic<int>> requests)
    {
        LOCTradeProcessManager *trading = manager.get();
        return [trading, requests](const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction,
                                   LOCTradeOffsetType offset, double price, int volume, int orderRef,
                                   LOCTradeOrderPriceType priceType, LOCTradeHedgeType hedge,
                                   LOCTradeCommandCallback callback) {
            ++*requests;
            trading->reqOrderInsert(tradeId, instrumentId, direction, offset, price, volume, orderRef, priceType,
                                    hedge, std::move(callback));
        };
    }

    // The account holds at least that many long lots: bought at the upper
    // limit, which the front fills at once.
    void holdLongLots(int lots, int orderRef)
    {
        const int bought = lots - heldLots("rb2405");
        if (bought <= 0)
            return;
        manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                                LOCTradeOffsetType_Open, market->getInstrumentQuoteSnapshot("rb2405").upperLimitPrice,
                                bought, orderRef, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
        EXPECT_TRUE(waitFor([&] { return heldLots("rb2405") == lots; }, kLimitMs));
    }

    // A stop for one of the long lots (with offset) fires on an engine that
    // sends through sendTo while the database refuses every write: its close
    // goes out unmarked. Its id once the front filled it; 0 when it did not.
    int stopOneLotWhileWritesAreRefused(const LocalPriceCondOrderManager::OrderInsert &sendTo,
                                        LOCTradeOffsetType offset)
    {
        const int lots = heldLots("rb2405");
        sqlite("create trigger refuseAll before update on LocalPriceCond begin select raise(abort, 'disk full'); end;");
        startEngine(sendTo);
        engine->startPriceCondOrderThread();
        std::atomic<int> added{0};
        const QMetaObject::Connection connection =
            QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, engine.get(),
                             [&added](LocalPriceCondOrderModel order) { added = order.id; }, Qt::DirectConnection);
        LocalPriceCondOrderModel stop = stopOfTheLongLots(market->getInstrumentQuoteSnapshot("rb2405"));
        stop.orderCount = 1;
        stop.offset = offset;
        emit engine->signalAddLocalPriceCondOrderModel(stop);
        const bool stored = waitFor([&] { return added.load() != 0; }, kLimitMs);
        QObject::disconnect(connection);
        if (!stored || !waitFor([&] { return heldLots("rb2405") == lots - 1; }, kLimitMs))
            return 0;
        return added.load();
    }

    QString firingRef(int id) const
    {
        return sqlite(QStringLiteral("select firingRef from LocalPriceCond where id = %1").arg(id));
    }

    // Waits for n further quotes of the walk: enough for a stop that meets
    // its condition on every quote to fire again, were it working.
    void letQuotesPass(int n)
    {
        QuoteCounter counter;
        market->registQuote(&counter, QuoteRegistType_Simple, false, {QStringLiteral("rb2405")},
                            [](MarketMessageBase *) {});
        EXPECT_TRUE(waitFor([&] { return counter.count.load() >= n; }, kLimitMs));
        market->registQuote(&counter, QuoteRegistType_DeregistSimple, false, {QStringLiteral("rb2405")},
                            [](MarketMessageBase *) {});
        // The engine has had every quote handed to it before these.
        ThreadCall::run(engine.get(), [] {});
    }
};

// The request reached the front but its answer never reached the engine:
// after the restart the stop is triggered for good and sends nothing more.
TEST_F(PriceCondRestartEndToEndTest, StopKilledMidRequestDoesNotFireTwice)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const int id = exitDuringTheFiring(
        unansweredInsert(), [&] { return ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).size() == 1; });
    ASSERT_TRUE(waitFor([&] { return firingRef(id) == "0"; }, kLimitMs));
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(id)), "1");
    letQuotesPass(8);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).size(), 1);
    stopAccount();
}

// A plain close of 5 lots, 3 older and 2 of today, goes as two orders, one
// per pool; both reach the front but neither's answer reaches the engine.
// The reference stored with the stop names both: after the restart the
// stop is triggered for good, holding the 5 lots, and sends nothing more.
TEST_F(PriceCondRestartEndToEndTest, AStopOfBothPoolsKilledMidRequestDoesNotFireTwice)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                            LOCTradeOffsetType_Open, market->getInstrumentQuoteSnapshot("rb2405").upperLimitPrice, 2,
                            81, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation, {});
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 5 && earlierDaysLots("rb2405") == 3; }, kLimitMs));
    const auto bothOut = [&] {
        return ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).size() == 1
            && ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, 2).size() == 1;
    };
    const int id = exitDuringTheFiring(unansweredInsert(), bothOut, 5);
    ASSERT_TRUE(waitFor([&] { return firingRef(id) == "0"; }, kLimitMs));
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, ORDERCOUNT from LocalPriceCond where id = %1").arg(id)),
              "1|5");
    letQuotesPass(8);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(bothOut());
    EXPECT_EQ(view().orders.size(), 3);
    stopAccount();
}

// The request never left the client: after the restart the stop works again
// and closes the lots once.
TEST_F(PriceCondRestartEndToEndTest, StopKilledBeforeItsRequestLeftFiresOnce)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const int id = exitDuringTheFiring([](const QString &, const QString &, LOCTradeDirectionType,
                                          LOCTradeOffsetType, double, int, int, LOCTradeOrderPriceType,
                                          LOCTradeHedgeType, LOCTradeCommandCallback) {},
                                     [] { return true; });
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3).size(), 1);
    // Stored triggered once the front's word on the new request is in, which
    // may come after the fill reached the trader data.
    const QString triggered = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
    EXPECT_TRUE(waitFor([&] { return sqlite(triggered) == "1|0"; }, kLimitMs)) << qPrintable(sqlite(triggered));
    stopAccount();
}

// A stop's request is dated by the trading day the account's login got from
// the front, not by the market server's (which, for an overseas account, may
// be a day ahead): the day its next login's list is read by.
TEST_F(PriceCondRestartEndToEndTest, FiringIsDatedByTheDayTheFrontGaveTheLogin)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const QString brokerDay = view().tradingAccount.tradingDay;
    ASSERT_FALSE(brokerDay.isEmpty());
    LocalPriceCondOrderManager::Services services;
    services.traders = traders.get();
    services.tradeEngine = manager.get();
    services.market = market.get();
    services.tradingDay = [] { return QStringLiteral("20991231"); };
    services.loggedIn = [] { return true; };
    // The request is held on its way.
    services.insert = [](const QString &, const QString &, LOCTradeDirectionType, LOCTradeOffsetType, double, int,
                         int, LOCTradeOrderPriceType, LOCTradeHedgeType, LOCTradeCommandCallback) {};
    engine = std::make_unique<LocalPriceCondOrderManager>(services);
    engine->init();
    std::atomic<int> added{0};
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, engine.get(),
                     [&added](LocalPriceCondOrderModel order) { added = order.id; }, Qt::DirectConnection);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(market->getInstrumentQuoteSnapshot("rb2405")));
    ASSERT_TRUE(waitFor([&] { return added.load() != 0; }, kLimitMs));
    const int id = added.load();
    ASSERT_TRUE(waitFor([&] { return !firingRef(id).isEmpty() && firingRef(id) != "0"; }, kLimitMs));
    EXPECT_EQ(sqlite(QStringLiteral("select firingDay from LocalPriceCond where id = %1").arg(id)), brokerDay);
    stopAccount();
}

// A stop for one of the three lots fires while the database refuses every
// write: its close goes out unmarked and the front fills it. Whether the
// database takes writes again before the exit (its state is written then)
// or refuses them until the exit (the next start holds the stop for the
// trader), the engine started again sends no second close, however many
// quotes pass through the stop; so does a start after one that could not
// read the order table or the notes file (which armed nothing and forgot
// no note).
TEST_F(PriceCondRestartEndToEndTest, AStopSentWhileTheDatabaseRefusedWritesClosesOnce)
{
    storeRetry = {50, 200};
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    auto requests = std::make_shared<std::atomic<int>>(0);
    const LocalPriceCondOrderManager::OrderInsert counted = countedInsert(requests);
    // The lock is walked against the engine's own fixture.
    std::vector<UnstoredExitCase> cases = unstoredExitCases();
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [](const UnstoredExitCase &c) {
                                   return c.unreadable == UnreadableTable::LockedByAnotherConnection;
                               }),
                cases.end());
    // Each case closes one lot: the account's three of earlier days, then
    // those bought here (closed as today's).
    ASSERT_NO_FATAL_FAILURE(holdLongLots(int(cases.size()), 90001));
    for (const UnstoredExitCase &c : cases) {
        SCOPED_TRACE(c.name);
        const bool writableBeforeExit = c.writableBeforeExit;
        LogCapture log;
        UserTextCapture user;
        const int lots = heldLots("rb2405");
        const LOCTradeOffsetType offset =
            earlierDaysLots("rb2405") > 0 ? LOCTradeOffsetType_Close : LOCTradeOffsetType_CloseToday;
        const int closes = ordersOf(LOCTradeDirectionType_Sell, offset, 1).size();
        *requests = 0;
        const int id = stopOneLotWhileWritesAreRefused(counted, offset);
        ASSERT_NE(id, 0);
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        EXPECT_EQ(requests->load(), 1);
        // Tried again, and refused again, before the database takes writes.
        EXPECT_TRUE(waitFor([&] { return log.count(QStringLiteral("因触发引起的修改ID为%1的").arg(id)) == 1; }, kLimitMs));
        if (writableBeforeExit) {
            sqlite("drop trigger refuseAll");
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == "1|0"; }, kLimitMs)) << qPrintable(sqlite(row));
        } else {
            EXPECT_EQ(sqlite(row), "0|0");
        }
        engine.reset();
        sqlite("drop trigger if exists refuseAll");

        *requests = 0;
        if (c.unreadStart()) {
            const QString notesPath = DataDirectory::filePath(QStringLiteral("LocalPriceCond.unstored"));
            UnreadAtStart unreadable(c, QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")),
                                     QStringLiteral("LocalPriceCond"), notesPath);
            startEngine(counted);
            engine->startPriceCondOrderThread();
            EXPECT_EQ(user.notices(c.toldAtUnreadStart(QStringLiteral("价格条件单"), notesPath), 1), 1);
            letQuotesPass(8);
            EXPECT_EQ(requests->load(), 0);
            engine.reset();
        }
        startEngine(counted);
        engine->startPriceCondOrderThread();
        letQuotesPass(8);
        EXPECT_EQ(requests->load(), 0);
        EXPECT_TRUE(waitFor([&] { return sqlite(row) == (writableBeforeExit ? "1|0" : "3|0"); }, kLimitMs))
            << qPrintable(sqlite(row));
        EXPECT_EQ(heldLots("rb2405"), lots - 1);
        EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, offset, 1).size(), closes + 1);
        EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 据触发记录，上次运行中已报出").arg(id)),
                  writableBeforeExit ? 0 : 1);
        engine.reset();
    }
    stopAccount();
}

// A stop-loss/take-profit pair on one of the long lots. The stop-loss fires
// and its close reaches the front, and the program exits before the
// answer reaches the engine, either with the stop's mark stored, or with
// the database refusing every write (its close sent unmarked, noted). At
// the next start the take-profit neither fires nor is left armed while the
// stop-loss may have closed the lot: with the mark stored it stays frozen
// until the account's orders show the front took the stop-loss and is then
// deleted; with the mark noted the stop-loss is held by its note and its
// take-profit with it, paused, its words naming the partner. However many
// quotes pass through the take-profit, no order goes out at its price and
// the account keeps the other lots.
TEST_F(PriceCondRestartEndToEndTest, AStopLossHeldAtAStartHoldsItsTakeProfit)
{
    storeRetry = {50, 200};
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    auto requests = std::make_shared<std::atomic<int>>(0);
    const LocalPriceCondOrderManager::OrderInsert counted = countedInsert(requests);
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    // Met by every quote of the walk, after twenty of them in a row: long
    // after the stop-loss, which two quotes fire.
    const double takeProfitPrice = now.lowerLimitPrice + 1;
    const auto ordersAt = [&](double price) {
        int count = 0;
        for (const LOCOrderModel &order : view().orders) {
            if (order.instrumentId == "rb2405" && order.direction == LOCTradeDirectionType_Sell
                && order.limitPrice == price)
                ++count;
        }
        return count;
    };
    for (const bool markStored : {false, true}) {
        SCOPED_TRACE(markStored ? "the stop-loss's mark stored" : "the database refusing every write");
        UserTextCapture user;
        const int lots = heldLots("rb2405");
        const int atTakeProfit = ordersAt(takeProfitPrice);
        if (!markStored)
            sqlite("create trigger refuseAll before update on LocalPriceCond begin select raise(abort, 'disk full'); end;");
        startEngine(unansweredInsert());
        engine->startPriceCondOrderThread();
        std::vector<int> added;
        std::mutex addedMutex;
        QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalAddPriceCondOrder, engine.get(),
                         [&](LocalPriceCondOrderModel order) {
                             std::lock_guard<std::mutex> lock(addedMutex);
                             added.push_back(order.id);
                         },
                         Qt::DirectConnection);
        LocalPriceCondOrderModel stopLoss = stopOfTheLongLots(now);
        stopLoss.orderCount = 1;
        stopLoss.offset = earlierDaysLots("rb2405") > 0 ? LOCTradeOffsetType_Close : LOCTradeOffsetType_CloseToday;
        stopLoss.stopLossProfitOrderId = QUuid::createUuid();
        LocalPriceCondOrderModel takeProfit = stopLoss;
        takeProfit.compareCond = 0;
        takeProfit.basePriceCond = now.lowerLimitPrice;
        takeProfit.sumCond = 20;
        takeProfit.orderPriceType = '5';
        takeProfit.orderPrice = takeProfitPrice;
        emit engine->signalAddLocalPriceCondOrderModel(stopLoss);
        emit engine->signalAddLocalPriceCondOrderModel(takeProfit);
        const auto ids = [&] {
            std::lock_guard<std::mutex> lock(addedMutex);
            return added;
        };
        ASSERT_TRUE(waitFor([&] { return ids().size() == 2; }, kLimitMs));
        const int sl = ids().at(0);
        const int tp = ids().at(1);
        ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == lots - 1; }, kLimitMs));
        const QString row = QStringLiteral("select CONDORDERSTATE, ISVALID, firingRef <> 0 from LocalPriceCond where id = %1");
        if (markStored) {
            EXPECT_EQ(sqlite(row.arg(sl)), "1|1|1");
        } else {
            const QString notesPath = DataDirectory::filePath(QStringLiteral("LocalPriceCond.unstored"));
            EXPECT_TRUE(waitFor([&] {
                QFile notes(notesPath);
                return notes.open(QIODevice::ReadOnly) && notes.readAll().contains(QStringLiteral("\n%1:s\n").arg(sl).toLatin1());
            }, kLimitMs));
            EXPECT_EQ(sqlite(row.arg(sl)), "0|1|0");
        }
        EXPECT_EQ(sqlite(row.arg(tp)), "0|1|0");
        engine.reset();
        sqlite("drop trigger if exists refuseAll");

        *requests = 0;
        startEngine(counted);
        engine->startPriceCondOrderThread();
        letQuotesPass(30);
        EXPECT_EQ(requests->load(), 0);
        EXPECT_EQ(ordersAt(takeProfitPrice), atTakeProfit);
        EXPECT_EQ(atTakeProfit, 0);
        EXPECT_EQ(heldLots("rb2405"), lots - 1);
        if (markStored) {
            EXPECT_TRUE(waitFor([&] { return sqlite(row.arg(sl)) == "1|1|0" && sqlite(row.arg(tp)) == "0|0|0"; },
                                kLimitMs))
                << qPrintable(sqlite(row.arg(sl)) + " " + sqlite(row.arg(tp)));
        } else {
            EXPECT_TRUE(waitFor([&] { return sqlite(row.arg(sl)) == "3|1|0" && sqlite(row.arg(tp)) == "3|1|0"; },
                                kLimitMs))
                << qPrintable(sqlite(row.arg(sl)) + " " + sqlite(row.arg(tp)));
            EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 同一止损止盈对中关联的条件单ID:%2本次启动时已暂停待核对")
                                       .arg(tp)
                                       .arg(sl)),
                      1);
        }
        engine.reset();
    }
    stopAccount();
}

// A stop for one of the long lots fires while the database refuses every
// write: its close goes out unmarked, noted as sent, the front fills it, and
// the program exits with the database refusing still. Before the next start
// the notes file can no longer be proven the database's own: the database's
// name row changed or deleted by hand, its table gone (a copy an older
// version made, put back), or the notes file replaced by another data
// folder's, whose database numbered its orders alike. The next start holds
// the stop the notes name, the trader told why, and however many quotes
// pass through it, no second close goes out; a database left without a
// name has one after that start.
TEST_F(PriceCondRestartEndToEndTest, AStopNotedBesideADatabaseThatCannotBeProvenItsOwnClosesOnce)
{
    storeRetry = {50, 200};
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    const QString notesPath = DataDirectory::filePath(QStringLiteral("LocalPriceCond.unstored"));
    const struct
    {
        const char *name;
        const char *sql;
        // The database has no name at the next start.
        bool unnamed;
    } cases[] = {
        {"the name's row changed by hand", "update DatabaseIdentity set identity = '%1'", false},
        {"the name's row deleted by hand", "delete from DatabaseIdentity", true},
        {"the name's table gone, as in an older version's copy", "drop table DatabaseIdentity", true},
        {"the notes file of another data folder", nullptr, false},
    };
    auto requests = std::make_shared<std::atomic<int>>(0);
    const LocalPriceCondOrderManager::OrderInsert counted = countedInsert(requests);
    ASSERT_NO_FATAL_FAILURE(holdLongLots(int(std::size(cases)), 90002));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserTextCapture user;
        const int lots = heldLots("rb2405");
        const LOCTradeOffsetType offset =
            earlierDaysLots("rb2405") > 0 ? LOCTradeOffsetType_Close : LOCTradeOffsetType_CloseToday;
        const int closes = ordersOf(LOCTradeDirectionType_Sell, offset, 1).size();
        *requests = 0;
        const int id = stopOneLotWhileWritesAreRefused(counted, offset);
        ASSERT_NE(id, 0);
        EXPECT_EQ(requests->load(), 1);
        const QByteArray noted = QStringLiteral("\n%1:s\n").arg(id).toLatin1();
        ASSERT_TRUE(waitFor([&] {
            QFile notes(notesPath);
            return notes.open(QIODevice::ReadOnly) && notes.readAll().contains(noted);
        }, kLimitMs));
        engine.reset();
        sqlite("drop trigger refuseAll");
        if (c.sql) {
            sqlite(QString::fromLatin1(c.sql).arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
        } else {
            QFile notes(notesPath);
            ASSERT_TRUE(notes.open(QIODevice::ReadWrite));
            QByteArray bytes = notes.readAll();
            const int line = bytes.indexOf('\n');
            bytes.replace(0, line, "db:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1());
            ASSERT_TRUE(notes.seek(0));
            ASSERT_EQ(notes.write(bytes), bytes.size());
        }

        *requests = 0;
        startEngine(counted);
        engine->startPriceCondOrderThread();
        letQuotesPass(8);
        EXPECT_EQ(requests->load(), 0);
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        EXPECT_TRUE(waitFor([&] { return sqlite(row) == "3|0"; }, kLimitMs)) << qPrintable(sqlite(row));
        EXPECT_EQ(heldLots("rb2405"), lots - 1);
        EXPECT_EQ(ordersOf(LOCTradeDirectionType_Sell, offset, 1).size(), closes + 1);
        EXPECT_EQ(user.notices(QStringLiteral("无法确认属于本数据库，原文件已移至")), 1);
        EXPECT_EQ(user.notices(QStringLiteral("价格条件单ID:%1 合约：rb2405 据触发记录，上次运行中已报出").arg(id)), 1);
        if (c.unnamed) {
            EXPECT_TRUE(waitFor([&] { return sqlite("select count(*) from DatabaseIdentity") == "1"; }, kLimitMs));
        }
        engine.reset();
        for (const QString &aside : QDir(dataDir.path()).entryList({QStringLiteral("LocalPriceCond.unstored.*")}))
            QFile::remove(QDir(dataDir.path()).filePath(aside));
    }
    stopAccount();
}
