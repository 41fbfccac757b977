/*
 * Feeds hand-made return records straight into one Spi object and checks which callbacks come out,
 * in which order and with which figures. No connection is requested: the fixture sets the ready
 * state and the login's session and front numbers itself, then registers one order for the fills
 * to refer to. The callback object writes its events as short texts into one list, so a test can
 * compare sequences across event kinds. Tests clear that list before a step whose calls they
 * compare.
 */
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "localctp/wenhua/LOCWenHuaCTPObject.h"
#include "WenHuaInstruments.h"
#include "support/LogCapture.h"
#include "localctp/family/BrokerRecordFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

using namespace wenhua;

// Each overridden callback adds one line with its type, result or id. Orders and positions also
// keep the models, whose last() is the latest state.
class FlowCallback : public LOCTraderCallbackBase
{
public:
    void onRtnOrder(LOCCTPObjectBase *, const LOCOrderModel order, LOCOrderModelChangeType type) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        orders.append(order);
        calls.append(QString("order %1").arg(type));
    }
    void onRtnErrOrder(LOCCTPObjectBase *, const LOCOrderModel, LOCRtnErrOrderType type, int errorId, QString) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.append(QString("errOrder %1 %2").arg(type).arg(errorId));
    }
    void onRtnPosition(LOCCTPObjectBase *, const LOCInvestorPositionModel position,
                       LOCPositionModelChangeType type) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        positions.append(position);
        calls.append(QString("position %1").arg(type));
    }
    void onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel trade) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.append(QString("trade %1").arg(trade.tradeIdOfFill));
    }
    void onRspUserLogin(LOCCTPObjectBase *, int, int, int, LOCLoginAccountInfo info, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.append(QString("login %1").arg(info.result));
    }

    // The tests read these fields right after calling the Spi, so the callbacks must have run by
    // the time it returns.
    std::mutex mutex;
    QStringList calls;
    QList<LOCOrderModel> orders;
    QList<LOCInvestorPositionModel> positions;
};

// A ready WH Spi driven by hand, with one known order S1 of 10 lots.
class LOCWenHuaSpiObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useWenHuaInstruments({{"rb2405", "SHFE"}});
        adapter.state = LOCCTPAdapterBase::StateReady;
        // The same session 5 and front 1 as in the order below, which makes S1 an order of this
        // login.
        spi.loginSessionId = 5;
        spi.loginFrontId = 1;
        CThostFtdcOrderFieldWH order{};
        put(order.InstrumentID, "rb2405");
        put(order.ExchangeID, "SHFE");
        put(order.OrderSysID, "S1");
        put(order.OrderRef, "000123");
        order.SessionID = 5;
        order.FrontID = 1;
        order.Direction = '0';
        order.CombOffsetFlag[0] = '0';
        order.CombHedgeFlag[0] = '1';
        order.VolumeTotalOriginal = 10;
        order.VolumeTotal = 10;
        order.OrderSubmitStatus = '3';
        order.OrderStatus = '3';
        spi.OnRtnOrder(&order);
        // Drops the call S1 itself caused. The orders list keeps its entry.
        callback.calls.clear();
    }

    // Puts a long position in the book as if the login had delivered it. positionCost values
    // yesterday's and today's lots at their own averages, openCost values all lots at the open
    // average, both times 10: 5 and 3 lots at 90 give 7200.
    void hold(int yesterday, int today, double openAverage, double todayAverage, double yesterdayAverage)
    {
        LOCInvestorPositionModel held;
        held.instrumentId = "rb2405";
        held.direction = LOCTradeDirectionType_Buy;
        held.yesterdayVolume = yesterday;
        held.todayVolume = today;
        held.position = yesterday + today;
        held.openAveragePrice = openAverage;
        held.todayAveragePrice = todayAverage;
        held.yesterdayAveragePrice = yesterdayAverage;
        held.positionCost = (yesterday * yesterdayAverage + today * todayAverage) * 10;
        held.openCost = held.position * openAverage * 10;
        spi.book.takeLoginPositions({held}, {}, 0);
    }

    // Reports a fill of S1. The record is given no session or front number, so the order is found
    // by its exchange id or reference. Each new fill needs its own tradeId, since a repeated one
    // is ignored.
    void fill(const char *tradeId, char direction, char offset, int volume, double price)
    {
        CThostFtdcTradeFieldWH trade{};
        put(trade.InstrumentID, "rb2405");
        put(trade.ExchangeID, "SHFE");
        put(trade.TradeID, tradeId);
        put(trade.OrderSysID, "S1");
        put(trade.OrderRef, "000123");
        put(trade.TradeTime, "21:01:00");
        trade.Direction = direction;
        trade.OffsetFlag = offset;
        trade.HedgeFlag = '1';
        trade.Volume = volume;
        trade.Price = price;
        spi.OnRtnTrade(&trade);
    }

    // Declaration order matters: the adapter takes the callback's address and the Spi the
    // adapter's, and destruction runs the other way round.
    FlowCallback callback;
    LOCWenHuaCTPObject adapter{&callback};
    LOCWenHuaSpiObject spi{&adapter};
};

TEST_F(LOCWenHuaSpiObjectTest, FillsMoveThePositionByOffset)
{
    struct Case
    {
        const char *name;
        int yesterday, today;
        double openAverage;
        char direction, offset;
        int volume;
        double price;
        int position, expectYesterday, expectToday;
        double expectOpenAverage, costChange;
        QString change;
    };
    // Opening adds to today: (3 * 90 + 2 * 100) / 5 = 94, and the cost rises by 2 * 100 * 10 =
    // 2000. Offset '1' uses up yesterday's lots first: closing 6 of 5 and 3 takes 5 and 1, leaving
    // 0 and 2. Offset '3' takes today's lots, leaving 5 and 1. Closed lots leave at their average,
    // not at the fill price, so the open average stays 90 even when no position is left.
    const Case cases[] = {
        {"open 2 at 100 on 3 at 90", 0, 3, 90.0, '0', '0', 2, 100.0, 5, 0, 5, 94.0, 2000.0, "position 2"},
        {"close 6 on 5 yesterday and 3 today", 5, 3, 90.0, '1', '1', 6, 100.0, 2, 0, 2, 90.0, -(5 * 90.0 + 1 * 90.0) * 10,
         "position 2"},
        {"close today 2 on 3 today and 5 yesterday", 5, 3, 90.0, '1', '3', 2, 100.0, 6, 5, 1, 90.0, -2 * 90.0 * 10,
         "position 2"},
        {"close all", 1, 1, 90.0, '1', '1', 2, 100.0, 0, 0, 0, 90.0, -2 * 90.0 * 10, "position 3"},
    };
    int id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hold(c.yesterday, c.today, c.openAverage, c.openAverage, c.openAverage);
        const double costBefore = (c.yesterday + c.today) * c.openAverage * 10;
        callback.calls.clear();
        fill(QString("T%1").arg(++id).toUtf8().constData(), c.direction, c.offset, c.volume, c.price);
        // One fill gives a position, an order and a trade call, in that order. The position comes
        // as type 3 when no lots are left and as 2 in the other cases.
        ASSERT_EQ(callback.calls.size(), 3);
        EXPECT_EQ(callback.calls.at(0), c.change);
        EXPECT_EQ(callback.calls.at(1), "order 0");
        const LOCInvestorPositionModel p = callback.positions.last();
        EXPECT_EQ(p.position, c.position);
        EXPECT_EQ(p.yesterdayVolume, c.expectYesterday);
        EXPECT_EQ(p.todayVolume, c.expectToday);
        EXPECT_DOUBLE_EQ(p.openAveragePrice, c.expectOpenAverage);
        EXPECT_DOUBLE_EQ(p.positionCost - costBefore, c.costChange);
    }
}

TEST_F(LOCWenHuaSpiObjectTest, TwoFillsAverageTheOrderAndAnInsertAnswerForAKnownOrderIsSilent)
{
    fill("T1", '0', '0', 4, 10.0);
    fill("T2", '0', '0', 6, 11.0);
    const LOCOrderModel order = callback.orders.last();
    // (4 * 10 + 6 * 11) / 10 = 10.6, and 4 + 6 uses up the 10 lots of S1.
    EXPECT_DOUBLE_EQ(order.tradedAveragePrice, 10.6);
    EXPECT_EQ(order.volumeNotFilled, 0);
    // The same fill again changes nothing.
    callback.calls.clear();
    fill("T2", '0', '0', 6, 11.0);
    EXPECT_TRUE(callback.calls.isEmpty());

    // The answer carries error 22 but names an order already known by its reference 000123, so
    // neither an order nor an error callback follows.
    CThostFtdcInputOrderFieldWH input{};
    put(input.InstrumentID, "rb2405");
    put(input.OrderRef, "000123");
    input.VolumeTotalOriginal = 10;
    CThostFtdcRspInfoField info{};
    info.ErrorID = 22;
    spi.OnRspOrderInsert(&input, &info, 1, true);
    EXPECT_TRUE(callback.calls.isEmpty());
}

// An investor answer in two records is gathered to its last record: no
// result of the attempt comes from its first.
TEST_F(LOCWenHuaSpiObjectTest, InvestorAnswersAreGatheredAndLogThePlainLoginLine)
{
    adapter.state = LOCCTPAdapterBase::StateLoggingIn;
    LogCapture log;
    CThostFtdcInvestorFieldWH investor{};
    put(investor.InvestorName, "A");
    spi.OnRspQryInvestor(&investor, nullptr, 1, false);
    put(investor.InvestorName, "B");
    spi.OnRspQryInvestor(&investor, nullptr, 1, true);
    EXPECT_TRUE(callback.calls.isEmpty());
    ASSERT_EQ(spi.chain.investors.size(), 2);
    EXPECT_EQ(spi.chain.investors.at(1).investorName, "B");
    // A timeout of 0 only asks whether a result is there already.
    EXPECT_FALSE(adapter.waitLoginResult(0));
    const QStringList lines = log.messages();
    // This count matches whole messages, so a line with a vendor prefix would not be included.
    // There is one line per record.
    EXPECT_EQ(lines.count(QString::fromUtf8("服务器登录成功")), 2);
    EXPECT_EQ(log.count(QString::fromUtf8("文华服务器登录成功")), 0);
}

// Fills name their order by exchange order id or by order reference; a
// reference alone names an order of this session only.
TEST_F(LOCWenHuaSpiObjectTest, FillsLinkBySessionFrontAndReference)
{
    const auto orderReturn = [&](int session, const char *sysId, const char *ref) {
        CThostFtdcOrderFieldWH order{};
        put(order.InstrumentID, "rb2405");
        put(order.ExchangeID, "SHFE");
        put(order.OrderSysID, sysId);
        put(order.OrderRef, ref);
        order.SessionID = session;
        order.FrontID = 1;
        order.Direction = '0';
        order.CombOffsetFlag[0] = '0';
        order.VolumeTotalOriginal = 1;
        order.VolumeTotal = 1;
        spi.OnRtnOrder(&order);
    };
    const auto fillOf = [&](const char *tradeId, const char *sysId, const char *ref) {
        CThostFtdcTradeFieldWH trade{};
        put(trade.InstrumentID, "rb2405");
        put(trade.ExchangeID, "SHFE");
        put(trade.TradeID, tradeId);
        put(trade.OrderSysID, sysId);
        put(trade.OrderRef, ref);
        trade.Direction = '0';
        trade.OffsetFlag = '0';
        trade.Volume = 1;
        trade.Price = 100.0;
        spi.OnRtnTrade(&trade);
    };
    // Tells which order the last fill was booked on; the key reads session|front|reference.
    const auto lastOrderKey = [&] { return callback.orders.last().orderKey; };

    // Another session's order with the same reference as the own S1.
    orderReturn(9, "S9", "000123");
    // Without an exchange id the reference 000123 fits two orders, and the own session 5 wins over
    // 9.
    fillOf("T1", "", "000123");
    EXPECT_EQ(lastOrderKey(), "5|1|000123");
    // Here the exchange id S9 decides, although the own order has the same reference.
    fillOf("T2", "S9", "000123");
    EXPECT_EQ(lastOrderKey(), "9|1|000123");

    // A parked fill waits for its own order, not for another session's
    // order of the same reference.
    callback.calls.clear();
    // Neither S7 nor an own order with reference 000777 is known yet, so the fill is held back
    // without a callback.
    fillOf("T3", "S7", "000777");
    orderReturn(9, "S8", "000777");
    EXPECT_EQ(callback.calls, QStringList{"order 1"});
    orderReturn(5, "S7", "000777");
    // mid(1) skips the other session's order. The own order is announced first and the parked fill
    // is booked right after it; the position is an update, since T1 and T2 already opened it.
    EXPECT_EQ(callback.calls.mid(1), (QStringList{"order 1", "position 2", "order 0", "trade T3"}));
    EXPECT_EQ(lastOrderKey(), "5|1|000777");
}

} // namespace
