/*
 * Tests how TraderDataManager turns the engine's signals into a stored record for an account and
 * into listener calls. feed() emits the signals on a worker thread, they are delivered on the test
 * thread, and a test compares the recorded lines first and then a copy of the record. Preparation
 * calls the manager's slots directly, which takes effect at once, and clears the lines afterwards.
 * Several tests run a LOCAccountBook beside the manager: the book decides which reports count, and
 * the record has to follow what the book announces.
 */
#include "TraderDataFixture.h"

#include "localctp/localunit/LOCAccountBook.h"

#include "support/LogCapture.h"
#include "support/OrderReportCases.h"
#include "support/WaitFor.h"

#include <QSignalSpy>

#include <functional>
#include <thread>
#include <vector>

namespace {

// tradeIdOfFill is the id of the fill itself, while tradeId holds the key of the account. The
// second is left unset here, so a value found on a stored fill was put there by the manager.
LOCTradeModel tradeOf(const QString &id, LOCTradeOffsetType offset)
{
    LOCTradeModel trade;
    trade.tradeIdOfFill = id;
    trade.offset = offset;
    trade.instrumentId = QStringLiteral("rb2601");
    return trade;
}

// The trading day is the one that the roll test starts from, so its check of the funds' day passes
// only if the roll moves it on.
LOCTradingAccountModel fundsOf(double available)
{
    LOCTradingAccountModel funds;
    funds.available = available;
    funds.tradingDay = QStringLiteral("20261212");
    return funds;
}

} // namespace

// When a test body begins, account 1 exists, the listener is registered and no lines are recorded.
class IntakeTest : public TraderDataManagerFixture
{
protected:
    void SetUp() override
    {
        manager.init();
        manager.addAccount(accountOf(1));
        manager.addSingleAccountListener(&listener);
        // Adding the account and the listener may itself be reported, so the lines are cleared
        // last and each test counts from zero.
        listener.calls.clear();
    }
    // The listener is a member of this class and is destroyed before the manager in the base
    // class, so it has to be taken off first.
    void TearDown() override { manager.removeSingleAccountListener(&listener); }

    // Emits the engine's signals from a worker thread, as the trading units
    // do, and waits until the listener saw the expected calls.
    void feed(const std::function<void()> &emissions, const QStringList &expected)
    {
        // Remembering the length lets a test call feed() several times without clearing the lines
        // in between.
        const int before = listener.calls.size();
        std::thread worker(emissions);
        // After join() everything has been emitted and in order, but the queued calls still have
        // to be delivered on this thread.
        worker.join();
        // Waits for at least the expected number, so a surplus call does not hang the test but
        // shows up in the comparison below. With nothing expected the wait ends at once. A failed
        // ASSERT leaves feed() only; the calling test goes on.
        ASSERT_TRUE(waitFor([&] { return listener.calls.size() >= before + expected.size(); }));
        // Let anything unexpected that was queued arrive too.
        QCoreApplication::processEvents();
        EXPECT_EQ(listener.calls.mid(before), expected);
    }

    // Returns a copy, so what the manager does later does not show in it. Account 1 must exist, as
    // the result of the lookup is dereferenced.
    TraderData stored() { return *manager.findTraderDataByID(QStringLiteral("1")); }

    RecordingListener listener;
    const QString id = QStringLiteral("1");
};

// Sends what a login delivers, in order, and checks both the lines and the record. Ten emissions
// give nine lines: the investor list makes status 2 be reported a second time, and the exchange
// rates are stored without a line.
TEST_F(IntakeTest, LoginFillsTheRecordAndStampsIt)
{
    LOCInvestor investor;
    investor.investorName = QStringLiteral("张三");
    LOCInstrumentExchangeRate rate;
    rate.instrumentKey = QStringLiteral("CL");
    feed([&] {
        emit engine.signalLOCTraderStatusChanged(id, TraderStatus_LoggingIn);
        emit engine.signalLOCTraderInvestorsInit(id, {investor});
        // The listener gets this flag inverted: true reads as 0 in the funds line, while the false
        // sent in the offline test reads as 1.
        emit engine.signalLOCTraderAccountChanged(id, fundsOf(100), true);
        emit engine.signalLOCTraderExchangeRateInit(id, {rate});
        emit engine.signalLOCTraderPositionInit(id, {positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 3),
                                                     positionOf("rb2601", LOCTradeDirectionType_Sell, 0, 1),
                                                     positionOf("cu2601", LOCTradeDirectionType_Buy, 1, 0)});
        emit engine.signalLOCTraderOrderInit(
            id, {orderOf("k1", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1),
                 orderOf("k2", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1,
                         LOCTradeOrderStatusType_Canceled)});
        emit engine.signalLOCTraderTradeInit(id, {tradeOf("t1", LOCTradeOffsetType_Open)});
        emit engine.signalLOCTraderSettlementInit(id, QStringLiteral("text"));
        emit engine.signalLOCTraderSettlementInfoConfirmInit(id, LOCSettlementInfoConfirm(), true);
        emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Normal);
    },
         {"status:1:2", "status:1:2", "funds:1:100:0", "position:1:0:3", "order:1:0:2", "trade:1:0:1",
          "settlement:1:text", "confirm:1:1", "status:1:5"});
    const TraderData data = stored();
    EXPECT_EQ(data.account.investorName, QStringLiteral("张三"));
    EXPECT_EQ(data.exchangeRates.size(), 1);
    // The models were sent without an account. The manager stamps its key and name on orders,
    // fills and positions, so that each can be shown without its record.
    EXPECT_EQ(data.orders.at(1).tradeId, id);
    EXPECT_EQ(data.orders.at(1).accountName, QStringLiteral("acc1"));
    EXPECT_EQ(data.trades.at(0).accountName, QStringLiteral("acc1"));
    for (const LOCInvestorPositionModel &position : data.positions) {
        EXPECT_EQ(position.accountId, id);
        EXPECT_EQ(position.accountName, QStringLiteral("acc1"));
    }
    // The cancelled k2 still counts as an order, which gives two orders and one cancel.
    EXPECT_EQ(data.orderCount, 2);
    EXPECT_EQ(data.cancelCount, 1);
    EXPECT_EQ(data.tradeCount, 1);
    EXPECT_TRUE(data.settlementUnconfirmed);
    EXPECT_EQ(data.settlementInfo, QStringLiteral("text"));
}

// Runs each kind of order event against a record that holds k1. Ten emissions give six lines; the
// other four must leave no trace in the lines or in the record.
TEST_F(IntakeTest, OrderEventsMergeAndReportByType)
{
    manager.slotLOCTraderOrderInit(id, {orderOf("k1", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2)});
    listener.calls.clear();
    // Differs from k1 in instrument, direction and offset as well as in state, so a merge that
    // copied the whole order would be noticed.
    LOCOrderModel update = orderOf("k1", "other", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 1,
                                   LOCTradeOrderStatusType_PartTraded);
    update.orderSysId = QStringLiteral("sys1");
    LOCOrderModel cancelled = orderOf("k3", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 0,
                                      LOCTradeOrderStatusType_Canceled);
    feed([&] {
        emit engine.signalLOCTraderOrderUpdate(id, orderOf("k3", "rb2601", LOCTradeDirectionType_Buy,
                                                           LOCTradeOffsetType_Open, 1),
                                               ORDER_MODEL_CHANGE_TYPE_ADD);
        emit engine.signalLOCTraderOrderUpdate(id, update, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        // An update for a key that the record does not hold is neither stored nor reported. The
        // same goes for the unknown change type 9 below, even though its order exists.
        emit engine.signalLOCTraderOrderUpdate(id, orderOf("kX", "x", LOCTradeDirectionType_Buy,
                                                           LOCTradeOffsetType_Open, 1),
                                               ORDER_MODEL_CHANGE_TYPE_UPDATE);
        emit engine.signalLOCTraderOrderUpdate(id, update, OrderModelChangeType(9));
        // An error on a returned order is reported as source 1 and adds no entry. The two refused
        // inserts that follow are sources 2 and 3, and their orders are new to the record.
        emit engine.signalLOCTraderOrderError(id, LOCRtnErrOrderType_RtnOrder, 11, QStringLiteral("e"), update);
        emit engine.signalLOCTraderOrderError(id, LOCRtnErrOrderType_RspOrderInsert, 12, QStringLiteral("e"),
                                              orderOf("kR", "rb2601", LOCTradeDirectionType_Buy,
                                                      LOCTradeOffsetType_Open, 1));
        emit engine.signalLOCTraderOrderError(id, LOCRtnErrOrderType_ErrRtnOrderInsert, 13, QStringLiteral("e"),
                                              orderOf("kE", "rb2601", LOCTradeDirectionType_Buy,
                                                      LOCTradeOffsetType_Open, 1));
        // Errors that answer an order action, here ids 14 and 15, give no line in this manager's
        // order reports.
        emit engine.signalLOCTraderOrderError(id, LOCRtnErrOrderType_RspOrderAction, 14, QStringLiteral("e"), update);
        emit engine.signalLOCTraderOrderError(id, LOCRtnErrOrderType_ErrRtnOrderAction, 15, QStringLiteral("e"),
                                              update);
        // Carries the key k3 that was added first, so the action changes that order and raises the
        // cancel count to 1 without adding a fifth order.
        emit engine.signalLOCTraderOrderAction(id, cancelled);
    },
         {"order:1:1:1", "order:1:2:1", "orderError:1:1:11:k1", "orderError:1:2:12:kR", "orderError:1:3:13:kE",
          "action:1:k3"});
    const TraderData data = stored();
    // k3 was appended behind k1, then kR and kE were each put in front, which gives kE, kR, k1,
    // k3.
    ASSERT_EQ(data.orders.size(), 4);
    // Inserts refused by either answer go in front, under their account.
    EXPECT_EQ(data.orders.at(0).orderKey, QStringLiteral("kE"));
    EXPECT_EQ(data.orders.at(1).orderKey, QStringLiteral("kR"));
    for (int i : {0, 1}) {
        EXPECT_EQ(data.orders.at(i).tradeId, id);
        EXPECT_EQ(data.orders.at(i).accountName, QStringLiteral("acc1"));
    }
    // The merge takes the state, never the identity of the order.
    const LOCOrderModel &k1 = data.orders.at(2);
    EXPECT_EQ(k1.instrumentId, QStringLiteral("rb2601"));
    EXPECT_EQ(k1.direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(k1.status, LOCTradeOrderStatusType_PartTraded);
    EXPECT_EQ(k1.orderSysId, QStringLiteral("sys1"));
    EXPECT_EQ(k1.volumeRemaining, 1);
    EXPECT_EQ(data.orders.at(3).tradeId, id);
    EXPECT_EQ(data.cancelCount, 1);
    EXPECT_EQ(data.orderCount, 4);
}

// The broker refuses an insert by its answer and by its error return, or
// returns it after all: one entry a key, reported as what it is.
TEST_F(IntakeTest, ARefusedInsertIsOneOrderOfItsAccount)
{
    LOCOrderModel refused = orderOf("kR", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1,
                                    LOCTradeOrderStatusType_Error);
    refused.statusMessage = QStringLiteral("Error:31|CTP:资金不足");
    // The later return differs from the refusal in its status and its system id, and these are the
    // two values the single entry must end up with.
    LOCOrderModel returned = refused;
    returned.status = LOCTradeOrderStatusType_Canceled;
    returned.orderSysId = QStringLiteral("sys9");
    feed([&] {
        emit engine.signalLOCTraderOrderError(id, LOCRtnErrOrderType_RspOrderInsert, 31, QStringLiteral("资金不足"),
                                              refused);
        // The second refusal finds kR already in the record. It is reported under its own source,
        // 3, but must not put another entry in front.
        emit engine.signalLOCTraderOrderError(id, LOCRtnErrOrderType_ErrRtnOrderInsert, 31,
                                              QStringLiteral("资金不足"), refused);
        // Sent as an added order, yet reported as type 2, an update, because the key is already
        // held. The number of orders therefore stays at 1.
        emit engine.signalLOCTraderOrderUpdate(id, returned, ORDER_MODEL_CHANGE_TYPE_ADD);
    },
         {"orderError:1:2:31:kR", "orderError:1:3:31:kR", "order:1:2:1"});
    const TraderData data = stored();
    ASSERT_EQ(data.orders.size(), 1);
    EXPECT_EQ(data.orders.front().status, LOCTradeOrderStatusType_Canceled);
    EXPECT_EQ(data.orders.front().orderSysId, QStringLiteral("sys9"));
    EXPECT_EQ(data.orderCount, 1);
}

// The fill that completes an order comes after the return that finished
// it: the unit's book takes its average price alone and announces the order
// as booked, which the record mirrors, identity and all kept.
TEST_F(IntakeTest, TheRecordMirrorsTheOrderAsTheBookAnnouncesIt)
{
    LOCOrderModel traded = orderOf("k1", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 0,
                                   LOCTradeOrderStatusType_AllTraded);
    traded.orderSysId = QStringLiteral("sys1");
    traded.volumeTraded = 2;
    traded.statusMessage = QStringLiteral("全部成交");
    manager.slotLOCTraderOrderInit(id, {traded});
    LOCAccountBook book;
    // Book and record start from the same finished order, so a difference seen later can only come
    // from what the book announces.
    book.takeOrderList({traded}, {}, true, 0);
    listener.calls.clear();
    LOCOrderModel fill = traded;
    fill.tradedAveragePrice = 3795;
    // The text and the instrument are bait: the book is to take the price of 3795 from this fill
    // and keep its own text.
    fill.statusMessage = QStringLiteral("other");
    fill.instrumentId = QStringLiteral("other");
    const LOCAccountBook::MergedOrders priced = book.mergeOrderList({fill});
    ASSERT_EQ(priced.updated.size(), 1);
    LOCOrderModel booked = priced.updated.first();
    // Repeated, the fill's price is no news: the book announces nothing.
    ASSERT_TRUE(book.mergeOrderList({fill}).updated.isEmpty());
    // Set on the booked order itself, so the check below tests that the record's merge keeps the
    // instrument, whatever the book did with it.
    booked.instrumentId = QStringLiteral("other");
    feed([&] { emit engine.signalLOCTraderOrderUpdate(id, booked, ORDER_MODEL_CHANGE_TYPE_UPDATE); },
         {"order:1:2:1"});
    const LOCOrderModel held = stored().orders.front();
    EXPECT_DOUBLE_EQ(held.tradedAveragePrice, 3795.0);
    EXPECT_EQ(held.statusMessage, QStringLiteral("全部成交"));
    EXPECT_EQ(held.instrumentId, QStringLiteral("rb2601"));
    EXPECT_EQ(held.tradeId, id);
}

// One fill comes with the first list and three come as live events, which are the ones that ask
// for a sound.
TEST_F(IntakeTest, FillsAskForTheirSoundAndGoInFront)
{
    QSignalSpy open(&manager, &TraderDataManager::openSoundRequested);
    QSignalSpy close(&manager, &TraderDataManager::closeSoundRequested);
    feed([&] {
        emit engine.signalLOCTraderTradeInit(id, {tradeOf("t0", LOCTradeOffsetType_Open)});
        emit engine.signalLOCTraderTrade(id, tradeOf("t1", LOCTradeOffsetType_Open));
        emit engine.signalLOCTraderTrade(id, tradeOf("t2", LOCTradeOffsetType_CloseToday));
        emit engine.signalLOCTraderTrade(id, tradeOf("t3", LOCTradeOffsetType_Close));
    },
         {"trade:1:0:1", "trade:1:1:1", "trade:1:1:1", "trade:1:1:1"});
    // t0 belongs to the first list and asks for nothing, which leaves one open sound, from t1.
    // CloseToday and Close both count as closing, hence two for t2 and t3.
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(close.count(), 2);
    const TraderData data = stored();
    QStringList ids;
    for (const LOCTradeModel &trade : data.trades)
        ids << trade.tradeIdOfFill;
    // Each live fill is put in front of the list, so the newest stands first and t0 ends up last.
    EXPECT_EQ(ids, (QStringList{"t3", "t2", "t1", "t0"}));
    EXPECT_EQ(data.tradeCount, 4);
}

// A broker replaying its day after the lists: the unit's book refuses what
// it repeats, older than what the book holds, and announces nothing of it;
// the record holds the book's last state.
TEST_F(IntakeTest, LateOrderReturnsReachNoRecord)
{
    LOCOrderModel working = orderOf("k1", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 3);
    working.orderSysId = QStringLiteral("sys1");
    working.volumeNotFilled = working.volume;
    manager.slotLOCTraderOrderInit(id, {working});
    LOCAccountBook book;
    book.takeOrderList({working}, {}, true, 0);
    listener.calls.clear();
    // The order starts with 3 lots open. partly has 1 traded and 2 left, and cancelled keeps these
    // numbers and changes the status, so the three models are successive states of one order.
    LOCOrderModel partly = working;
    partly.status = LOCTradeOrderStatusType_PartTraded;
    partly.volumeTraded = 1;
    partly.volumeRemaining = 2;
    LOCOrderModel cancelled = partly;
    cancelled.status = LOCTradeOrderStatusType_Canceled;
    // Both fills share the id and the exchange code and differ in exchangeId alone. The record has
    // to keep both, which gives the trade count of 2.
    const auto fill = [](const char *exchangeId) {
        LOCTradeModel trade = tradeOf(QStringLiteral("500001"), LOCTradeOffsetType_Open);
        trade.exchangeId = QString::fromLatin1(exchangeId);
        trade.exchangeCode = QString(QChar(1));
        return trade;
    };
    // Each return as the book takes it: announced only when booked.
    const auto announce = [&](const LOCOrderModel &report, bool action) {
        LOCAccountBook::OrderReturn returned;
        returned.order = report;
        returned.cancelled = action;
        LOCOrderModel booked;
        // OrderUnchanged means that the book took nothing from the return. Nothing is emitted
        // then, so the record cannot learn of it.
        if (book.bookOrderReturn(returned, [](LOCOrderModel &) {}, booked) == LOCAccountBook::OrderUnchanged)
            return;
        // A booked cancel goes out as an order action and other booked returns as an update, which
        // is why the two accepted returns give an "order" line and an "action" line.
        if (action)
            emit engine.signalLOCTraderOrderAction(id, booked);
        else
            emit engine.signalLOCTraderOrderUpdate(id, booked, ORDER_MODEL_CHANGE_TYPE_UPDATE);
    };
    feed([&] {
        // The lambda uses the book on the worker thread while the test thread waits in join(), so
        // the book needs no lock here.
        announce(partly, false);
        announce(cancelled, true);
        // This return and the three after it repeat states that the cancelled order has already
        // reached or passed. The book refuses all four, and no line appears for them.
        announce(working, false);
        announce(partly, false);
        announce(working, false);
        announce(cancelled, true);
        emit engine.signalLOCTraderTrade(id, fill("DCE"));
        emit engine.signalLOCTraderTrade(id, fill("GFEX"));
    },
         {"order:1:2:1", "action:1:k1", "trade:1:1:1", "trade:1:1:1"});
    const TraderData data = stored();
    ASSERT_EQ(data.orders.size(), 1);
    EXPECT_EQ(data.orders.first().status, LOCTradeOrderStatusType_Canceled);
    EXPECT_EQ(data.orders.first().volumeTraded, 1);
    EXPECT_EQ(data.cancelCount, 1);
    EXPECT_EQ(data.tradeCount, 2);
    // The later fill stands first, so the GFEX one is at the front.
    EXPECT_EQ(data.trades.first().exchangeId, QStringLiteral("GFEX"));
}

// The record takes a report the engines take, and no other (the one table
// of the rule): the book applies the rule, the record mirrors what the book
// announces.
TEST_F(IntakeTest, TheRecordTakesAReportByTheOneRule)
{
    // Each case gives a held order, a report on it and whether the report is newer. The book gets
    // the same held order as the record, and its answer decides whether the manager hears of the
    // report.
    for (const OrderReportCase &c : orderReportCases()) {
        SCOPED_TRACE(c.name);
        // Offline empties the record: each case starts from its own order.
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
        // Normal is sent first because the account is already disconnected from the second case
        // on, and a repeated Disconnected is not reported as a change.
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
        const LOCOrderModel held = OrderReportCase::orderOf("k1", c.held);
        manager.slotLOCTraderOrderInit(id, {held});
        LOCAccountBook book;
        book.takeOrderList({held}, {}, true, 0);
        LOCAccountBook::OrderReturn returned;
        returned.order = OrderReportCase::orderOf("k1", c.report);
        // The text marks the report: finding it in the record shows that the report was taken,
        // whatever the other fields say.
        returned.order.statusMessage = QStringLiteral("reported");
        LOCOrderModel booked;
        if (book.bookOrderReturn(returned, [](LOCOrderModel &) {}, booked) != LOCAccountBook::OrderUnchanged)
            manager.slotLOCTraderOrderUpdate(id, booked, ORDER_MODEL_CHANGE_TYPE_UPDATE);
        // The new variable hides the method of the same name from its own declaration on, hence
        // this->. value(0) yields a default order if the list is empty, so the checks below fail
        // instead of reading past the end.
        const LOCOrderModel stored = this->stored().orders.value(0);
        EXPECT_EQ(stored.statusMessage == QStringLiteral("reported"), c.newer);
        EXPECT_EQ(stored.status, c.newer ? c.report.status : c.held.status);
        // The traded volume does not go down. If 2 were held and a newer report said 1, the record
        // would take the report's status and keep the 2.
        EXPECT_EQ(stored.volumeTraded, c.newer ? std::max(c.held.volumeTraded, c.report.volumeTraded)
                                               : c.held.volumeTraded);
    }
}

// The broker moves on to the next trading day while the account stays
// logged in: the record holds what a login of that day lists, and the
// listeners hear it once.
TEST_F(IntakeTest, ANewTradingDayRollsTheRecord)
{
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    manager.slotLOCTraderAccountChanged(id, fundsOf(100), true);
    const QList<LOCInvestorPositionModel> positions{positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 3)};
    manager.slotLOCTraderPositionInit(id, positions);
    // One cancelled order, one working order and one fill make all three counters nonzero, so the
    // zeros after the roll mean something.
    LOCOrderModel cancelled =
        orderOf("k1", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1, LOCTradeOrderStatusType_Canceled);
    const QList<LOCOrderModel> orders{cancelled, orderOf("k2", "rb2601", LOCTradeDirectionType_Buy,
                                                         LOCTradeOffsetType_Open, 1)};
    manager.slotLOCTraderOrderInit(id, orders);
    const QList<LOCTradeModel> trades{tradeOf(QStringLiteral("1"), LOCTradeOffsetType_Open)};
    manager.slotLOCTraderTradeInit(id, trades);
    // The unit's book of the same account, rolled as the unit rolls it.
    LOCAccountBook book;
    const auto ledger = std::make_shared<AccountLedger>();
    // The ledger is attached and given the old day's fills before the book takes its lists. The
    // book then gets the same funds, positions, orders and fills as the record.
    book.setLedger(ledger);
    ledger->takeLogin(QStringLiteral("20261212"), trades);
    book.takeFunds(fundsOf(100), true);
    book.takeLoginPositions(positions, {}, 20261212);
    book.takeOrderList(orders, {}, true, 20261212);
    book.takeTradeList(trades, true, 20261212);
    // rollTo() moves the book to the new day and takeRolled() then fetches its lists. That has to
    // succeed before the signal goes out, since rolled is what the signal carries.
    book.rollTo(20261214);
    LOCNewDayBook rolled;
    ASSERT_TRUE(book.takeRolled(20261214, nullptr, &rolled));
    listener.calls.clear();
    QSignalSpy notice(&manager, &TraderDataManager::tradingDayNotice);
    // Funds, positions, orders and fills all change, yet the listener gets this one line and no
    // separate lines for the lists.
    feed([&] { emit engine.signalLOCTraderTradingDayChanged(id, QStringLiteral("20261214"), rolled); },
         {"day:1:20261214"});
    // The shell says it under the account's name, not its key.
    ASSERT_EQ(notice.count(), 1);
    EXPECT_EQ(notice.at(0), (QVariantList{QStringLiteral("acc1"), QStringLiteral("20261214")}));
    TraderData data = stored();
    EXPECT_TRUE(data.orders.isEmpty());
    EXPECT_TRUE(data.trades.isEmpty());
    EXPECT_EQ(data.orderCount, 0);
    EXPECT_EQ(data.cancelCount, 0);
    EXPECT_EQ(data.tradeCount, 0);
    EXPECT_EQ(data.tradingAccount.tradingDay, QStringLiteral("20261214"));
    // The 2 lots of today and the 3 older ones become 5 older lots and none of today, so the total
    // stays at 5.
    ASSERT_EQ(data.positions.size(), 1);
    EXPECT_EQ(data.positions.first().position, 5);
    EXPECT_EQ(data.positions.first().yesterdayVolume, 5);
    EXPECT_EQ(data.positions.first().todayVolume, 0);
    // The new day's first fill repeats yesterday's trade id: it is another
    // fill.
    feed([&] { emit engine.signalLOCTraderTrade(id, tradeOf(QStringLiteral("1"), LOCTradeOffsetType_Open)); },
         {"trade:1:1:1"});
    // The count starts again from the 0 left by the roll, so yesterday's fill is not in it.
    EXPECT_EQ(stored().tradeCount, 1);
}

// On a new day the record holds what the unit's book holds, never what it
// would work out from its own copy, which may lag behind the book: a fill
// the record has not yet heard of is in the book's rolled lots, and
// whatever the book keeps of the new day is the record's too.
TEST_F(IntakeTest, ANewTradingDayTakesTheBooksLists)
{
    struct Case {
        const char *name;
        // What the record holds before the day, and what the book hands over.
        QList<LOCInvestorPositionModel> held;
        // Its lists stand in the order positions, orders, fills, as the initialisers below fill
        // them.
        LOCNewDayBook book;
        // This and the next two are expected after the change of day: the older lots, the number
        // of orders and the number of fills.
        int yesterday;
        int orders;
        int trades;
    };
    const LOCOrderModel working = orderOf("k9", "rb2601", LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 1);
    // In both cases the record holds 2 + 3 = 5 lots, and rolling its own copy would give 5 older
    // lots and none of today. The book hands over 6 older lots in the first case, and 4 older with
    // 1 of today in the second, so a record that worked it out itself would fail both.
    const Case cases[] = {
        {"a fill the record missed", {positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 3)},
         {{positionOf("rb2601", LOCTradeDirectionType_Buy, 0, 6)}, {}, {}}, 6, 0, 0},
        {"what the book keeps", {positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 3)},
         {{positionOf("rb2601", LOCTradeDirectionType_Buy, 1, 4)}, {working},
          {tradeOf(QStringLiteral("7"), LOCTradeOffsetType_Open)}},
         4, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The stop between the two logins empties what the previous case left, and the account is
        // in normal state again when the new day arrives.
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
        manager.slotLOCTraderPositionInit(id, c.held);
        // The book does not hand over k1, so the new day has to remove it.
        manager.slotLOCTraderOrderInit(id, {orderOf("k1", "rb2601", LOCTradeDirectionType_Buy,
                                                    LOCTradeOffsetType_Open, 1)});
        listener.calls.clear();
        feed([&] { emit engine.signalLOCTraderTradingDayChanged(id, QStringLiteral("20261214"), c.book); },
             {"day:1:20261214"});
        const TraderData data = stored();
        ASSERT_EQ(data.positions.size(), 1);
        EXPECT_EQ(data.positions.first().yesterdayVolume, c.yesterday);
        EXPECT_EQ(data.positions.first().todayVolume, c.book.positions.first().todayVolume);
        // The book's models are built without account fields here, so the names and keys checked
        // below have to be stamped while the new day is taken over.
        EXPECT_EQ(data.positions.first().accountName, QStringLiteral("acc1"));
        EXPECT_EQ(data.orders.size(), c.orders);
        EXPECT_EQ(data.orderCount, c.orders);
        EXPECT_EQ(data.trades.size(), c.trades);
        EXPECT_EQ(data.tradeCount, c.trades);
        // indexOfOrder() gives -1 for a key that is not held. k9 is found at 0 only in the case
        // where the book hands it over.
        EXPECT_EQ(data.indexOfOrder(QStringLiteral("k1")), -1);
        EXPECT_EQ(data.indexOfOrder(QStringLiteral("k9")), c.orders > 0 ? 0 : -1);
        for (const LOCOrderModel &order : data.orders)
            EXPECT_EQ(order.accountName, QStringLiteral("acc1"));
        for (const LOCTradeModel &trade : data.trades)
            EXPECT_EQ(trade.tradeId, id);
    }
}

// Sends each type of position change once with effect and adds changes that must have none. Of
// eight emissions four are heard, as types 4, 1, 2 and 3 for refresh, add, update and delete.
TEST_F(IntakeTest, PositionChangesByType)
{
    manager.slotLOCTraderPositionInit(id, {positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 3),
                                           positionOf("rb2601", LOCTradeDirectionType_Sell, 0, 1),
                                           positionOf("cu2601", LOCTradeDirectionType_Buy, 1, 0)});
    listener.calls.clear();
    // Refresh and update treat the last price differently, so both models carry one: 3500 has to
    // arrive in the record and 9999 must not.
    LOCInvestorPositionModel refreshed = positionOf("rb2601", LOCTradeDirectionType_Buy, 4, 3);
    refreshed.lastPrice = 3500;
    LOCInvestorPositionModel updated = positionOf("rb2601", LOCTradeDirectionType_Sell, 5, 1);
    updated.lastPrice = 9999;
    feed([&] {
        // The line counts 3 positions although two were sent: a refresh reports the whole list
        // held. zz is not held and is not added by it.
        emit engine.signalLOCTraderPositionChanged(
            id, {refreshed, positionOf("zz", LOCTradeDirectionType_Buy, 1, 0)}, POSITION_MODEL_CHANGE_TYPE_REFRESH);
        emit engine.signalLOCTraderPositionChanged(id, {positionOf("au2606", LOCTradeDirectionType_Buy, 1, 0)},
                                                   POSITION_MODEL_CHANGE_TYPE_ADD);
        // Empty lists are dropped without a line, here and for the delete below, and so is an
        // update for a position that is not held.
        emit engine.signalLOCTraderPositionChanged(id, {}, POSITION_MODEL_CHANGE_TYPE_ADD);
        emit engine.signalLOCTraderPositionChanged(id, {positionOf("none", LOCTradeDirectionType_Buy, 1, 0)},
                                                   POSITION_MODEL_CHANGE_TYPE_UPDATE);
        emit engine.signalLOCTraderPositionChanged(id, {updated}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
        emit engine.signalLOCTraderPositionChanged(id, {positionOf("cu2601", LOCTradeDirectionType_Buy, 0, 0)},
                                                   POSITION_MODEL_CHANGE_TYPE_DELETE);
        emit engine.signalLOCTraderPositionChanged(id, {}, POSITION_MODEL_CHANGE_TYPE_DELETE);
        // An unknown change type is ignored, although the position it names exists.
        emit engine.signalLOCTraderPositionChanged(id, {updated}, PositionModelChangeType(7));
    },
         {"position:1:4:3", "position:1:1:1", "position:1:2:1", "position:1:3:1"});
    const TraderData data = stored();
    // Three positions, one added and one deleted leave three. The others keep their order and the
    // added au2606 stands last.
    ASSERT_EQ(data.positions.size(), 3);
    EXPECT_EQ(data.positions.at(0).todayVolume, 4);
    EXPECT_EQ(data.positions.at(0).lastPrice, 3500);
    // An update merge leaves the last price alone.
    EXPECT_EQ(data.positions.at(1).todayVolume, 5);
    EXPECT_EQ(data.positions.at(1).lastPrice, 0);
    EXPECT_EQ(data.positions.at(2).instrumentId, QStringLiteral("au2606"));
    // Refreshed and added positions carry their account as the first ones.
    for (const LOCInvestorPositionModel &position : data.positions) {
        EXPECT_EQ(position.accountId, id) << position.instrumentId.toStdString();
        EXPECT_EQ(position.accountName, QStringLiteral("acc1"));
    }
}

// A position change the unit sent just before it stopped arrives after the
// stop's status: it belongs to the ended session and is dropped quietly.
TEST_F(IntakeTest, PositionChangesAfterTheStopAreDropped)
{
    const LOCInvestorPositionModel held = positionOf("rb2601", LOCTradeDirectionType_Buy, 2, 3);
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    manager.slotLOCTraderPositionInit(id, {held});
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
    listener.calls.clear();
    LogCapture log;
    // Behind the two changes in the queue, a status the listener sees.
    feed([&] {
        // An update would find no position to merge into, and the add after it would bring one
        // back into the emptied record. The single status line shows that neither was reported.
        emit engine.signalLOCTraderPositionChanged(id, {held}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
        emit engine.signalLOCTraderPositionChanged(id, {held}, POSITION_MODEL_CHANGE_TYPE_ADD);
        emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Connecting);
    },
         {"status:1:1"});
    EXPECT_TRUE(stored().positions.isEmpty());
    // Dropping the update must happen before the search for a held position, as a failed search
    // would log this error for something that is expected after a stop.
    EXPECT_EQ(log.countAt(QStringLiteral("未能找到对应的现有持仓"), LogCapture::Error), 0);
}

// The manager's stop steps tell a unit's state on the GUI thread, while
// what the unit's thread told before it (an order, a fill) may still wait in
// the queue: the record goes offline after those, not before, and keeps
// nothing of the login that is gone.
TEST_F(IntakeTest, AStopToldOnTheGuiThreadEmptiesTheRecordAfterWhatTheUnitToldBefore)
{
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    manager.slotLOCTraderOrderInit(id, {orderOf("k1", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1)});
    listener.calls.clear();
    // Works without feed(), which would emit the stop on the worker thread too. Here the order and
    // the fill come from one thread and the stop from another.
    std::thread unitThread([&] {
        emit engine.signalLOCTraderOrderUpdate(
            id, orderOf("k2", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 2),
            ORDER_MODEL_CHANGE_TYPE_ADD);
        emit engine.signalLOCTraderTrade(id, tradeOf(QStringLiteral("T1"), LOCTradeOffsetType_Open));
    });
    // Once the thread has ended, both of its events are in the queue and none has been delivered
    // yet.
    unitThread.join();
    // Delivered directly, this would run at once and overtake the two waiting events. k2 and T1
    // would then land in a record already emptied and stay there.
    emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Disconnected);
    // Waits for the status line itself rather than for a number of lines, then lets the queue run
    // empty so that a late event would show up behind it.
    ASSERT_TRUE(waitFor([&] { return listener.calls.contains(QStringLiteral("status:1:8")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(listener.calls.last(), QStringLiteral("status:1:8")) << qPrintable(listener.calls.join(' '));
    const TraderData data = stored();
    EXPECT_TRUE(data.orders.isEmpty());
    EXPECT_TRUE(data.trades.isEmpty());
    EXPECT_EQ(data.status, TraderStatus_Disconnected);
}

// Fills every part of the record that a stop touches or has to spare, then stops the account and
// checks both groups.
TEST_F(IntakeTest, GoingOfflineClearsTheDayButKeepsRatesAndConfirmation)
{
    LOCInstrumentExchangeRate rate;
    manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    manager.slotLOCTraderExchangeRateInit(id, {rate});
    manager.slotLOCTraderSettlementInfoConfirmInit(id, LOCSettlementInfoConfirm(), true);
    manager.slotLOCTraderPositionInit(id, {positionOf("rb2601", LOCTradeDirectionType_Buy, 1, 0)});
    manager.slotLOCTraderOrderInit(id, {orderOf("k1", "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1)});
    manager.slotLOCTraderSettlementInit(id, QStringLiteral("text"));
    // Called for what it leaves in the record, not for its result: orderDuplicates has to be empty
    // after the stop.
    manager.checkOrderDuplication(id, QStringLiteral("rb2601"), LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1, 1);
    listener.calls.clear();
    QSignalSpy num(&manager, &TraderDataManager::tradeNumChanged);
    feed([&] {
        emit engine.signalLOCTraderAccountChanged(id, fundsOf(200), false);
        emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Disconnected);
        // The second Disconnected is no change and gives no line. The query result after it is
        // still passed on while offline, and the status for the unknown account 404 is dropped.
        emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Disconnected);
        emit engine.signalLOCSettlementInfoQuery(id, LOCSettlementInfo());
        emit engine.signalLOCTraderStatusChanged(QStringLiteral("404"), TraderStatus_Normal);
    },
         {"funds:1:200:1", "status:1:8", "queried:1"});
    EXPECT_EQ(num.count(), 2);
    const TraderData data = stored();
    EXPECT_TRUE(data.positions.isEmpty());
    EXPECT_TRUE(data.orders.isEmpty());
    EXPECT_TRUE(data.settlementInfo.isEmpty());
    EXPECT_TRUE(data.orderDuplicates.isEmpty());
    // Funds of 200 arrived just before the stop, so the 0 shows that the stop resets them as well.
    EXPECT_EQ(data.tradingAccount.available, 0.0);
    EXPECT_EQ(data.orderCount, 0);
    EXPECT_EQ(data.exchangeRates.size(), 1);
    EXPECT_TRUE(data.settlementUnconfirmed);
    EXPECT_EQ(data.status, TraderStatus_Disconnected);
}

// A login the broker refused reads as the broker's words until the account
// connects again, not as the disconnected state that follows the refusal;
// the views hear the same status again to read it.
TEST_F(IntakeTest, ARefusedLoginReadsAsTheBrokersWords)
{
    const QString refusal = QStringLiteral("CTP:客户端认证失败");
    // The steps build on each other and must run in this order. The first refusal survives
    // Disconnected and ends with the next Connecting. The second ends with Normal, so the
    // Disconnected after it reads as the plain state again.
    struct Step
    {
        const char *name;
        std::function<void()> emission;
        // A refusal leaves the status number alone, so its line repeats status 1. The refusal for
        // the unknown account 404 is heard by nobody and leaves the text of account 1 as it was.
        QStringList heard;
        QString reads;
    } steps[] = {
        {"connecting", [&] { emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Connecting); }, {"status:1:1"},
         QStringLiteral("正在连接")},
        {"refused", [&] { emit engine.signalLOCTraderLoginRefused(id, refusal); }, {"status:1:1"}, refusal},
        {"disconnected after it", [&] { emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Disconnected); },
         {"status:1:8"}, refusal},
        {"the next start", [&] { emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Connecting); },
         {"status:1:1"}, QStringLiteral("正在连接")},
        {"refused again", [&] { emit engine.signalLOCTraderLoginRefused(id, QStringLiteral("CTP:不合法的登录")); },
         {"status:1:1"}, QStringLiteral("CTP:不合法的登录")},
        {"logged in after all", [&] { emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Normal); },
         {"status:1:5"}, QStringLiteral("正常")},
        {"gone offline", [&] { emit engine.signalLOCTraderStatusChanged(id, TraderStatus_Disconnected); },
         {"status:1:8"}, QStringLiteral("已断开")},
        {"another account's refusal", [&] { emit engine.signalLOCTraderLoginRefused(QStringLiteral("404"), refusal); },
         {}, QStringLiteral("已断开")},
    };
    // Does the work of feed() in place, so that a failure carries the name of its step and the
    // status text can be read after each one.
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const int before = listener.calls.size();
        std::thread worker(step.emission);
        worker.join();
        // The last step expects no line, so the wait ends at once and processEvents() alone has to
        // deliver its signal.
        ASSERT_TRUE(waitFor([&] { return listener.calls.size() >= before + step.heard.size(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(listener.calls.mid(before), step.heard);
        EXPECT_EQ(manager.statusText(id), step.reads);
    }
    // A refusal does not outlive its account.
    emit engine.signalLOCTraderLoginRefused(id, refusal);
    // The delivery may be queued even for a signal emitted on this thread, so the text is waited
    // for before the account is deleted.
    ASSERT_TRUE(waitFor([&] { return manager.statusText(id) == refusal; }));
    ASSERT_TRUE(manager.deleteAccount(accountOf(1)));
    // An account that does not exist has no status text at all. Added again under the same id, it
    // reads as not connected and does not bring the old refusal back.
    EXPECT_TRUE(manager.statusText(id).isEmpty());
    ASSERT_TRUE(manager.addAccount(accountOf(1)));
    EXPECT_EQ(manager.statusText(id), QStringLiteral("未连接"));
}
