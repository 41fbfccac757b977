#include "FiringDayCases.h"
#include "PriceCondEngineFixture.h"

#include "support/LogCapture.h"
#include "support/UserTextCapture.h"
#include "util/LogManager.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

// What becomes of a fired order once the trade engine took its request: the
// broker's answer settles it, a refusal gives the position its stop back.
class BrokerAnswerTest : public PriceCondEngineTest
{
public:
    UserTextCapture user;
};

// However the refusal comes (the broker's answer, the exchange's return, or
// before the trade engine's own answer), the stop works again with its pair,
// the user reads why, and the next quote below the stop sends it again.
TEST_F(BrokerAnswerTest, RefusedStopWorksAgainWithItsPair)
{
    struct Case {
        const char *name;
        bool refusalFirst;
        std::function<void(BrokerAnswerTest &, const FakeOrderPort::Request &)> refuse;
    };
    const std::vector<Case> cases{
        {"broker's error return", false,
         [](BrokerAnswerTest &t, const FakeOrderPort::Request &r) { t.brokerRefuses(r, "平仓量超过持仓量"); }},
        {"exchange's return", false,
         [](BrokerAnswerTest &t, const FakeOrderPort::Request &r) {
             LOCOrderModel order = t.brokerOrder(r);
             order.status = LOCTradeOrderStatusType_Error;
             order.statusMessage = "平仓量超过持仓量";
             emit t.tradeEngine.signalLOCTraderOrderError("1", LOCRtnErrOrderType_RtnOrder, -1, order.statusMessage,
                                                          order);
             t.drain();
         }},
        {"before the trade engine's answer", true,
         [](BrokerAnswerTest &t, const FakeOrderPort::Request &r) { t.brokerRefuses(r, "平仓量超过持仓量"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockMs += 3600 * 1000;
        startEngine();
        const auto [sl, tp] = addPair();
        port.insertAnswer = FakeOrderPort::holdAnswer;
        push(quote(3300));
        const std::vector<FakeOrderPort::Request> sent = port.inserts();
        ASSERT_EQ(sent.size(), 1u);
        // On its way, the order is stored triggered with its reference.
        EXPECT_EQ(rows(sl, tp), QStringLiteral("%1|1|1|%3\n%2|0|1|0").arg(sl).arg(tp).arg(sent[0].orderRef));
        if (c.refusalFirst) {
            c.refuse(*this, sent[0]);
            port.answer(engine.get(), 0, 0);
            drain();
            EXPECT_TRUE(snapshot(triggered).empty());
        } else {
            port.answer(engine.get(), 0, 0);
            drain();
            EXPECT_EQ(snapshot(triggered), std::vector<int>{sl});
            c.refuse(*this, sent[0]);
        }
        EXPECT_EQ(rows(sl, tp), QStringLiteral("%1|0|1|0\n%2|0|1|0").arg(sl).arg(tp));
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states.back().id, sl);
            EXPECT_EQ(states.back().state, LocalCondOrderState_Normal);
            EXPECT_TRUE(states.back().memo.contains("平仓量超过持仓量"));
        }
        EXPECT_EQ(user.shown(QStringLiteral("价格条件单报单被拒绝，条件单恢复为正常：ID:%1").arg(sl), 1), 1);
        EXPECT_EQ(user.notices(QStringLiteral("ID:%1 合约：rb2405 原因：平仓量超过持仓量").arg(sl), 1), 1);

        port.insertAnswer = 0;
        push(quote(3300));
        const std::vector<FakeOrderPort::Request> again = port.inserts();
        ASSERT_EQ(again.size(), 2u);
        EXPECT_NE(again[1].orderRef, again[0].orderRef);
        brokerTakes(again[1]);
        EXPECT_EQ(rows(sl, tp), QStringLiteral("%1|1|1|0\n%2|0|0|0").arg(sl).arg(tp));

        engine.reset();
        port.clear();
        user.clear();
        std::lock_guard<std::mutex> lock(signalMutex);
        triggered.clear();
        states.clear();
    }
}

// The reports of a fired stop repeated and out of order (the broker's replay
// after a login, a refusal by both its answer and its return): the stop
// settles once, its pair goes once, a refusal is said once.
TEST_F(BrokerAnswerTest, RepeatedReportsSettleTheStopOnce)
{
    struct Case {
        const char *name;
        std::vector<std::pair<LOCTradeOrderStatusType, bool>> returns;
        bool refusedTwice;
        const char *rows;
    };
    const std::vector<Case> cases{
        {"cancelled, not traded, cancelled",
         {{LOCTradeOrderStatusType_Canceled, true},
          {LOCTradeOrderStatusType_NoTrade, false},
          {LOCTradeOrderStatusType_Canceled, true}},
         false, "%1|1|1|0\n%2|0|0|0"},
        {"filled, part traded, filled",
         {{LOCTradeOrderStatusType_AllTraded, true},
          {LOCTradeOrderStatusType_PartTraded, true},
          {LOCTradeOrderStatusType_AllTraded, true}},
         false, "%1|1|1|0\n%2|0|0|0"},
        {"refused by its answer and by its return", {}, true, "%1|0|1|0\n%2|0|1|0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockMs += 3600 * 1000;
        startEngine();
        const auto [sl, tp] = addPair();
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        const FakeOrderPort::Request request = port.inserts().front();
        for (const auto &[status, numbered] : c.returns) {
            LOCOrderModel order = brokerOrder(request);
            order.status = status;
            if (numbered)
                order.orderSysId = QStringLiteral("  %1").arg(request.orderRef);
            emit tradeEngine.signalLOCTraderOrderUpdate("1", order, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        }
        if (c.refusedTwice) {
            LOCOrderModel refused = brokerOrder(request);
            refused.status = LOCTradeOrderStatusType_Error;
            for (const LOCRtnErrOrderType type : {LOCRtnErrOrderType_RspOrderInsert, LOCRtnErrOrderType_ErrRtnOrderInsert})
                emit tradeEngine.signalLOCTraderOrderError("1", type, 30, "平仓量超过持仓量", refused);
        }
        drain();
        EXPECT_EQ(rows(sl, tp), QString::fromUtf8(c.rows).arg(sl).arg(tp));
        EXPECT_EQ(snapshot(triggered), std::vector<int>{sl});
        EXPECT_EQ(snapshot(deleted), c.refusedTwice ? std::vector<int>{} : std::vector<int>{tp});
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            const auto returned = std::count_if(states.begin(), states.end(), [&](const StateReport &report) {
                return report.id == sl && report.state == LocalCondOrderState_Normal;
            });
            EXPECT_EQ(returned, c.refusedTwice ? 1 : 0);
        }

        engine.reset();
        port.clear();
        sqlite("delete from LocalPriceCond");
        std::lock_guard<std::mutex> lock(signalMutex);
        triggered.clear();
        deleted.clear();
        states.clear();
    }
    // Said once: nothing more by the time a later record shows.
    LogManager::instance()->addLog(LogLevelInfo, QStringLiteral("测试：之后"));
    ASSERT_EQ(user.shown(QStringLiteral("测试：之后"), 1), 1);
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单报单被拒绝")), 1);
}

// A registration waits for the market-data server with the engine thread's
// events running. A quote handled in that wait finds no change half done:
// the refused stop is back at work and says so before it fires again.
TEST_F(BrokerAnswerTest, QuotesDuringARegistrationFindNoChangeHalfDone)
{
    startEngine();
    const int id = add(baseOrder());
    push(quote(3300));
    ASSERT_EQ(port.inserts().size(), 1u);
    registrar.setWhileWaiting([this] {
        engine->onSimpleQuotePushed(quote(3300));
        // Until the answer comes: what the events handled post is handled too.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    });
    brokerRefuses(port.inserts().front(), "平仓量超过持仓量");
    registrar.setWhileWaiting({});
    drain();
    ASSERT_EQ(port.inserts().size(), 2u);
    std::vector<std::pair<int, LocalCondOrderState>> reported;
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        for (const StateReport &report : states)
            reported.emplace_back(report.id, report.state);
    }
    EXPECT_EQ(reported, (std::vector<std::pair<int, LocalCondOrderState>>{
                            {id, LocalCondOrderState_Triggered},
                            {id, LocalCondOrderState_Normal},
                            {id, LocalCondOrderState_Triggered}}));
}

// The broker took the stop-loss while the database refused every write: its
// take-profit goes all the same and never fires for the lots being closed,
// its deletion written once the database takes writes again, and the log
// view says which order went and why, naming both. A start before that
// neither arms the take-profit nor deletes it, as the database does not
// show its partner taken: it is held for the trader, its words saying so;
// the stop-loss, whose close went out unmarked, is held too.
TEST_F(BrokerAnswerTest, APairsOtherHalfGoesWhenItsDeleteCannotBeStored)
{
    for (const bool writableBeforeExit : {true, false}) {
        SCOPED_TRACE(writableBeforeExit ? "writable before the exit" : "refusing until the exit");
        clockMs += 3600 * 1000;
        storeRetry = {20, 100};
        sqlite("delete from LocalPriceCond");
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        const auto [sl, tp] = addPair();
        sqlite("create trigger refuseAll before update on LocalPriceCond begin select raise(abort, 'disk full'); end;");
        port.clear();
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        brokerTakes(port.inserts().front());
        EXPECT_EQ(snapshot(deleted), std::vector<int>{tp});
        EXPECT_EQ(user.shown(deletedForItsPartner(tp, sl), 1), 1);
        push(quote(3700));
        EXPECT_EQ(port.inserts().size(), 1u) << "the take-profit fired for lots the stop-loss closes";
        EXPECT_EQ(rows(sl, tp), QStringLiteral("%1|0|1|0\n%2|0|1|0").arg(sl).arg(tp));
        if (writableBeforeExit) {
            sqlite("drop trigger refuseAll");
            EXPECT_TRUE(waitFor([&] { return rows(sl, tp) == QStringLiteral("%1|1|1|0\n%2|0|0|0").arg(sl).arg(tp); }))
                << qPrintable(rows(sl, tp));
        }
        LogCapture log;
        engine.reset();
        // The exit's line says what the next start does with each.
        const QString atExit = QStringLiteral("价格条件单退出时仍未能写入本地数据库的状态：ID ");
        EXPECT_EQ(log.count(atExit), writableBeforeExit ? 0 : 1);
        // The take-profit's partner not stored taken either: held, not deleted.
        EXPECT_EQ(log.count(QStringLiteral("%1（下次启动时暂停）").arg(tp)), writableBeforeExit ? 0 : 1);
        EXPECT_EQ(log.count(QStringLiteral("%1（下次启动时暂停）").arg(sl)), writableBeforeExit ? 0 : 1);
        sqlite("drop trigger if exists refuseAll");

        port.clear();
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            deleted.clear();
        }
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        push(quote(3700));
        push(quote(3300));
        EXPECT_TRUE(port.inserts().empty());
        const QString after = writableBeforeExit ? QStringLiteral("%1|1|1|0\n%2|0|0|0").arg(sl).arg(tp)
                                                 : QStringLiteral("%1|3|1|0\n%2|3|1|0").arg(sl).arg(tp);
        EXPECT_TRUE(waitFor([&] { return rows(sl, tp) == after; })) << qPrintable(rows(sl, tp));
        EXPECT_TRUE(snapshot(deleted).empty());
        const QString held = QStringLiteral("价格条件单ID:%1 合约：rb2405 据触发记录，上次运行中因关联的条件单ID:%2已被柜台接受而删除，"
                                            "但删除未能写入本地数据库；本地数据库中条件单ID:%2未显示已被柜台接受，不予删除："
                                            "已暂停，请核对账户委托后再决定是否启动")
                                 .arg(tp)
                                 .arg(sl);
        EXPECT_EQ(user.notices(held, writableBeforeExit ? 0 : 1), writableBeforeExit ? 0 : 1);
        engine.reset();
        std::lock_guard<std::mutex> lock(signalMutex);
        deleted.clear();
        states.clear();
    }
}

// An order the broker refuses for want of funds is paused at once, with the
// reason on its row: sent on the next quote it would be refused again. One
// refused for another reason again and again is paused at the third refusal
// rather than sent on every quote. The trader's start lets it fire again,
// its row clear of the reason.
TEST_F(BrokerAnswerTest, RefusalsThatPauseTheOrder)
{
    struct Case {
        const char *name;
        int errorId;
        const char *reason;
        int refusals;
        const char *told;
        const char *memo;
    };
    const std::vector<Case> cases{
        {"funds, by the error code", 31, "CTP:资金不足", 1,
         "价格条件单报单因资金不足被拒绝，条件单已暂停，处理后请手动启动：ID:%1 合约：rb2405 原因：CTP:资金不足",
         "报单因资金不足被拒绝，已暂停：CTP:资金不足"},
        {"funds, by the text", 0, "可用资金不足", 1,
         "价格条件单报单因资金不足被拒绝，条件单已暂停，处理后请手动启动：ID:%1 合约：rb2405 原因：可用资金不足",
         "报单因资金不足被拒绝，已暂停：可用资金不足"},
        {"another reason, three times", 30, "平仓量超过持仓量", CondOrderRefusals::maxInARow,
         "价格条件单报单连续3次被拒绝，条件单已暂停：ID:%1 合约：rb2405", "报单被拒绝：平仓量超过持仓量"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startEngine();
        const int id = add(baseOrder());
        for (int refusal = 1; refusal <= c.refusals; ++refusal) {
            push(quote(3300));
            ASSERT_EQ(port.inserts().size(), size_t(refusal));
            brokerRefuses(port.inserts().back(), c.reason, c.errorId);
        }
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(id)), "3");
        EXPECT_EQ(user.shown(QString::fromUtf8(c.told).arg(id), 1), 1);
        EXPECT_EQ(user.notices(QString::fromUtf8(c.told).arg(id), 1), 1);
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states.back().state, LocalCondOrderState_Paused);
            EXPECT_EQ(states.back().memo, QString::fromUtf8(c.memo));
        }
        push(quote(3300));
        EXPECT_EQ(port.inserts().size(), size_t(c.refusals));

        // The trader starts it again: the reason leaves its row, and it fires.
        LocalPriceCondOrderModel resumed = baseOrder();
        resumed.id = id;
        resumed.condOrderState = LocalCondOrderState_Normal;
        engine->updateLocalPriceCondOrderModel(resumed);
        drain();
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            EXPECT_EQ(states.back().state, LocalCondOrderState_Normal);
            EXPECT_EQ(states.back().memo, QString());
        }
        push(quote(3300));
        EXPECT_EQ(port.inserts().size(), size_t(c.refusals) + 1);

        engine.reset();
        port.clear();
        sqlite("delete from LocalPriceCond");
        std::lock_guard<std::mutex> lock(signalMutex);
        states.clear();
    }
}

// A login's list of the account's orders settles the requests in flight:
// one the broker holds is triggered for good, one it never got works again.
TEST_F(BrokerAnswerTest, LoginListSettlesTheRequestsInFlight)
{
    startEngine();
    const int held = add(baseOrder());
    LocalPriceCondOrderModel other = baseOrder();
    other.orderCount = 2;
    const int lost = add(other);
    push(quote(3300));
    const std::vector<FakeOrderPort::Request> sent = port.inserts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(snapshot(triggered), (std::vector<int>{held, lost}));

    emit tradeEngine.signalLOCTraderOrderInit("1", {brokerOrder(sent[0])});
    drain();
    EXPECT_EQ(sqlite("select id, CONDORDERSTATE, firingRef from LocalPriceCond order by id"),
              QStringLiteral("%1|1|0\n%2|0|0").arg(held).arg(lost));
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单报单未到达交易柜台，条件单恢复为正常：ID:%1").arg(lost), 1), 1);
    push(quote(3300));
    ASSERT_EQ(port.inserts().size(), 3u);
    EXPECT_EQ(port.inserts().back().volume, 2);
}

// A stop fired at the end of a day whose link dropped before the first
// return: the next login is of the next trading day and lists none of the
// orders of the day before, so nothing tells whether the stop's order
// traded. It stays triggered, the user is told to look, and it never fires
// a second time.
TEST_F(BrokerAnswerTest, FiringAbsentFromTheNextDaysListIsNotSentAgain)
{
    startEngine();
    const int id = add(baseOrder());
    push(quote(3300));
    ASSERT_EQ(port.inserts().size(), 1u);
    EXPECT_EQ(snapshot(triggered), std::vector<int>{id});

    moveTradingDay("20261215");
    emit tradeEngine.signalLOCTraderOrderInit("1", {});
    drain();
    EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id)),
              "1|0");
    EXPECT_EQ(user.shown(QStringLiteral("价格条件单上次报单的结果无法确认，条件单按已触发处理，请检查账户委托：ID:%1").arg(id),
                         1),
              1);
    push(quote(3300));
    EXPECT_EQ(port.inserts().size(), 1u);
}

// A stop-loss whose fate cannot be known (absent from the next day's list:
// it may have traded) holds its take-profit for the trader, which never
// fires for lots that may be closed: paused at once, its pause stored, or,
// when the database refuses it until the exit, paused again by the next
// start, the partner named either time.
TEST_F(BrokerAnswerTest, APairsOtherHalfIsHeldWhenItsPartnersFateCannotBeKnown)
{
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "the database takes the pause" : "the database refuses it until the exit");
        clockMs += 3600 * 1000;
        storeRetry = {20, 100};
        moveTradingDay(tradingDay);
        sqlite("delete from LocalPriceCond");
        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        const auto [sl, tp] = addPair();
        port.clear();
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        if (!writable)
            sqlite("create trigger refuseAll before update on LocalPriceCond begin select raise(abort, 'disk full'); end;");
        moveTradingDay("20261215");
        emit tradeEngine.signalLOCTraderOrderInit("1", {});
        drain();
        const QString held = QStringLiteral("价格条件单ID:%1 合约：rb2405 已暂停：关联的条件单ID:%2的报单结果无法确认，可能已成交，"
                                            "请核对账户委托后再决定是否启动")
                                 .arg(tp)
                                 .arg(sl);
        EXPECT_EQ(user.notices(held, 1), 1);
        const QString memo = QStringLiteral("关联的条件单ID:%1报单结果无法确认，已暂停：请核对账户委托").arg(sl);
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states.back().id, tp);
            EXPECT_EQ(states.back().state, LocalCondOrderState_Paused);
            EXPECT_EQ(states.back().memo, memo);
        }
        push(quote(3700));
        EXPECT_EQ(port.inserts().size(), 1u) << "the take-profit fired for lots the stop-loss may have closed";
        const QString tpRow = QStringLiteral("select CONDORDERSTATE, ISVALID from LocalPriceCond where id = %1").arg(tp);
        EXPECT_TRUE(waitFor([&] { return sqlite(tpRow) == (writable ? "3|1" : "0|1"); })) << qPrintable(sqlite(tpRow));
        engine.reset();
        sqlite("drop trigger if exists refuseAll");

        startEngine();
        engine->startPriceCondOrderThread();
        drain();
        push(quote(3700));
        EXPECT_EQ(port.inserts().size(), 1u);
        EXPECT_TRUE(waitFor([&] { return sqlite(tpRow) == "3|1"; })) << qPrintable(sqlite(tpRow));
        const QString heldAgain = QStringLiteral("价格条件单ID:%1 合约：rb2405 上次运行中因关联的条件单ID:%2的报单结果无法确认而暂停，"
                                                 "但其状态未能写入本地数据库：仍暂停，请核对账户委托后再决定是否启动")
                                      .arg(tp)
                                      .arg(sl);
        EXPECT_EQ(user.notices(heldAgain, writable ? 0 : 1), writable ? 0 : 1);
        engine.reset();
        std::lock_guard<std::mutex> lock(signalMutex);
        states.clear();
    }
}

// An exit while a request is on its way: the next start holds the order
// back until the account's orders say what became of the request, and never
// sends it a second time when the broker has it.
TEST_F(BrokerAnswerTest, ExitDuringAFiringIsSettledAtTheNextStart)
{
    struct Case {
        const char *name;
        bool brokerHasIt;
        const char *storedDay;
        const char *row;
        size_t sentAfterwards;
    };
    const std::vector<Case> cases{
        {"the broker has it", true, tradingDay, "1|0", 1},
        {"it never reached the broker", false, tradingDay, "0|0", 2},
        {"of an earlier day, absent today", false, "20261211", "1|0", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clockMs += 3600 * 1000;
        startEngine();
        const int id = add(baseOrder());
        port.insertAnswer = FakeOrderPort::holdAnswer;
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        const FakeOrderPort::Request request = port.inserts().front();
        engine.reset();
        sqlite(QStringLiteral("update LocalPriceCond set firingDay = %1 where id = %2").arg(c.storedDay).arg(id));

        port.insertAnswer = 0;
        startEngine();
        std::vector<std::vector<int>> lists;
        engine->startPriceCondOrderThread();
        drain();
        {
            std::lock_guard<std::mutex> lock(signalMutex);
            lists = initialLists;
        }
        ASSERT_FALSE(lists.empty());
        EXPECT_EQ(lists.back(), std::vector<int>{id});
        // Not evaluated while its fate is open.
        push(quote(3300));
        EXPECT_EQ(port.inserts().size(), 1u);

        const QList<LOCOrderModel> list =
            c.brokerHasIt ? QList<LOCOrderModel>{brokerOrder(request)} : QList<LOCOrderModel>{};
        emit tradeEngine.signalLOCTraderOrderInit("1", list);
        drain();
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE, firingRef from LocalPriceCond where id = %1").arg(id)),
                  c.row);
        push(quote(3300));
        EXPECT_EQ(port.inserts().size(), c.sentAfterwards);

        engine.reset();
        port.clear();
        sqlite("delete from LocalPriceCond");
        std::lock_guard<std::mutex> lock(signalMutex);
        initialLists.clear();
    }
}

// A refusal before firing shows on the order's row and once in the log view
// however many quotes repeat it; a refusal of the product's trading phase no
// longer makes the order its own repeat for the duplicate guard.
TEST_F(BrokerAnswerTest, RefusalShowsOnTheRowOnceInTheLogView)
{
    LogCapture log;
    risk.openRepeatInterval = 60000;
    risk.closeRepeatInterval = 60000;
    products.setProductTradeStatus("rb", 0);
    startEngine();
    const int id = add(baseOrder());
    for (int n = 0; n < 4; ++n)
        push(quote(3300));
    const QString text = "品种 rb 尚未开始交易，无法执行价格条件单触发的报单";
    EXPECT_EQ(user.shown(text, 1), 1);
    EXPECT_EQ(log.countAt(text, LogCapture::Info), 1);
    EXPECT_EQ(log.countAt(text, LogCapture::Debug), 3);
    {
        std::lock_guard<std::mutex> lock(signalMutex);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].id, id);
        EXPECT_EQ(states[0].state, LocalCondOrderState_Normal);
        EXPECT_EQ(states[0].memo, text);
    }
    EXPECT_TRUE(port.inserts().empty());

    products.setProductTradeStatus("rb", 2);
    push(quote(3300));
    EXPECT_EQ(port.inserts().size(), 1u);
    EXPECT_EQ(log.count("重复下单"), 0);
}

// A firing is dated, and the list that settles it read, by the broker's day
// of the account's login alone: a market server without a day yet or ahead
// of the broker never makes a stop that never reached the broker stay fired,
// nor one that may have traded fire twice.
TEST_F(BrokerAnswerTest, FiringAndListAreDatedByTheBrokersDay)
{
    const auto day = [](int which) { return which == 0 ? QString() : QString::number(20261213 + which); };
    for (const FiringDayCase &c : firingDayCases()) {
        SCOPED_TRACE(c.name);
        clockMs += 3600 * 1000;
        moveMarketDay(day(c.marketDay));
        moveBrokerDay(day(c.brokerDay));
        startEngine();
        const int id = add(baseOrder());
        push(quote(3300));
        ASSERT_EQ(port.inserts().size(), 1u);
        EXPECT_EQ(sqlite(QStringLiteral("select firingDay from LocalPriceCond where id = %1").arg(id)),
                  day(c.brokerDay).isEmpty() ? QStringLiteral("0") : day(c.brokerDay));

        moveBrokerDay(day(c.listDay));
        emit tradeEngine.signalLOCTraderOrderInit("1", {});
        drain();
        EXPECT_EQ(sqlite(QStringLiteral("select CONDORDERSTATE from LocalPriceCond where id = %1").arg(id)),
                  c.firesAgain ? "0" : "1");
        push(quote(3300));
        EXPECT_EQ(port.inserts().size(), c.firesAgain ? 2u : 1u);

        engine.reset();
        port.clear();
        sqlite("delete from LocalPriceCond");
    }
}
