#include "DeletionRefusalCases.h"
#include "PriceCondEngineFixture.h"

#include "support/LogCapture.h"
#include "support/UserTextCapture.h"

#include <functional>

using RegistryTest = PriceCondEngineTest;

// Stored orders come back working or expired by their day, their kind and
// their instrument's reference data; a paused one stays paused. An
// automatic stop of an earlier day works on (it closes the lots held where
// they are when it fires); one stored paused is said, as it protects
// nothing until started.
TEST_F(RegistryTest, LoadingMarksExpiredOrdersAndSaysWhichAutomaticStopsArePaused)
{
    struct Case {
        const char *name;
        std::function<void(LocalPriceCondOrderModel &)> tweak;
        int storedState;
        bool working;
    };
    const std::vector<Case> cases{
        {"today's day order", [](auto &o) { o.validType = 0; }, 0, true},
        {"day order of an earlier day", [](auto &o) { o.validType = 0; o.tradingDay = 20261211; }, 2, false},
        {"instrument not in the reference data", [](auto &o) { o.instrumentId = "zz9999"; }, 2, false},
        {"instrument expired", [](auto &o) { o.instrumentId = "cu2301"; }, 2, false},
        {"no expiry date never expires", [](auto &o) { o.instrumentId = "ag2412"; o.tradingDay = 20250101; }, 0, true},
        {"old automatic stop", [](auto &o) { o.isStopLossProfit = 1; o.tradingDay = 20261211; }, 0, true},
        {"today's automatic stop", [](auto &o) { o.isStopLossProfit = 1; }, 0, true},
        {"old position stop", [](auto &o) { o.isStopLossProfit = 2; o.tradingDay = 20261211; }, 0, true},
        {"old plain order valid until expiry", [](auto &o) { o.tradingDay = 20261211; }, 0, true},
        {"paused order stays paused", [](auto &o) { o.condOrderState = LocalCondOrderState_Paused; }, 3, true},
        {"paused automatic stop stays paused",
         [](auto &o) {
             o.isStopLossProfit = 1;
             o.condOrderState = LocalCondOrderState_Paused;
         },
         3, true},
    };
    std::vector<int> ids;
    std::vector<int> working;
    for (const Case &c : cases) {
        LocalPriceCondOrderModel order = baseOrder();
        c.tweak(order);
        ASSERT_TRUE(db()->insertLocalPriceCond(&order)) << c.name;
        ids.push_back(order.id);
        if (c.working)
            working.push_back(order.id);
    }
    LocalPriceCondOrderModel triggeredOrder = baseOrder();
    triggeredOrder.condOrderState = LocalCondOrderState_Triggered;
    ASSERT_TRUE(db()->insertLocalPriceCond(&triggeredOrder));

    UserTextCapture user;
    startEngine();
    engine->startPriceCondOrderThread();
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(signalMutex);
        return !initialLists.empty();
    }));
    drain();

    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(ids[i])),
                  QString::number(cases[i].storedState))
            << cases[i].name;
    EXPECT_EQ(initialLists.front(), working);
    EXPECT_EQ(user.shown(QStringLiteral("自动止盈止损条件单ID:%1 合约：rb2405 处于暂停状态，不会触发").arg(ids.back()), 1), 1);
    // Only the automatic stop stored paused: the others work, or are the
    // trader's.
    EXPECT_EQ(user.shown(QStringLiteral("处于暂停状态，不会触发")), 1);
    // One registration per working order, each for its own instrument.
    const auto calls = registrar.snapshot();
    ASSERT_EQ(calls.size(), working.size());
    for (const auto &call : calls)
        EXPECT_EQ(call.type, QuoteRegistType_Simple);
}

TEST_F(RegistryTest, NoStoredOrdersLoadNothing)
{
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    EXPECT_TRUE(initialLists.empty());
    EXPECT_TRUE(registrar.snapshot().empty());
}

// An instrument stays registered exactly while a working order (normal or
// paused) uses it.
TEST_F(RegistryTest, RegistrationIsCountedPerWorkingOrder)
{
    startEngine();
    const int first = add(baseOrder());
    const int second = add(baseOrder());
    LocalPriceCondOrderModel dayOrder = baseOrder();
    dayOrder.instrumentId = "ag2412";
    dayOrder.validType = 0;
    const int third = add(dayOrder);
    const auto deregistrations = [&](const QString &id) {
        int count = 0;
        for (const auto &call : registrar.snapshot())
            count += call.type == QuoteRegistType_DeregistSimple && call.ids == QStringList{id};
        return count;
    };

    LocalPriceCondOrderModel paused = baseOrder();
    paused.id = second;
    paused.condOrderState = LocalCondOrderState_Paused;
    engine->updateLocalPriceCondOrderModel(paused);
    emit engine->signalDeleteLocalPriceCondOrderModel(first);
    drain();
    EXPECT_EQ(snapshot(deleted), std::vector<int>{first});
    EXPECT_EQ(deregistrations("rb2405"), 0);
    EXPECT_EQ(sqlite(QStringLiteral("select ISVALID, CONDORDERSTATE from LocalPriceCond where id in (%1, %2) order by id")
                         .arg(first)
                         .arg(second)),
              "0|0\n1|3");

    emit engine->signalDeleteLocalPriceCondOrderModel(second);
    drain();
    EXPECT_EQ(deregistrations("rb2405"), 1);

    // The account's next trading day expires the day order and ends its
    // registration.
    moveTradingDay("20261215");
    emit tradeEngine.signalLOCTraderTradingDayChanged("1", "20261215", LOCNewDayBook());
    drain();
    EXPECT_EQ(snapshot(expired), std::vector<int>{third});
    EXPECT_EQ(deregistrations("ag2412"), 1);
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(third)), "2");
}

TEST_F(RegistryTest, TradingDayReportWithoutADayExpiresNothing)
{
    startEngine();
    LocalPriceCondOrderModel dayOrder = baseOrder();
    dayOrder.validType = 0;
    dayOrder.tradingDay = 20200101;
    add(dayOrder);
    for (const char *day : {"", "abc"})
        reportTradingDay(day);
    EXPECT_TRUE(snapshot(expired).empty());
}

// An unknown id changes nothing; its deletion has nothing to delete, and the
// trader's row of it goes.
TEST_F(RegistryTest, UpdatesOfUnknownIdsOnlyLog)
{
    LogCapture log;
    startEngine();
    LocalPriceCondOrderModel unknown = baseOrder();
    unknown.id = 4242;
    engine->updateLocalPriceCondOrderModel(unknown);
    emit engine->signalDeleteLocalPriceCondOrderModel(4242);
    drain();
    EXPECT_EQ(log.count("修改价格条件单时，未能找到id：4242的Model,有可能是已经触发了引起的..."), 1);
    EXPECT_EQ(log.count("删除价格条件单时，未能找到id：4242的Model,有可能是已经触发了引起的..."), 1);
    EXPECT_EQ(snapshot(deleted), std::vector<int>{4242});
    std::lock_guard<std::mutex> lock(signalMutex);
    EXPECT_TRUE(updates.empty());
}

// The trader's deletion is answered whatever the order's state. A fired
// order whose request is on its way is refused (its fate decides whether it
// works again); once the broker took it, or once it expired, its row is
// marked deleted, and a start shows only the order still working. A
// database that refuses the write, or cannot be read, deletes nothing and
// says so.
TEST_F(RegistryTest, DeletionsOfOrdersTheEngineLetGoAreAnswered)
{
    LogCapture log;
    startEngine();
    engine->startPriceCondOrderThread();
    std::vector<QString> refused;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalDeletePriceCondOrderRefused, engine.get(),
                     [&](int id, QString why) {
                         std::lock_guard<std::mutex> lock(signalMutex);
                         refused.push_back(QStringLiteral("%1 %2").arg(id).arg(why));
                     },
                     Qt::DirectConnection);
    LocalPriceCondOrderModel waiting = baseOrder();
    waiting.basePriceCond = 3000;
    const int working = add(waiting);
    const int fired = add(baseOrder());
    waiting.validType = 0;
    const int dayOrder = add(waiting);
    const auto rowOf = [&](int id) {
        return sqlite(QStringLiteral("select CONDORDERSTATE, ISVALID from LocalPriceCond where id = %1").arg(id));
    };
    const auto deleteOrders = [&](std::initializer_list<int> ids) {
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            refused.clear();
            deleted.clear();
        }
        for (int id : ids)
            emit engine->signalDeleteLocalPriceCondOrderModel(id);
        drain();
        std::lock_guard<std::mutex> lock(signalMutex);
        return refused;
    };

    push(quote(3390));
    ASSERT_EQ(port.inserts().size(), 1u);
    ASSERT_EQ(snapshot(triggered), std::vector<int>{fired});
    EXPECT_EQ(deleteOrders({fired}),
              std::vector<QString>{QStringLiteral("%1 条件单已触发，正在等待报单结果，暂不能删除").arg(fired)});
    EXPECT_EQ(log.count(QStringLiteral("删除价格条件单时，ID:%1的报单尚无结果，未删除").arg(fired)), 1);
    EXPECT_EQ(rowOf(fired), "1|1");

    brokerTakes(port.inserts().at(0));
    moveTradingDay("20261215");
    emit tradeEngine.signalLOCTraderTradingDayChanged("1", "20261215", LOCNewDayBook());
    drain();
    ASSERT_EQ(snapshot(expired), std::vector<int>{dayOrder});

    for (const DeletionRefusal &refusal : deletionRefusals(QStringLiteral("LocalPriceCond"))) {
        sqlite(refusal.breaks);
        EXPECT_EQ(deleteOrders({fired, dayOrder, working}),
                  (std::vector<QString>{QStringLiteral("%1 ").arg(fired) + refusal.why,
                                        QStringLiteral("%1 ").arg(dayOrder) + refusal.why,
                                        QStringLiteral("%1 未能写入本地数据库，条件单未删除").arg(working)}))
            << refusal.name;
        sqlite(refusal.mends);
        EXPECT_TRUE(snapshot(deleted).empty()) << refusal.name;
        EXPECT_EQ(rowOf(fired) + " " + rowOf(dayOrder) + " " + rowOf(working), "1|1 2|1 0|1") << refusal.name;
    }

    EXPECT_TRUE(deleteOrders({fired, dayOrder}).empty());
    EXPECT_EQ(snapshot(deleted), (std::vector<int>{fired, dayOrder}));
    EXPECT_EQ(rowOf(fired) + " " + rowOf(dayOrder) + " " + rowOf(working), "1|0 2|0 0|1");
    EXPECT_EQ(log.count(QStringLiteral("已不在运行中，已删除其记录")), 2);

    engine.reset();
    initialLists.clear();
    startEngine();
    engine->startPriceCondOrderThread();
    drain();
    EXPECT_EQ(initialLists, std::vector<std::vector<int>>{{working}});
}

// An order moved to another instrument is evaluated on that instrument's
// quotes, and the old instrument's registration ends.
TEST_F(RegistryTest, UpdateToAnotherInstrumentMovesTheRegistration)
{
    startEngine();
    LocalPriceCondOrderModel order = baseOrder();
    order.id = add(order);
    order.instrumentId = "ag2412";
    engine->updateLocalPriceCondOrderModel(order);
    drain();
    // The registrations are tasks of their own, after the change.
    ASSERT_TRUE(waitFor([&] { return registrar.snapshot().size() >= 3u; }));
    const auto calls = registrar.snapshot();
    EXPECT_EQ(calls[1].type, QuoteRegistType_Simple);
    EXPECT_EQ(calls[1].ids, QStringList{"ag2412"});
    EXPECT_EQ(calls[2].type, QuoteRegistType_DeregistSimple);
    EXPECT_EQ(calls[2].ids, QStringList{"rb2405"});
    push(quote(3300, 3299, 3301, "ag2412"));
    EXPECT_EQ(port.inserts().size(), 1u);
}

// A day order ends with its account's trading day, the broker's: a market
// server's day ahead of it (a night session, an overseas broker) ends
// nothing, the account's own change does, and a day order of an account
// whose day moved on before any notice expires as it would fire. Until the
// account's day is known the market's stands in. An expired instrument's
// orders go with the market's day, whatever the account's. An order made
// now takes its account's day.
TEST_F(RegistryTest, WhichDayEndsWhichOrder)
{
    struct Case {
        const char *name;
        const char *instrument;
        int validType;
        // The market's and the broker's day of account "1" while the order
        // is added (empty: not known).
        const char *marketDayAtAdd;
        const char *brokerDayAtAdd;
        std::function<void(RegistryTest &)> then;
        bool expires;
        bool sent;
    };
    const auto marketReport = [](RegistryTest &t) { t.reportTradingDay("20261215"); };
    const auto accountDayChange = [](RegistryTest &t) {
        t.moveBrokerDay("20261215");
        emit t.tradeEngine.signalLOCTraderTradingDayChanged("1", "20261215", LOCNewDayBook());
        t.drain();
    };
    const auto otherAccountDayChange = [](RegistryTest &t) {
        emit t.tradeEngine.signalLOCTraderTradingDayChanged("2", "20261215", LOCNewDayBook());
        t.drain();
    };
    // cu2301's last trading day is 20230115.
    const auto marketPastCu = [](RegistryTest &t) { t.reportTradingDay("20230116"); };
    const auto accountPastCu = [](RegistryTest &t) {
        t.moveBrokerDay("20230116");
        emit t.tradeEngine.signalLOCTraderTradingDayChanged("1", "20230116", LOCNewDayBook());
        t.drain();
    };
    const auto firesOnALaterAccountDay = [](RegistryTest &t) {
        t.moveBrokerDay("20261215");
        t.push(PriceCondEngineTest::quote(3300));
    };
    const std::vector<Case> cases{
        {"market ahead of the account", "rb2405", 0, "20261214", "20261214", marketReport, false, false},
        {"the account's own change", "rb2405", 0, "20261214", "20261214", accountDayChange, true, false},
        {"another account's change", "rb2405", 0, "20261214", "20261214", otherAccountDayChange, false, false},
        {"account's day moved on unannounced", "rb2405", 0, "20261214", "20261214", firesOnALaterAccountDay, true,
         false},
        {"valid until expiry on a later day", "rb2405", 1, "20261214", "20261214", firesOnALaterAccountDay, false,
         true},
        {"account's day not known: the market's", "rb2405", 0, "20261214", "", marketReport, true, false},
        {"instrument expired by the market's day", "cu2301", 1, "20230115", "20230115", marketPastCu, true, false},
        {"not by the account's", "cu2301", 1, "20230115", "20230115", accountPastCu, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        moveMarketDay(c.marketDayAtAdd);
        moveBrokerDay(c.brokerDayAtAdd);
        startEngine();
        LocalPriceCondOrderModel order = baseOrder();
        order.instrumentId = c.instrument;
        order.validType = c.validType;
        const int id = add(order);
        c.then(*this);
        EXPECT_EQ(snapshot(expired), c.expires ? std::vector<int>{id} : std::vector<int>{});
        EXPECT_EQ(port.inserts().size(), c.sent ? 1u : 0u);
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(id)),
                  c.expires ? "2" : c.sent ? "1" : "0");
        engine.reset();
        port.clear();
        std::lock_guard<std::mutex> lock(signalMutex);
        expired.clear();
        added.clear();
    }
}

// The day an order belongs to is its account's, whatever its producer (a
// dialog reading the market server's day) gave it; the producer's stands
// while the account's is not known.
TEST_F(RegistryTest, AnAddedOrderTakesItsAccountsDay)
{
    startEngine();
    moveMarketDay("20261215");
    LocalPriceCondOrderModel order = baseOrder();
    order.tradingDay = 20261215;
    const int known = add(order);
    moveBrokerDay("");
    const int unknown = add(order);
    EXPECT_EQ(sqlite(QStringLiteral("select id, TRADINGDAY from LocalPriceCond order by id")),
              QStringLiteral("%1|20261214\n%2|20261215").arg(known).arg(unknown));
}
