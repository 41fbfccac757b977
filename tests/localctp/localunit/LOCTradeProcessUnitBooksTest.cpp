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

int countWhere(const QList<LOCOrderModel> &orders, const QString &key)
{
    return int(std::count_if(orders.begin(), orders.end(), [&](const LOCOrderModel &o) { return o.orderKey == key; }));
}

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
        manager->reqOrderInsert(unit->tradeID, instrument, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                marketPrice + 50, volume, orderRef, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, [&](LOCTradeCommandBase *c) { result = c->result; });
        ASSERT_TRUE(waitFor([&] { return result == 0; }));
        front.control("match");
    }

    std::unique_ptr<SignalLog> signalLog;
    std::shared_ptr<LOCTradeProcessUnit> unit;
};

TEST_F(LOCTradeProcessUnitBooksTest, OrderReturnsKeepOneEntryPerKeyAndDeriveTheStatus)
{
    LogCapture log;
    // An update for a key the book does not hold is added.
    LOCOrderModel first = order("9|1|77", 3, 0);
    unit->onRtnOrder(nullptr, first, LOCOrderModelChangeType_Update);
    ASSERT_TRUE(waitFor([&] { return signalLog->copy(signalLog->orderUpdates).size() == 1; }));
    EXPECT_EQ(signalLog->copy(signalLog->orderUpdates)[0].type, ORDER_MODEL_CHANGE_TYPE_ADD);
    EXPECT_EQ(log.count(QString::fromUtf8("无法找到原有的ordermodel:9|1|77.改为添加操作")), 1);

    // A later return changes only the changeable fields; the signal carries
    // the order as booked, which the trader data mirrors; a repeated "new"
    // return updates as well.
    LOCOrderModel fill = order("9|1|77", 3, 3);
    fill.instrumentId = "other";
    fill.limitPrice = 1.0;
    fill.tradedAveragePrice = 101.25;
    fill.status = LOCTradeOrderStatusType_NoTrade; // lagging code: the volumes say all traded
    unit->onRtnOrder(nullptr, fill, LOCOrderModelChangeType_New);
    ASSERT_TRUE(waitFor([&] { return signalLog->copy(signalLog->orderUpdates).size() == 2; }));
    const auto updates = signalLog->copy(signalLog->orderUpdates);
    EXPECT_EQ(updates[1].type, ORDER_MODEL_CHANGE_TYPE_UPDATE);
    EXPECT_EQ(updates[1].order.instrumentId, "zz905");
    EXPECT_DOUBLE_EQ(updates[1].order.limitPrice, 101.5);
    EXPECT_DOUBLE_EQ(updates[1].order.tradedAveragePrice, 101.25);
    EXPECT_EQ(updates[1].order.status, LOCTradeOrderStatusType_AllTraded);
    const QList<LOCOrderModel> orders = unit->ordersCopy();
    ASSERT_EQ(countWhere(orders, "9|1|77"), 1);
    const LOCOrderModel booked = *std::find_if(orders.begin(), orders.end(),
                                               [](const LOCOrderModel &o) { return o.orderKey == "9|1|77"; });
    EXPECT_EQ(booked.instrumentId, "zz905");
    EXPECT_DOUBLE_EQ(booked.limitPrice, 101.5);
    EXPECT_DOUBLE_EQ(booked.tradedAveragePrice, 101.25);
    EXPECT_EQ(booked.volumeTraded, 3);
    EXPECT_EQ(booked.status, LOCTradeOrderStatusType_AllTraded);
}

TEST_F(LOCTradeProcessUnitBooksTest, DerivedOrderStatusTable)
{
    struct Case
    {
        int volume, traded;
        LOCTradeOrderStatusType reported, expected;
    };
    const Case cases[] = {
        // Traded by a fill that came before the return carrying its volume.
        {5, 0, LOCTradeOrderStatusType_PartTraded, LOCTradeOrderStatusType_PartTraded},
        {5, 0, LOCTradeOrderStatusType_AllTraded, LOCTradeOrderStatusType_AllTraded},
        {5, 0, LOCTradeOrderStatusType_NoTrade, LOCTradeOrderStatusType_NoTrade},
        {5, 2, LOCTradeOrderStatusType_NoTrade, LOCTradeOrderStatusType_PartTraded},
        {5, 5, LOCTradeOrderStatusType_PartTraded, LOCTradeOrderStatusType_AllTraded},
        {5, 2, LOCTradeOrderStatusType_Canceled, LOCTradeOrderStatusType_Canceled},
        {5, 0, LOCTradeOrderStatusType_Error, LOCTradeOrderStatusType_Error},
    };
    for (const Case &c : cases) {
        LOCOrderModel o = order("k", c.volume, c.traded);
        o.status = c.reported;
        EXPECT_EQ(LOCAccountBook::derivedOrderStatus(o), c.expected) << c.traded << " " << char(c.reported);
    }
}

TEST_F(LOCTradeProcessUnitBooksTest, ReturnsOlderThanTheBookChangeNothing)
{
    LOCOrderModel working = order("9|1|90", 3, 0);
    working.orderSysId = "1000090";
    LOCOrderModel partly = order("9|1|90", 3, 1);
    partly.orderSysId = working.orderSysId;
    partly.status = LOCTradeOrderStatusType_PartTraded;
    LOCOrderModel cancelled = partly;
    cancelled.status = LOCTradeOrderStatusType_Canceled;
    unit->onRtnOrder(nullptr, working, LOCOrderModelChangeType_New);
    unit->onRtnOrder(nullptr, partly, LOCOrderModelChangeType_Update);
    unit->onRtnOrderCancel(nullptr, cancelled);
    // A broker replaying its day repeats what came before the cancel.
    LOCOrderModel submitted = order("9|1|90", 3, 0);
    unit->onRtnOrder(nullptr, submitted, LOCOrderModelChangeType_Update);
    unit->onRtnOrder(nullptr, working, LOCOrderModelChangeType_Update);
    unit->onRtnOrder(nullptr, partly, LOCOrderModelChangeType_Update);
    unit->onRtnErrOrder(nullptr, partly, LOCRtnErrOrderType_RtnOrder, -1, "late");
    unit->onRtnOrderCancel(nullptr, cancelled);
    // Returns are processed in order: once this one is in, so are they.
    unit->onRtnOrder(nullptr, order("9|1|91", 1, 0), LOCOrderModelChangeType_New);
    ASSERT_TRUE(waitFor([&] { return countWhere(unit->ordersCopy(), "9|1|91") == 1; }));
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

// The unit's book takes a report the engines take, and no other (the one
// table of the rule); what the fills counted stands.
TEST_F(LOCTradeProcessUnitBooksTest, TheBookTakesAReportByTheOneRule)
{
    const std::vector<OrderReportCase> &cases = orderReportCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString key = QString("8|1|%1").arg(i);
        unit->onRtnOrder(nullptr, OrderReportCase::orderOf(key, cases[i].held), LOCOrderModelChangeType_New);
        LOCOrderModel report = OrderReportCase::orderOf(key, cases[i].report);
        report.statusMessage = "reported";
        unit->onRtnOrder(nullptr, report, LOCOrderModelChangeType_Update);
    }
    // Returns are processed in order: once this one is in, so are they.
    unit->onRtnOrder(nullptr, order("8|1|end", 1, 0), LOCOrderModelChangeType_New);
    ASSERT_TRUE(waitFor([&] { return countWhere(unit->ordersCopy(), "8|1|end") == 1; }));
    const QList<LOCOrderModel> orders = unit->ordersCopy();
    for (size_t i = 0; i < cases.size(); ++i) {
        const OrderReportCase &c = cases[i];
        SCOPED_TRACE(c.name);
        const QString key = QString("8|1|%1").arg(i);
        const auto booked = std::find_if(orders.begin(), orders.end(), [&](const LOCOrderModel &o) { return o.orderKey == key; });
        ASSERT_NE(booked, orders.end());
        EXPECT_EQ(booked->statusMessage == "reported", c.newer);
        EXPECT_EQ(booked->volumeTraded, c.newer ? std::max(c.held.volumeTraded, c.report.volumeTraded)
                                                : c.held.volumeTraded);
        if (isFinal(c.report.status)) {
            EXPECT_EQ(booked->status == c.report.status, c.newer || c.held.status == c.report.status);
        }
    }
}

TEST_F(LOCTradeProcessUnitBooksTest, CancelReturnsAndCancelErrors)
{
    LogCapture log;
    unit->onRtnOrderCancel(nullptr, order("9|1|404", 1, 0));
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("无法找到取消的挂单数据:9|1|404")) == 1; }));
    EXPECT_EQ(countWhere(unit->ordersCopy(), "9|1|404"), 0);

    // Order errors of the cancel kinds change nothing and raise nothing.
    unit->onRtnOrder(nullptr, order("9|1|78", 2, 0), LOCOrderModelChangeType_New);
    unit->onRtnErrOrder(nullptr, order("9|1|78", 2, 2), LOCRtnErrOrderType_RspOrderAction, 1, "x");
    unit->onRtnErrOrder(nullptr, order("9|1|78", 2, 2), LOCRtnErrOrderType_ErrRtnOrderAction, 1, "x");
    LOCOrderModel cancelled = order("9|1|78", 2, 0);
    cancelled.status = LOCTradeOrderStatusType_Canceled;
    unit->onRtnErrCancel(nullptr, order("9|1|79", 1, 0), LOCRtnErrOrderType_ErrRtnOrderAction, 2, "y");
    unit->onRtnOrderCancel(nullptr, cancelled);
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("无法找到取消操作失败的挂单数据:9|1|79")) == 1; }));
    EXPECT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> orders = unit->ordersCopy();
        return std::any_of(orders.begin(), orders.end(), [](const LOCOrderModel &o) {
            return o.orderKey == "9|1|78" && o.status == LOCTradeOrderStatusType_Canceled;
        });
    }));
    EXPECT_EQ(signalLog->orderErrors, 0);
    EXPECT_EQ(unit->ordersCopy().last().volumeTraded, 0) << "the cancel-kind errors did not touch the book";
}

TEST_F(LOCTradeProcessUnitBooksTest, PositionReturnsKeepOneEntryPerKey)
{
    LogCapture log;
    unit->onRtnPosition(nullptr, position("zz901", 1), LOCPositionModelChangeType_New);
    unit->onRtnPosition(nullptr, position("zz901", 2), LOCPositionModelChangeType_New);
    auto count = [&] {
        const QList<LOCInvestorPositionModel> positions = unit->positionsCopy();
        return std::count_if(positions.begin(), positions.end(),
                             [](const LOCInvestorPositionModel &p) { return p.instrumentId == "zz901"; });
    };
    auto bookedVolume = [&] {
        const QList<LOCInvestorPositionModel> positions = unit->positionsCopy();
        for (const LOCInvestorPositionModel &p : positions) {
            if (p.instrumentId == "zz901")
                return p.position;
        }
        return -1;
    };
    EXPECT_TRUE(waitFor([&] { return bookedVolume() == 2; }));
    EXPECT_EQ(count(), 1);

    // An update of a known position is reported at once, as an update: the
    // position query it queues (the broker's margin) waits its turn.
    unit->onRtnPosition(nullptr, position("zz901", 3), LOCPositionModelChangeType_Update);
    EXPECT_TRUE(waitFor([&] { return bookedVolume() == 3; }));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(log.count("LOCPositionModelChangeType_Update:3"), 1);
    EXPECT_TRUE(waitFor([&] {
        const auto changes = signalLog->copy(signalLog->positionChanges);
        return std::any_of(changes.begin(), changes.end(), [](const SignalLog::PositionChange &c) {
            return c.type == POSITION_MODEL_CHANGE_TYPE_UPDATE && c.positions.size() == 1
                   && c.positions.first().instrumentId == "zz901" && c.positions.first().position == 3;
        });
    }));
    const auto added = signalLog->copy(signalLog->positionChanges);
    EXPECT_EQ(std::count_if(added.begin(), added.end(),
                            [](const SignalLog::PositionChange &c) {
                                return c.type == POSITION_MODEL_CHANGE_TYPE_ADD &&
                                       c.positions.first().instrumentId == "zz901";
                            }),
              1);

    unit->onRtnPosition(nullptr, position("zz901", 0), LOCPositionModelChangeType_Remove);
    EXPECT_TRUE(waitFor([&] { return count() == 0; }));
    unit->onRtnPosition(nullptr, position("zz901", 0), LOCPositionModelChangeType_Remove);
    EXPECT_TRUE(waitFor([&] {
        return log.count(QString::fromUtf8("未能找到instrumentID为:zz901，directionType为:48的持仓，无法移除持仓")) == 1;
    }));
    const auto changes = signalLog->copy(signalLog->positionChanges);
    ASSERT_FALSE(changes.empty());
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(), [](const SignalLog::PositionChange &c) {
        return c.type == POSITION_MODEL_CHANGE_TYPE_DELETE && c.positions.size() == 1 &&
               c.positions.first().instrumentId == "zz901";
    }));
}

TEST_F(LOCTradeProcessUnitBooksTest, PositionAnswerAddsWhatTheBookLacks)
{
    unit->onRspQryInvestorPosition(nullptr, {position("zz999", 4)}, 0, QString());
    // A second answer, of the position now booked, is an update; the
    // answers are taken in order, so the first has been reported by then.
    unit->onRspQryInvestorPosition(nullptr, {position("zz999", 4)}, 0, QString());
    ASSERT_TRUE(waitFor([&] {
        const auto changes = signalLog->copy(signalLog->positionChanges);
        return std::any_of(changes.begin(), changes.end(), [](const SignalLog::PositionChange &c) {
            return c.type == POSITION_MODEL_CHANGE_TYPE_UPDATE && c.positions.size() == 1;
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

// The adapter met a new trading day first in an answer of its funds or a
// position: it tells the change, then hands the answer on. The answer is of
// the new day and is taken after the change, though answers otherwise jump
// ahead of what waits: a lot bought today stays today's.
TEST_F(LOCTradeProcessUnitBooksTest, AnAnswerOfANewDayIsTakenAfterTheChange)
{
    // The unit's thread is held inside a signal of a return while the
    // adapter tells the change and the answer.
    std::mutex gate;
    std::atomic<bool> inside{false};
    struct Connection
    {
        ~Connection() { QObject::disconnect(connection); }
        QMetaObject::Connection connection;
    } holding{QObject::connect(
        manager.get(), &LOCTradeProcessManager::signalLOCTraderTrade, manager.get(),
        [&](QString, LOCTradeModel trade) {
            if (trade.tradeIdOfFill != "hold")
                return;
            inside = true;
            std::lock_guard<std::mutex> wait(gate);
        },
        Qt::DirectConnection)};
    std::unique_lock<std::mutex> held(gate);
    unit->onRtnTrade(nullptr, fill("hold"));
    ASSERT_TRUE(waitFor([&] { return inside.load(); }));
    const QString nextDay = QDate::fromString(QString::number(manager->tradingDayOf(unit->tradeID)), "yyyyMMdd")
                                .addDays(1)
                                .toString("yyyyMMdd");
    unit->onTradingDayChanged(nullptr, nextDay);
    unit->onRspQryInvestorPosition(nullptr, {position("zz905", 1)}, 0, QString());
    held.unlock();

    ASSERT_TRUE(waitFor([&] { return manager->tradingDayOf(unit->tradeID) == nextDay.toInt(); }));
    LOCInvestorPositionModel found;
    EXPECT_TRUE(waitFor([&] {
        for (const LOCInvestorPositionModel &p : unit->positionsCopy()) {
            if (p.instrumentId == "zz905")
                found = p;
        }
        return found.position == 1;
    }));
    EXPECT_EQ(found.todayVolume, 1) << "the new day's answer was rolled as the day before's";
    EXPECT_EQ(found.yesterdayVolume, 0);
}

// The day event hands over the book as its roll left it, which is what
// the trader data takes: the lots of the day before all yesterday's, no
// order or fill of it.
TEST_F(LOCTradeProcessUnitBooksTest, TheDayEventHandsOverTheRolledBook)
{
    unit->onRspQryInvestorPosition(nullptr, {position("zz906", 2)}, 0, QString());
    unit->onRtnTrade(nullptr, fill("D1"));
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCTradeModel> trades = unit->tradesCopy();
        return std::any_of(trades.begin(), trades.end(),
                           [](const LOCTradeModel &t) { return t.tradeIdOfFill == "D1"; });
    }));
    const QString nextDay = QDate::fromString(QString::number(manager->tradingDayOf(unit->tradeID)), "yyyyMMdd")
                                .addDays(1)
                                .toString("yyyyMMdd");
    unit->onTradingDayChanged(nullptr, nextDay);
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

TEST_F(LOCTradeProcessUnitBooksTest, TradesAreBookedOnceAndAskForTheFunds)
{
    LogCapture log;
    const int tradesBefore = unit->tradesCopy().size();
    for (int i = 0; i < 3; ++i) {
        LOCTradeModel trade = fill(QString("T%1").arg(i));
        trade.price = 101.5;
        unit->onRtnTrade(nullptr, trade);
    }
    unit->onRtnTrade(nullptr, fill("T0"));
    // The repeat is dropped after the three were signalled.
    ASSERT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("在tradeMap中已经存在tradeID为T0的成交记录")) == 1; }));
    EXPECT_EQ(signalLog->copy(signalLog->tradeSignals).size(), 3u) << "a repeated fill was signalled again";
    EXPECT_EQ(unit->tradesCopy().size(), tradesBefore + 3);
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("开始添加LOCTradeCommandReqQryTradingAccount命令")) >= 1; }));
}

TEST_F(LOCTradeProcessUnitBooksTest, AnswersWithoutAWaitingRequest)
{
    LogCapture log;
    unit->onRspQryTradingAccount(nullptr, LOCTradingAccountModel(), 7, "bad");
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("接收到了错误的账户查询应答")) == 1; }));
    EXPECT_TRUE(waitFor([&] { return log.count("LOCTradeCommandRspQryTradingAccount处理失败") == 1; }));

    LOCTradingAccountModel funds;
    funds.accountId = "880001";
    funds.staticEquity = 123456.78;
    funds.currMargin = 456.78;
    unit->onRspQryTradingAccount(nullptr, funds, 0, QString());
    // The funds are recalculated from the position book at once.
    EXPECT_TRUE(waitFor([&] { return unit->tradingAccountCopy().staticEquity == 123456.78; }));
    LOCTradingAccountModel expected = funds;
    LOCPositionValuation::recalculateTradingAccount(expected, unit->positionsCopy(), {}, unit->valuation.brokerTradingParams[1]);
    EXPECT_DOUBLE_EQ(unit->tradingAccountCopy().available, expected.available);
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
    InstrumentModel rb;
    rb.instrumentID = "rb2405";
    rb.productID = "rb";
    rb.exchange = "SHFE";
    rb.volumeMultiple = 10;
    MarketInstrumentManager::instance()->setInstruments({rb});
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
    const auto updates = signalLog->copy(signalLog->orderUpdates);
    EXPECT_TRUE(std::any_of(updates.begin(), updates.end(),
                            [](const SignalLog::OrderUpdate &u) { return u.order.instrumentId == "rb2405"; }));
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
    unit->valuation.quoteRegistrations = QStringList{"rb2405"};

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
    EXPECT_TRUE(waitFor([&] { return refused->unitState == LOCTradeProcessUnit::UnitState_Disconnected; }));
    EXPECT_TRUE(refused->ordersCopy().isEmpty());
    EXPECT_TRUE(refused->positionsCopy().isEmpty());

    ASSERT_TRUE(front.control("refuse-login off").startsWith("OK"));
    ASSERT_TRUE(loggedIn(second));
    EXPECT_TRUE(waitFor([&] { return seen() == (QList<int>{3, 0}); }));
}

} // namespace
