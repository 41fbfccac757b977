// A database that refuses to store a firing's in-flight mark: a closing
// order (a stop) goes out all the same, its mark kept and written once the
// database takes writes again; an opening order is held back, keeps
// working, and fires on a quote that meets its condition once the mark can
// be stored. The trader reads either once in the log view and a notice,
// and the database is not tried on every quote while it refuses.
#include "PriceCondEngineFixture.h"

#include "support/LogCapture.h"
#include "support/UserTextCapture.h"
#include "util/LogManager.h"

#include <algorithm>

namespace {

// Refuses every write of a row with a firing reference: the mark alone.
const char *const refuseMarks = "create trigger refuseFiringMark before update on LocalPriceCond "
                                "when new.firingRef <> 0 begin select raise(abort, 'disk full'); end;";
// The database's own line for each write it refused.
const QString databaseRefused = QStringLiteral("在更新过程中出现了错误");
// The engine's line for a row it keeps after a refusal, once.
const QString unstoredLine = QStringLiteral("因触发引起的修改ID为%1的价格条件单状态时出错");

} // namespace

TEST_F(PriceCondEngineTest, AFiringWhoseMarkCannotBeStoredGoesByItsOffset)
{
    UserTextCapture user;
    storeRetry = {20, 100};
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    const struct
    {
        const char *name;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        bool sent;
        const char *told;
    } cases[] = {
        {"a stop closing a long", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true,
         "价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，平仓单照常报出以免止损落空；"
         "该状态在数据库可写时补写，若退出前仍未写入，下次启动时该单暂停等待处理，请核对账户委托"},
        {"an opening order", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false,
         "价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，开仓单暂不报出以免重复开仓，条件单继续正常"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalPriceCondOrderModel order = baseOrder();
        order.direction = c.direction;
        order.offset = c.offset;
        const int id = add(order);
        const QString told = QString::fromUtf8(c.told).arg(id);
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        sqlite(refuseMarks);
        port.clear();
        user.clear();

        push(quote(3300));
        EXPECT_EQ(user.shown(told, 1), 1);
        EXPECT_EQ(user.notices(told, 1), 1);
        EXPECT_EQ(sqlite(row), "0|0");
        ASSERT_EQ(port.inserts().size(), c.sent ? 1u : 0u);
        if (c.sent) {
            // Followed as any firing: the broker's word settles it, and its
            // settlement, kept in place of the refused mark, is stored.
            brokerTakes(port.inserts()[0]);
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == "1|0"; })) << qPrintable(sqlite(row));
            push(quote(3300));
            EXPECT_EQ(port.inserts().size(), 1u);
        } else {
            // Still working, the reason on its row; the next quote neither
            // tries the database before its pause nor tells again.
            const std::vector<int> fired = snapshot(triggered);
            EXPECT_EQ(std::count(fired.begin(), fired.end(), id), 0);
            push(quote(3300));
            EXPECT_TRUE(port.inserts().empty());
            LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：之后"));
            ASSERT_EQ(user.shown(QStringLiteral("测试：之后"), 1), 1);
            EXPECT_EQ(user.shown(told), 1);
            {
                std::lock_guard<std::mutex> lock(signalMutex);
                ASSERT_FALSE(states.empty());
                EXPECT_EQ(states.back().id, id);
                EXPECT_EQ(states.back().state, LocalCondOrderState_Normal);
                EXPECT_EQ(states.back().memo, told);
            }
            // Once the mark is stored again, it fires, marked first, and
            // the log view says how long it was held.
            sqlite("drop trigger refuseFiringMark");
            steadyMs += 7000;
            port.insertAnswer = FakeOrderPort::holdAnswer;
            push(quote(3300));
            ASSERT_EQ(port.inserts().size(), 1u);
            EXPECT_EQ(sqlite(row), QStringLiteral("1|%1").arg(port.inserts()[0].orderRef));
            EXPECT_EQ(user.shown(QStringLiteral("价格条件单ID:%1 合约：rb2405 此前因触发状态未能写入本地数据库暂缓报出7秒，"
                                                "现已报出")
                                     .arg(id),
                                 1),
                      1);
            port.answer(engine.get(), 0, 0);
            brokerTakes(port.inserts()[0]);
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == "1|0"; })) << qPrintable(sqlite(row));
        }
        sqlite("drop trigger if exists refuseFiringMark");
    }
}

// While the database refuses the mark of a held-back opening order, a
// stream of quotes that meet its condition tries the database at the pace
// of the retries (after 1, 2, 4, 8 and then every 15 s), not on every quote,
// says nothing more than its one line, and asks the account's checks (its
// duplicate guard) only when it tries; a quote that does not meet the
// condition never fires it.
TEST_F(PriceCondEngineTest, AHeldBackOrderTriesTheDatabaseAtItsPaceOnly)
{
    LogCapture log;
    UserTextCapture user;
    // A repeat within half a second is refused: quotes a third of a second
    // apart would each be the last one's repeat.
    risk.openRepeatInterval = 500;
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    LocalPriceCondOrderModel order = baseOrder();
    order.direction = LOCTradeDirectionType_Buy;
    order.offset = LOCTradeOffsetType_Open;
    const int id = add(order);
    sqlite(refuseMarks);
    const QString held = QStringLiteral("价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，开仓单暂不报出").arg(id);

    // Three quotes a second for a minute (the duplicate guard's clock going
    // with them); a second opening order, added at 20 s, fires in a pause
    // and is held back without a try of its own.
    int second = 0;
    for (int ms = 0; ms <= 60000; ms += 333) {
        steadyMs = ms;
        clockMs = 1000000 + ms;
        if (ms == 19980) {
            order.orderPrice = 3501;
            second = add(order);
        }
        push(quote(3300));
    }
    // Tries at 0, 1, 3, 7, 15, 30 and 45 s, and the quote at 60 s finds the
    // pause not yet passed.
    EXPECT_EQ(log.countAt(databaseRefused, LogCapture::Error), 7);
    EXPECT_EQ(log.count(held), 1);
    EXPECT_EQ(user.shown(held), 1);
    EXPECT_EQ(user.notices(held), 1);
    const QString secondHeld =
        QStringLiteral("价格条件单ID:%1 合约：rb2405 的触发状态未能写入本地数据库，开仓单暂不报出").arg(second);
    EXPECT_EQ(user.shown(secondHeld), 1);
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        EXPECT_EQ(std::count_if(states.begin(), states.end(), [&](const StateReport &r) { return r.id == id; }), 1);
    }
    EXPECT_TRUE(port.inserts().empty());
    EXPECT_EQ(user.shown(QStringLiteral("重复下单")), 0);

    // The database takes writes again: a quote that misses the condition
    // fires nothing; the first that meets it after the pause fires it.
    sqlite("drop trigger refuseFiringMark");
    steadyMs = 75000;
    clockMs = 1075000;
    push(quote(3450));
    EXPECT_TRUE(port.inserts().empty());
    push(quote(3300));
    ASSERT_EQ(port.inserts().size(), 2u);
    EXPECT_EQ(log.countAt(databaseRefused, LogCapture::Error), 7);
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单ID:%1 合约：rb2405 此前因触发状态未能写入本地数据库暂缓报出75秒，现已报出")
                             .arg(id),
                         1),
              1);
}

// A stop that went out while the database refused every write, and that
// the broker took: what was refused is written once the database takes
// writes again, or, when it never did before the exit, the next start holds
// the stop for the trader (paused, a notice naming it) instead of arming
// it, so its close never goes out a second time.
TEST_F(PriceCondEngineTest, AStopSentWithoutItsMarkIsNeverArmedAgainByALaterStart)
{
    const struct
    {
        const char *name;
        bool writableBeforeExit;
    } cases[] = {
        {"the database takes writes again before the exit", true},
        {"the database refuses writes until the exit", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UserTextCapture user;
        LogCapture log;
        storeRetry = {20, 100};
        sqlite("delete from LocalPriceCond");
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        const int id = add(baseOrder());
        const QString row = QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id);
        sqlite("create trigger refuseAll before update on LocalPriceCond begin select raise(abort, 'disk full'); end;");
        port.clear();
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        brokerTakes(port.inserts()[0]);
        EXPECT_EQ(sqlite(row), "0|0");
        // Tried again, and refused again, before the database takes writes.
        EXPECT_TRUE(waitFor([&] { return log.count(unstoredLine.arg(id)) == 1; }));
        if (c.writableBeforeExit) {
            sqlite("drop trigger refuseAll");
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == "1|0"; })) << qPrintable(sqlite(row));
        }
        engine.reset();
        sqlite("drop trigger if exists refuseAll");

        const QString heldText = QStringLiteral("价格条件单ID:%1 合约：rb2405 上次运行中已触发，但其状态未能写入本地数据库").arg(id);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(testing::Message() << "start " << start << " after the exit");
            port.clear();
            startEngine();
            engine->startPriceCondOrderThread();
            drain();
            push(quote(3300));
            push(quote(3300));
            EXPECT_TRUE(port.inserts().empty());
            // Held once: the pause is stored, and the note with it is gone.
            EXPECT_TRUE(waitFor([&] { return sqlite(row) == (c.writableBeforeExit ? "1|0" : "3|0"); }))
                << qPrintable(sqlite(row));
            engine.reset();
        }
        EXPECT_EQ(user.notices(heldText), c.writableBeforeExit ? 0 : 1);
    }
}
