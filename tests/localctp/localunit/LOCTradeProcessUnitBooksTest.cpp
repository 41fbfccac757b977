#include "localctp/localunit/TradeEngineFixture.h"

#include "manager/market/MarketInstrumentManager.h"
#include "support/LogCapture.h"
#include "support/OrderReportCases.h"

#include <QDate>
#include <QObject>

#include <cmath>
#include <thread>

namespace {

// What the manager signalled, recorded on the unit's thread.
struct SignalLog
{
    struct OrderUpdate
    {
        LOCOrderModel order;
        OrderModelChangeType type;
    };
    struct PositionChange
    {
        QList<LOCInvestorPositionModel> positions;
        PositionModelChangeType type;
    };

    explicit SignalLog(LOCTradeProcessManager &manager)
    {
        const auto direct = Qt::DirectConnection;
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderOrderUpdate, &manager,
                         [this](QString, LOCOrderModel order, OrderModelChangeType type) {
                             std::lock_guard<std::mutex> lock(mutex);
                             orderUpdates.push_back({order, type});
                         }, direct);
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderPositionChanged, &manager,
                         [this](QString, QList<LOCInvestorPositionModel> positions, PositionModelChangeType type) {
                             std::lock_guard<std::mutex> lock(mutex);
                             positionChanges.push_back({positions, type});
                             for (const LOCInvestorPositionModel &p : positions)
                                 events.push_back("position " + p.instrumentId.toStdString());
                         }, direct);
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderOrderAction, &manager,
                         [this](QString, LOCOrderModel order) {
                             std::lock_guard<std::mutex> lock(mutex);
                             orderActions.push_back(order);
                         }, direct);
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderTrade, &manager,
                         [this](QString, LOCTradeModel trade) {
                             std::lock_guard<std::mutex> lock(mutex);
                             tradeSignals.push_back(trade);
                         }, direct);
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderOrderError, &manager,
                         [this](QString, LOCRtnErrOrderType, int, QString, LOCOrderModel) {
                             std::lock_guard<std::mutex> lock(mutex);
                             ++orderErrors;
                         }, direct);
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderSettlementInfoConfirmInit, &manager,
                         [this](QString, LOCSettlementInfoConfirm, bool required) {
                             std::lock_guard<std::mutex> lock(mutex);
                             confirmInits.push_back(required);
                         }, direct);
        QObject::connect(&manager, &LOCTradeProcessManager::signalLOCTraderTradingDayChanged, &manager,
                         [this](QString, QString, LOCNewDayBook book) {
                             std::lock_guard<std::mutex> lock(mutex);
                             newDays.push_back(book);
                             events.push_back("day");
                         }, direct);
    }

    template <class T>
    std::vector<T> copy(const std::vector<T> &of)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return of;
    }

    std::mutex mutex;
    std::vector<OrderUpdate> orderUpdates;
    std::vector<PositionChange> positionChanges;
    std::vector<LOCTradeModel> tradeSignals;
    std::vector<bool> confirmInits;
    std::vector<LOCNewDayBook> newDays;
    std::vector<LOCOrderModel> orderActions;
    // Day changes and positions, in the order announced.
    std::vector<std::string> events;
    int orderErrors = 0;
};

LOCOrderModel order(const QString &key, int volume, int traded)
{
    LOCOrderModel o;
    o.orderKey = key;
    o.instrumentId = "zz905";
    o.direction = LOCTradeDirectionType_Buy;
    o.offset = LOCTradeOffsetType_Open;
    o.limitPrice = 101.5;
    o.volume = volume;
    o.volumeTraded = traded;
    o.volumeRemaining = volume - traded;
    o.statusMessage = "sim";
    return o;
}

LOCInvestorPositionModel position(const QString &instrument, int volume)
{
    LOCInvestorPositionModel p;
    p.instrumentId = instrument;
    p.direction = LOCTradeDirectionType_Buy;
    p.position = volume;
    p.todayVolume = volume;
    p.margin = 1000.25 * volume;
    return p;
}

// A fill of zz905 at SHFE.
LOCTradeModel fill(const QString &tradeId)
{
    LOCTradeModel trade;
    trade.tradeIdOfFill = tradeId;
    trade.exchangeId = "SHFE";
    trade.instrumentId = "zz905";
    trade.volume = 1;
    return trade;
}

// The reference data a fill moves a position by, of one SHFE instrument.
void useInstrument(const QString &instrumentId, const QString &product)
{
    InstrumentModel instrument;
    instrument.instrumentID = instrumentId;
    instrument.productID = product;
    instrument.exchange = "SHFE";
    instrument.volumeMultiple = 10;
    MarketInstrumentManager::instance()->setInstruments({instrument});
}

int countWhere(const QList<LOCOrderModel> &orders, const QString &key)
{
    return int(std::count_if(orders.begin(), orders.end(), [&](const LOCOrderModel &o) { return o.orderKey == key; }));
}

// Holds a unit's thread inside the signal of a fill ("hold") from hold()
// until release() (or its end): what the adapter tells meanwhile waits in
// the unit's queue.
class HeldUnitThread
{
public:
    explicit HeldUnitThread(LOCTradeProcessManager &manager)
        : held(gate)
        , connection(QObject::connect(
              &manager, &LOCTradeProcessManager::signalLOCTraderTrade, &manager,
              [this](QString, LOCTradeModel trade) {
                  if (trade.tradeIdOfFill != "hold")
                      return;
                  inside = true;
                  std::lock_guard<std::mutex> wait(gate);
              },
              Qt::DirectConnection))
    {
    }
    ~HeldUnitThread()
    {
        release();
        QObject::disconnect(connection);
    }

    bool hold(LOCTradeProcessUnit &unit)
    {
        unit.receiver().onRtnTrade(nullptr, fill("hold"));
        return waitFor([&] { return inside.load(); });
    }
    void release()
    {
        if (held.owns_lock())
            held.unlock();
    }

private:
    std::mutex gate;
    std::unique_lock<std::mutex> held;
    std::atomic<bool> inside{false};
    QMetaObject::Connection connection;
};

class LOCTradeProcessUnitBooksTest : public TradeEngineFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        signalLog = std::make_unique<SignalLog>(*manager);
        unit = loggedIn(demoAccount(1, 1));
        ASSERT_TRUE(unit);
    }

    // Places a buy 50 above the front's price and has it filled; the price
    // lies inside the instrument's limits for the day (rebar's by default).
    void buyAndMatch(const QString &instrument, int volume, int orderRef, double marketPrice = 3900)
    {
        confirmSettlement(unit);
        ASSERT_TRUE(front.control(QString("set-price %1 %2").arg(instrument).arg(marketPrice)).startsWith("OK"));
        int result = 1;
        manager->reqOrderInsert(unit->loginTexts().tradeID(), instrument, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                marketPrice + 50, volume, orderRef, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, [&](LOCTradeCommandBase *c) { result = c->result; });
        ASSERT_TRUE(waitFor([&] { return result == 0; }));
        front.control("match");
    }

    // What the adapter does with the broker's words: applies them to the
    // unit's book, then tells the unit what the book did.
    LOCAccountBook::OrderOutcome returnOrder(const LOCOrderModel &o, bool rejected = false)
    {
        LOCAccountBook::OrderReturn returned;
        returned.order = o;
        returned.cancelled = rejected || o.status == LOCTradeOrderStatusType_Canceled;
        returned.rejected = rejected;
        LOCOrderModel booked;
        const LOCAccountBook::OrderOutcome outcome =
            unit->book().bookOrderReturn(returned, [&](LOCOrderModel &known) {
                known = o;
                known.volumeNotFilled = o.volume;
            }, booked);
        switch (outcome) {
        case LOCAccountBook::OrderChanged:
            unit->receiver().onRtnOrder(nullptr, booked, LOCOrderModelChangeType_Update);
            break;
        case LOCAccountBook::OrderCancelled:
            unit->receiver().onRtnOrderCancel(nullptr, booked);
            break;
        case LOCAccountBook::OrderRejected:
            unit->receiver().onRtnErrOrder(nullptr, booked, LOCRtnErrOrderType_RtnOrder, -1, booked.statusMessage);
            break;
        case LOCAccountBook::OrderAdded:
            unit->receiver().onRtnOrder(nullptr, booked, LOCOrderModelChangeType_New);
            break;
        default:
            break;
        }
        return outcome;
    }
    // False when the book took nothing of the fill.
    bool returnFill(const LOCTradeModel &trade, const QString &orderKey)
    {
        LOCAccountBook::BookedFill booked;
        if (!unit->book().bookFill({trade, trade.instrumentId}, orderKey, LOCAccountBook::AllLists, booked))
            return false;
        if (booked.positionMoved)
            unit->receiver().onRtnPosition(nullptr, booked.position, booked.change);
        if (booked.orderMoved)
            unit->receiver().onRtnOrder(nullptr, booked.order, LOCOrderModelChangeType_Update);
        if (booked.tradeBooked)
            unit->receiver().onRtnTrade(nullptr, booked.trade);
        return booked.tradeBooked || booked.orderMoved || booked.positionMoved;
    }
    void answerPositions(const QList<LOCInvestorPositionModel> &answered)
    {
        unit->receiver().onRspQryInvestorPosition(nullptr, unit->book().mergePositions(answered), 0, QString());
    }
    // The day after the account's.
    int nextDay()
    {
        return QDate::fromString(QString::number(manager->tradingDayOf(unit->loginTexts().tradeID())), "yyyyMMdd")
            .addDays(1)
            .toString("yyyyMMdd")
            .toInt();
    }
    void newDay(int day)
    {
        unit->book().rollTo(day);
        unit->receiver().onTradingDayChanged(nullptr, QString::number(day));
    }

    std::unique_ptr<SignalLog> signalLog;
    std::shared_ptr<LOCTradeProcessUnit> unit;
};

// The unit announces an order as the book holds it: a return makes it
// known once, a later one changes only what a return changes, and the
// status follows the volumes.
TEST_F(LOCTradeProcessUnitBooksTest, AnOrderIsAnnouncedAsTheBookHoldsIt)
{
    returnOrder(order("9|1|77", 3, 0));
    ASSERT_TRUE(waitFor([&] { return signalLog->copy(signalLog->orderUpdates).size() == 1; }));
    EXPECT_EQ(signalLog->copy(signalLog->orderUpdates)[0].type, ORDER_MODEL_CHANGE_TYPE_ADD);

    LOCOrderModel fill = order("9|1|77", 3, 3);
    fill.instrumentId = "other";
    fill.limitPrice = 1.0;
    fill.status = LOCTradeOrderStatusType_NoTrade; // lagging code: the volumes say all traded
    returnOrder(fill);
    ASSERT_TRUE(waitFor([&] { return signalLog->copy(signalLog->orderUpdates).size() == 2; }));
    const auto updates = signalLog->copy(signalLog->orderUpdates);
    EXPECT_EQ(updates[1].type, ORDER_MODEL_CHANGE_TYPE_UPDATE);
    EXPECT_EQ(updates[1].order.instrumentId, "zz905");
    EXPECT_DOUBLE_EQ(updates[1].order.limitPrice, 101.5);
    EXPECT_EQ(updates[1].order.status, LOCTradeOrderStatusType_AllTraded);
    const QList<LOCOrderModel> orders = unit->ordersCopy();
    ASSERT_EQ(countWhere(orders, "9|1|77"), 1);
    const LOCOrderModel booked = *std::find_if(orders.begin(), orders.end(),
                                               [](const LOCOrderModel &o) { return o.orderKey == "9|1|77"; });
    EXPECT_EQ(booked.instrumentId, "zz905");
    EXPECT_EQ(booked.volumeTraded, 3);
    EXPECT_EQ(booked.status, LOCTradeOrderStatusType_AllTraded);
}

// A return the book refuses as older than what it holds never reaches the
// unit: nothing of it is announced, and the unit judges nothing again.
TEST_F(LOCTradeProcessUnitBooksTest, ReturnsOlderThanTheBookChangeNothing)
{
    LOCOrderModel working = order("9|1|90", 3, 0);
    working.orderSysId = "1000090";
    LOCOrderModel partly = order("9|1|90", 3, 1);
    partly.orderSysId = working.orderSysId;
    partly.status = LOCTradeOrderStatusType_PartTraded;
    LOCOrderModel cancelled = partly;
    cancelled.status = LOCTradeOrderStatusType_Canceled;
    returnOrder(working);
    returnOrder(partly);
    returnOrder(cancelled);
    // A broker replaying its day repeats what came before the cancel.
    EXPECT_EQ(returnOrder(order("9|1|90", 3, 0)), LOCAccountBook::OrderUnchanged);
    EXPECT_EQ(returnOrder(working), LOCAccountBook::OrderUnchanged);
    EXPECT_EQ(returnOrder(partly), LOCAccountBook::OrderUnchanged);
    EXPECT_EQ(returnOrder(partly, true), LOCAccountBook::OrderUnchanged);
    EXPECT_EQ(returnOrder(cancelled), LOCAccountBook::OrderUnchanged);
    // Returns are processed in order: once this one is in, so are they.
    returnOrder(order("9|1|91", 1, 0));
    ASSERT_TRUE(waitFor([&] {
        const auto updates = signalLog->copy(signalLog->orderUpdates);
        return std::any_of(updates.begin(), updates.end(),
                           [](const SignalLog::OrderUpdate &u) { return u.order.orderKey == "9|1|91"; });
    }));
    const auto updates = signalLog->copy(signalLog->orderUpdates);
    EXPECT_EQ(std::count_if(updates.begin(), updates.end(),
                            [](const SignalLog::OrderUpdate &u) { return u.order.orderKey == "9|1|90"; }),
              2)
        << "only the first return and the fill were signalled";
    EXPECT_EQ(signalLog->orderErrors, 0);
    const QList<LOCOrderModel> orders = unit->ordersCopy();
    const LOCOrderModel booked = *std::find_if(orders.begin(), orders.end(),
                                               [](const LOCOrderModel &o) { return o.orderKey == "9|1|90"; });
    EXPECT_EQ(booked.status, LOCTradeOrderStatusType_Canceled);
    EXPECT_EQ(booked.volumeTraded, 1);
    EXPECT_EQ(booked.orderSysId, "1000090");
}

TEST_F(LOCTradeProcessUnitBooksTest, CancelReturnsAndCancelErrors)
{
    LogCapture log;
    // Order errors of the cancel kinds change nothing and raise nothing.
    returnOrder(order("9|1|78", 2, 0));
    unit->receiver().onRtnErrOrder(nullptr, order("9|1|78", 2, 2), LOCRtnErrOrderType_RspOrderAction, 1, "x");
    unit->receiver().onRtnErrOrder(nullptr, order("9|1|78", 2, 2), LOCRtnErrOrderType_ErrRtnOrderAction, 1, "x");
    LOCOrderModel cancelled = order("9|1|78", 2, 0);
    cancelled.status = LOCTradeOrderStatusType_Canceled;
    unit->receiver().onRtnErrCancel(nullptr, order("9|1|79", 1, 0), LOCRtnErrOrderType_ErrRtnOrderAction, 2, "y");
    returnOrder(cancelled);
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("无法找到取消操作失败的挂单数据:9|1|79")) == 1; }));
    EXPECT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> orders = unit->ordersCopy();
        return std::any_of(orders.begin(), orders.end(), [](const LOCOrderModel &o) {
            return o.orderKey == "9|1|78" && o.status == LOCTradeOrderStatusType_Canceled;
        });
    }));
    EXPECT_TRUE(waitFor([&] { return signalLog->copy(signalLog->orderActions).size() == 1; }));
    EXPECT_EQ(signalLog->orderErrors, 0);
    EXPECT_EQ(unit->ordersCopy().last().volumeTraded, 0) << "the cancel-kind errors did not touch the book";
}

// A fill moves the position in the book; the unit announces it as the book
// holds it: one entry per key, added, updated, removed.
TEST_F(LOCTradeProcessUnitBooksTest, AFillsPositionIsAnnouncedAsTheBookHoldsIt)
{
    useInstrument("zz901", "zz");
    LOCOrderModel buy = order("9|1|80", 3, 0);
    buy.instrumentId = "zz901";
    returnOrder(buy);
    auto opening = [](const QString &tradeId, LOCTradeOffsetType offset, LOCTradeDirectionType direction, int lots) {
        LOCTradeModel trade = fill(tradeId);
        trade.instrumentId = "zz901";
        trade.offset = offset;
        trade.direction = direction;
        trade.volume = lots;
        trade.price = 101.5;
        return trade;
    };
    auto changesOf = [&](PositionModelChangeType type) {
        const auto changes = signalLog->copy(signalLog->positionChanges);
        std::vector<LOCInvestorPositionModel> of;
        for (const SignalLog::PositionChange &c : changes) {
            if (c.type == type && c.positions.size() == 1 && c.positions.first().instrumentId == "zz901")
                of.push_back(c.positions.first());
        }
        return of;
    };
    returnFill(opening("P1", LOCTradeOffsetType_Open, LOCTradeDirectionType_Buy, 1), "9|1|80");
    returnFill(opening("P2", LOCTradeOffsetType_Open, LOCTradeDirectionType_Buy, 1), "9|1|80");
    ASSERT_TRUE(waitFor([&] { return !changesOf(POSITION_MODEL_CHANGE_TYPE_UPDATE).empty(); }));
    EXPECT_EQ(changesOf(POSITION_MODEL_CHANGE_TYPE_ADD).size(), 1u);
    EXPECT_EQ(changesOf(POSITION_MODEL_CHANGE_TYPE_UPDATE).back().position, 2);
    const QList<LOCInvestorPositionModel> positions = unit->positionsCopy();
    EXPECT_EQ(std::count_if(positions.begin(), positions.end(),
                            [](const LOCInvestorPositionModel &p) { return p.instrumentId == "zz901"; }),
              1);

    returnFill(opening("P3", LOCTradeOffsetType_Close, LOCTradeDirectionType_Sell, 2), "9|1|80");
    ASSERT_TRUE(waitFor([&] { return !changesOf(POSITION_MODEL_CHANGE_TYPE_DELETE).empty(); }));
    for (const LOCInvestorPositionModel &p : unit->positionsCopy())
        EXPECT_NE(p.instrumentId, "zz901");
}

TEST_F(LOCTradeProcessUnitBooksTest, PositionAnswerAddsWhatTheBookLacks)
{
    answerPositions({position("zz999", 4)});
    // A second answer, of the position now booked, is an update; the
    // answers are taken in order, so the first has been reported by then.
    // (Only its update says so: the login's own position answer may update
    // the account's other positions meanwhile.)
    answerPositions({position("zz999", 4)});
    ASSERT_TRUE(waitFor([&] {
        const auto changes = signalLog->copy(signalLog->positionChanges);
        return std::any_of(changes.begin(), changes.end(), [](const SignalLog::PositionChange &c) {
            return c.type == POSITION_MODEL_CHANGE_TYPE_UPDATE && c.positions.size() == 1
                   && c.positions.first().instrumentId == "zz999";
        });
    }));
    const auto changes = signalLog->copy(signalLog->positionChanges);
    // The first answer updated nothing and says so by no update at all.
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(),
                            [](const SignalLog::PositionChange &c) {
                                return c.type == POSITION_MODEL_CHANGE_TYPE_UPDATE && c.positions.isEmpty();
                            }),
              0);
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(),
                            [](const SignalLog::PositionChange &c) {
                                return c.type == POSITION_MODEL_CHANGE_TYPE_ADD && c.positions.size() == 1
                                       && c.positions.first().instrumentId == "zz999";
                            }),
              1);
    const QList<LOCInvestorPositionModel> positions = unit->positionsCopy();
    EXPECT_EQ(std::count_if(positions.begin(), positions.end(),
                            [](const LOCInvestorPositionModel &p) {
                                return p.instrumentId == "zz999" && p.position == 4;
                            }),
              1);
}

// The adapter met a new trading day first in an answer of a position: the
// book rolled before it took the answer, and the adapter tells the change,
// then hands the answer on. The unit announces the answer after the day's
// change, though answers otherwise jump ahead of what waits: the day event
// carries the book as the roll left it, and the answer's figures follow it.
TEST_F(LOCTradeProcessUnitBooksTest, AnAnswerOfANewDayIsAnnouncedAfterTheChange)
{
    // The unit's thread is held inside a signal of a return while the
    // adapter tells the change and the answer.
    HeldUnitThread thread(*manager);
    ASSERT_TRUE(thread.hold(*unit));
    newDay(nextDay());
    answerPositions({position("zz905", 1)});
    thread.release();

    ASSERT_TRUE(waitFor([&] {
        const auto events = signalLog->copy(signalLog->events);
        return std::find(events.begin(), events.end(), "position zz905") != events.end();
    }));
    const auto events = signalLog->copy(signalLog->events);
    const auto day = std::find(events.begin(), events.end(), "day");
    ASSERT_NE(day, events.end());
    EXPECT_LT(day - events.begin(), std::find(events.begin(), events.end(), "position zz905") - events.begin())
        << "the new day's answer was announced before the day's change";
    LOCInvestorPositionModel found;
    for (const LOCInvestorPositionModel &p : unit->positionsCopy()) {
        if (p.instrumentId == "zz905")
            found = p;
    }
    EXPECT_EQ(found.todayVolume, 1) << "the new day's answer was rolled as the day before's";
    EXPECT_EQ(found.yesterdayVolume, 0);
}

// The day event hands over the book as its roll left it, which is what
// the trader data takes: the lots of the day before all yesterday's, no
// order or fill of it.
TEST_F(LOCTradeProcessUnitBooksTest, TheDayEventHandsOverTheRolledBook)
{
    answerPositions({position("zz906", 2)});
    returnFill(fill("D1"), QString());
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCTradeModel> trades = unit->tradesCopy();
        return std::any_of(trades.begin(), trades.end(),
                           [](const LOCTradeModel &t) { return t.tradeIdOfFill == "D1"; });
    }));
    newDay(nextDay());
    ASSERT_TRUE(waitFor([&] { return !signalLog->copy(signalLog->newDays).empty(); }));
    const LOCNewDayBook handed = signalLog->copy(signalLog->newDays).front();
    EXPECT_TRUE(handed.orders.isEmpty());
    EXPECT_TRUE(handed.trades.isEmpty());
    const auto zz906 = std::find_if(handed.positions.begin(), handed.positions.end(),
                                    [](const LOCInvestorPositionModel &p) { return p.instrumentId == "zz906"; });
    ASSERT_NE(zz906, handed.positions.end());
    EXPECT_EQ(zz906->todayVolume, 0);
    EXPECT_EQ(zz906->yesterdayVolume, 2);
    for (const LOCInvestorPositionModel &p : handed.positions)
        EXPECT_EQ(p.todayVolume, 0) << p.instrumentId.toStdString();
    EXPECT_EQ(signalLog->copy(signalLog->newDays).size(), 1u);
}

// A new day the book rolled to moved the account's ledger with it, and no
// later login of that day tells it: the unit tells it once whatever its
// state, also when the front drops as the day changes - the change taken
// after the drop, or its command still queued behind the drop's end. A
// unit that stops asks nothing more of the day.
class LOCTradeProcessUnitDropDayTest : public LOCTradeProcessUnitBooksTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LOCTradeProcessUnitDropDayTest, ARollIsToldWhateverTheUnitsState)
{
    const bool dropFirst = GetParam();
    // The unit's thread is held inside a signal while the front drops and
    // the day changes.
    HeldUnitThread thread(*manager);
    ASSERT_TRUE(thread.hold(*unit));
    // Counted once the thread is held: the unit runs (what SetUp waited for)
    // before its thread tells the login, the statement's state included,
    // and it takes the held return only after that.
    const size_t confirmsBefore = signalLog->copy(signalLog->confirmInits).size();
    ASSERT_EQ(confirmsBefore, 1u) << "the login's statement state was not told";
    const int day = nextDay();
    if (dropFirst)
        unit->receiver().onFrontDisconnected(nullptr, 0);
    newDay(day);
    if (!dropFirst)
        unit->receiver().onFrontDisconnected(nullptr, 0);
    thread.release();

    ASSERT_TRUE(waitFor([&] { return unit->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    EXPECT_TRUE(waitFor([&] { return !signalLog->copy(signalLog->newDays).empty(); }))
        << "the new day was never told";
    EXPECT_EQ(signalLog->copy(signalLog->newDays).size(), 1u);
    EXPECT_EQ(manager->tradingDayOf(unit->loginTexts().tradeID()), day);
    EXPECT_EQ(signalLog->copy(signalLog->confirmInits).size(), confirmsBefore)
        << "a unit that stopped asked for the statement's confirmation";
}

INSTANTIATE_TEST_SUITE_P(Drops, LOCTradeProcessUnitDropDayTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "TheDropQueuedFirst" : "TheDayQueuedFirst");
                         });

// A fill the book took is announced once: the ledger knows the fills told
// to the account, and an adapter telling one again (a replay) is dropped.
TEST_F(LOCTradeProcessUnitBooksTest, TradesAreBookedOnceAndAskForTheFunds)
{
    LogCapture log;
    const int tradesBefore = unit->tradesCopy().size();
    for (int i = 0; i < 3; ++i) {
        LOCTradeModel trade = fill(QString("T%1").arg(i));
        trade.price = 101.5;
        returnFill(trade, QString());
    }
    EXPECT_FALSE(returnFill(fill("T0"), QString())) << "the book holds it";
    unit->receiver().onRtnTrade(nullptr, fill("T0"));
    // The repeat is dropped after the three were signalled.
    ASSERT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("在tradeMap中已经存在tradeID为T0的成交记录")) == 1; }));
    EXPECT_EQ(signalLog->copy(signalLog->tradeSignals).size(), 3u) << "a repeated fill was signalled again";
    EXPECT_EQ(unit->tradesCopy().size(), tradesBefore + 3);
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("开始添加LOCTradeCommandReqQryTradingAccount命令")) >= 1; }));
}

TEST_F(LOCTradeProcessUnitBooksTest, AnswersWithoutAWaitingRequest)
{
    LogCapture log;
    unit->receiver().onRspQryTradingAccount(nullptr, LOCTradingAccountModel(), 7, "bad");
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("接收到了错误的账户查询应答")) == 1; }));
    EXPECT_TRUE(waitFor([&] { return log.count("LOCTradeCommandRspQryTradingAccount处理失败") == 1; }));

    LOCTradingAccountModel funds;
    funds.accountId = "880001";
    funds.tradingDay = unit->tradingAccountCopy().tradingDay;
    funds.staticEquity = 123456.78;
    funds.currMargin = 456.78;
    unit->book().takeFunds(funds, false);
    unit->receiver().onRspQryTradingAccount(nullptr, funds, 0, QString());
    // The funds are recalculated from the position book at once.
    LOCTradingAccountModel expected = funds;
    LOCPositionValuation::recalculateTradingAccount(expected, unit->positionsCopy(), {}, unit->valuation().fundsAlgorithm());
    EXPECT_TRUE(waitFor([&] { return unit->tradingAccountCopy().available == expected.available; }));
}

TEST_F(LOCTradeProcessUnitBooksTest, ConfirmationClearsTheFlagAndSignalsFalse)
{
    confirmSettlement(unit);
    EXPECT_TRUE(waitFor([&] {
        const auto inits = signalLog->copy(signalLog->confirmInits);
        return !inits.empty() && inits.back() == false;
    }));
}

TEST_F(LOCTradeProcessUnitBooksTest, AnOrderFilledAtTheFrontReachesEveryBook)
{
    // The fill moves the position only with the instrument's reference data.
    useInstrument("rb2405", "rb");
    buyAndMatch("rb2405", 2, 91);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> orders = unit->ordersCopy();
        return std::any_of(orders.begin(), orders.end(), [](const LOCOrderModel &o) {
            return o.instrumentId == "rb2405" && o.volumeTraded == 2 && o.status == LOCTradeOrderStatusType_AllTraded;
        });
    }));
    EXPECT_TRUE(waitFor([&] {
        const QList<LOCTradeModel> trades = unit->tradesCopy();
        return std::any_of(trades.begin(), trades.end(),
                           [](const LOCTradeModel &t) { return t.instrumentId == "rb2405"; });
    }));
    EXPECT_TRUE(waitFor([&] {
        const QList<LOCInvestorPositionModel> positions = unit->positionsCopy();
        return std::any_of(positions.begin(), positions.end(), [](const LOCInvestorPositionModel &p) {
                   return p.instrumentId == "rb2405" && p.direction == LOCTradeDirectionType_Buy && p.position >= 2;
               });
    }));
    // The book leads; the unit's announcements follow it.
    EXPECT_TRUE(waitFor([&] {
        const auto updates = signalLog->copy(signalLog->orderUpdates);
        return std::any_of(updates.begin(), updates.end(),
                           [](const SignalLog::OrderUpdate &u) { return u.order.instrumentId == "rb2405"; });
    }));
    EXPECT_TRUE(waitFor([&] { return !signalLog->copy(signalLog->tradeSignals).empty(); }));
}

TEST_F(LOCTradeProcessUnitBooksTest, AnOrderFilledBeforeItsReturnNeverShowsUntraded)
{
    confirmSettlement(unit);
    ASSERT_TRUE(front.control("set-price rb2405 3900").startsWith("OK"));
    const QString key = placeBuy(unit, "rb2405", 3800, 2, 93).orderKey;
    ASSERT_FALSE(key.isEmpty());
    // The book takes the resting return before its signal goes out: the
    // count starts after that signal.
    std::size_t resting = 0;
    ASSERT_TRUE(waitFor([&] {
        const auto updates = signalLog->copy(signalLog->orderUpdates);
        resting = updates.size();
        return std::any_of(updates.begin(), updates.end(), [&](const SignalLog::OrderUpdate &u) {
            return u.order.orderKey == key && !u.order.orderSysId.isEmpty();
        });
    }));
    // The price comes down to the order: its fill goes out before the
    // order's return that counts it.
    ASSERT_TRUE(front.control("fill-first").startsWith("OK"));
    ASSERT_TRUE(front.control("set-price rb2405 3800").startsWith("OK"));
    ASSERT_TRUE(waitFor([&] {
        const auto updates = signalLog->copy(signalLog->orderUpdates);
        return std::any_of(updates.begin() + resting, updates.end(), [&](const SignalLog::OrderUpdate &u) {
            return u.order.orderKey == key && u.order.status == LOCTradeOrderStatusType_AllTraded;
        });
    }));
    ASSERT_TRUE(waitFor([&] { return !signalLog->copy(signalLog->tradeSignals).empty(); }));
    QString statuses;
    const auto updates = signalLog->copy(signalLog->orderUpdates);
    for (auto u = updates.begin() + resting; u != updates.end(); ++u) {
        if (u->order.orderKey == key)
            statuses += QChar(u->order.status);
    }
    EXPECT_FALSE(statuses.contains('0')) << qPrintable(statuses);
    EXPECT_TRUE(statuses.endsWith('2')) << qPrintable(statuses);
}

// No test gives m2405 reference data.
TEST_F(LOCTradeProcessUnitBooksTest, AFillWithoutReferenceDataStillReachesOrderAndTradeBooks)
{
    LogCapture log;
    buyAndMatch("m2405", 1, 92, 3100);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(waitFor([&] { return !signalLog->copy(signalLog->tradeSignals).empty(); }));
    EXPECT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> orders = unit->ordersCopy();
        return std::any_of(orders.begin(), orders.end(), [](const LOCOrderModel &o) {
            return o.instrumentId == "m2405" && o.status == LOCTradeOrderStatusType_AllTraded;
        });
    }));
    EXPECT_EQ(log.count(QString::fromUtf8("无法获取合约m2405的基本信息")), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("收到onRtnPosition，合约:m2405")), 0);
}

} // namespace

namespace {

// Quotes valued on this (the unit object's) thread while the unit's thread
// books fills and position returns of the same instrument.
TEST_F(LOCTradeProcessUnitBooksTest, QuotesArriveWhileBrokerReturnsAreBooked)
{
    InstrumentModel rb;
    rb.instrumentID = "rb2405";
    rb.productID = "rb";
    rb.exchange = "SHFE";
    rb.productClass = "1";
    rb.volumeMultiple = 10;
    MarketInstrumentManager::instance()->setInstruments({rb});
    // The market-data connection is not ready here, so the unit registers
    // nothing itself; the registration stands in for its own.
    unit->valuation().setQuoteRegistrations({"rb2405"});

    constexpr int quoteCount = 3000;
    std::atomic<bool> quotesDone{false};
    std::thread market([&] {
        InstrumentQuoteModel quote;
        quote.instrumentID = "rb2405";
        for (int i = 0; i < quoteCount; ++i) {
            quote.lastPrice = 3800.0f + float(i % 200);
            unit->onSimpleQuotePushed(quote);
        }
        quote.lastPrice = 4321.0f;
        unit->onSimpleQuotePushed(quote);
        quotesDone = true;
    });
    for (int orderRef = 201; orderRef <= 205; ++orderRef) {
        buyAndMatch("rb2405", 1, orderRef);
        if (HasFatalFailure())
            break;
    }
    market.join();
    EXPECT_TRUE(quotesDone);
    EXPECT_TRUE(waitFor([&] { return signalLog->copy(signalLog->tradeSignals).size() >= 5; }, 15000));
    EXPECT_TRUE(waitFor([&] {
        for (const LOCInvestorPositionModel &p : unit->positionsCopy()) {
            if (p.instrumentId == "rb2405" && p.direction == LOCTradeDirectionType_Buy)
                return p.lastPrice == 4321.0;
        }
        return false;
    }));
    // The funds follow the last valuation (the refresh timer reports them
    // from this thread meanwhile).
    EXPECT_TRUE(waitFor([&] {
        double floating = 0.0;
        for (const LOCInvestorPositionModel &p : unit->positionsCopy())
            floating += p.positionProfit;
        return std::abs(unit->tradingAccountCopy().positionProfit - floating) < 1e-6;
    }));
}

} // namespace

namespace {

TEST_F(LOCTradeProcessUnitBooksTest, LoginErrorIdOfARefusedAndOfASuccessfulLogin)
{
    std::mutex mutex;
    QList<int> errorIds;
    QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCLoginErrorId, manager.get(),
                     [&](QString tradeID, int errorId) {
                         std::lock_guard<std::mutex> lock(mutex);
                         if (tradeID == "2")
                             errorIds.append(errorId);
                     }, Qt::DirectConnection);
    const auto seen = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return errorIds;
    };
    const AccountModel second = account(2, 1, "880002");
    ASSERT_TRUE(front.control(QString::fromUtf8("refuse-login 3 不合法的登录")).startsWith("OK"));
    manager->startTrading({second}, {});
    std::shared_ptr<LOCTradeProcessUnit> refused = manager->findUnit("2");
    ASSERT_TRUE(refused);
    EXPECT_TRUE(waitFor([&] { return seen() == QList<int>{3}; }));
    EXPECT_TRUE(waitFor([&] { return refused->lifecycle().unitState() == LOCTradeProcessUnit::UnitState_Disconnected; }));
    EXPECT_TRUE(refused->ordersCopy().isEmpty());
    EXPECT_TRUE(refused->positionsCopy().isEmpty());

    ASSERT_TRUE(front.control("refuse-login off").startsWith("OK"));
    ASSERT_TRUE(loggedIn(second));
    EXPECT_TRUE(waitFor([&] { return seen() == (QList<int>{3, 0}); }));
}

} // namespace

class LOCTradeProcessUnitLoginListsTest : public TradeEngineFixture
{
};

// A fill the adapter books as it hands the login over, after the login's
// lists were taken for the unit: the unit tells the lists as handed over
// and the fill's position once, as its own change, so whoever mirrors the
// book holds one entry of it.
TEST_F(LOCTradeProcessUnitLoginListsTest, AFillBookedAtTheHandOverIsToldOnceBesideTheLists)
{
    useInstrument("zz907", "zz");
    std::atomic<bool> booked{false};
    LoginInterposer::atHandOver() = [&](LOCTraderCallbackBase *receiver, LOCAccountBook &book) {
        LOCTradeModel trade = fill("H1");
        trade.instrumentId = "zz907";
        trade.offset = LOCTradeOffsetType_Open;
        trade.direction = LOCTradeDirectionType_Buy;
        trade.price = 101.5;
        LOCAccountBook::BookedFill taken;
        if (!book.bookFill({trade, trade.instrumentId}, QString(), LOCAccountBook::AllLists, taken))
            return;
        receiver->onRtnPosition(nullptr, taken.position, taken.change);
        receiver->onRtnTrade(nullptr, taken.trade);
        booked = true;
    };
    std::mutex mutex;
    int listed = 0;
    int added = 0;
    const auto count = [&](const QList<LOCInvestorPositionModel> &positions, int &of) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const LOCInvestorPositionModel &p : positions)
            of += p.instrumentId == "zz907" ? 1 : 0;
    };
    QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderPositionInit, manager.get(),
                     [&](QString, QList<LOCInvestorPositionModel> positions) { count(positions, listed); },
                     Qt::DirectConnection);
    QObject::connect(manager.get(), &LOCTradeProcessManager::signalLOCTraderPositionChanged, manager.get(),
                     [&](QString, QList<LOCInvestorPositionModel> positions, PositionModelChangeType type) {
                         if (type == POSITION_MODEL_CHANGE_TYPE_ADD)
                             count(positions, added);
                     },
                     Qt::DirectConnection);
    const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(demoAccount(1, 1));
    ASSERT_TRUE(unit);
    ASSERT_TRUE(booked.load());
    // The fill's own change comes after the lists.
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return added > 0;
    }));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(listed, 0) << "the position was told with the lists and again as added";
}
