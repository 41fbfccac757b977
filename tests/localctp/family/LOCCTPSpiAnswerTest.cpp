#include "SpiAnswerFixture.h"

#include "support/LogCapture.h"
#include "support/TableInstrumentDirectory.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TYPED_TEST_SUITE(LOCCTPSpiAnswerTest, Adapters);

TYPED_TEST(LOCCTPSpiAnswerTest, FundsByCurrencyAndState)
{
    using Field = typename TestFixture::Traits::TradingAccountField;
    // The account's own record (in yuan at a domestic broker, without a
    // currency at the overseas one) between two of other currencies.
    Field records[3];
    const char *currencies[] = {"USD", TestFixture::overseas ? "" : "CNY", "HKD"};
    for (int i = 0; i < 3; ++i) {
        records[i] = zeroed<Field>();
        put(records[i].AccountID, "990001");
        put(records[i].TradingDay, "20240105");
        put(records[i].CurrencyID, currencies[i]);
        records[i].PreBalance = 1000.0 * (i + 1);
        records[i].Deposit = 100.0;
        records[i].Withdraw = 50.0;
        records[i].CloseProfit = 10.0;
        records[i].PositionProfit = 20.0;
        records[i].Commission = 5.0;
        records[i].CashIn = 1.0;
        records[i].CurrMargin = 537.5;
    }
    // While logging in the account's own record ends the wait; one in
    // another currency does not, unless it is the last.
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->asked(1);
    this->spi.OnRspQryTradingAccount(&records[0], nullptr, 1, false);
    EXPECT_EQ(this->heard(1), "waiting");
    this->spi.OnRspQryTradingAccount(&records[1], nullptr, 1, false);
    EXPECT_EQ(this->heard(1), "answered");
    EXPECT_DOUBLE_EQ(this->spi.book.lists().funds.staticEquity, 2050.0);
    this->asked(2);
    this->spi.OnRspQryTradingAccount(&records[2], nullptr, 2, true);
    EXPECT_EQ(this->heard(2), "answered");
    EXPECT_DOUBLE_EQ(this->spi.book.lists().funds.staticEquity, 2050.0);

    // Ready: only the account's own record is its funds, and is passed on,
    // whichever order the records come in; the others are not passed on as
    // funds (nor as empty ones).
    this->setState(LOCCTPAdapterBase::StateReady);
    for (const QList<int> &order : {QList<int>{0, 1, 2}, QList<int>{1, 2, 0}, QList<int>{2, 0, 1}}) {
        this->callback.funds.clear();
        for (int i = 0; i < order.size(); ++i)
            this->spi.OnRspQryTradingAccount(&records[order.at(i)], nullptr, 1, i == order.size() - 1);
        ASSERT_EQ(this->callback.funds.size(), 1);
        EXPECT_DOUBLE_EQ(this->callback.funds.first().staticEquity, 2050.0);
        EXPECT_DOUBLE_EQ(this->spi.book.lists().funds.staticEquity, 2050.0);
    }
    // An answer of other currencies only still ends the unit's query, as a
    // failure (it asks again later); the kept funds stay.
    this->callback.funds.clear();
    this->spi.OnRspQryTradingAccount(&records[0], nullptr, 3, false);
    this->spi.OnRspQryTradingAccount(&records[2], nullptr, 3, true);
    ASSERT_EQ(this->callback.funds.size(), 1);
    EXPECT_EQ(this->callback.calls.last(), QString::fromUtf8("funds -100 应答中没有账户的当日资金"));
    EXPECT_DOUBLE_EQ(this->spi.book.lists().funds.staticEquity, 2050.0);
    const LOCTradingAccountModel kept = this->spi.book.lists().funds;
    EXPECT_EQ(kept.currencyId, currencies[1]);
    EXPECT_DOUBLE_EQ(kept.dynamicEquity, kept.staticEquity + 10 + 20 - 5 + 1);
    EXPECT_TRUE(kept.hasRiskRatio);
    EXPECT_DOUBLE_EQ(kept.riskRatio, 537.5 / kept.dynamicEquity);

    // No equity: no ratio, nothing infinite.
    Field empty = zeroed<Field>();
    put(empty.TradingDay, "20240105");
    empty.CurrMargin = 10.0;
    this->spi.OnRspQryTradingAccount(&empty, nullptr, 1, true);
    EXPECT_FALSE(this->callback.funds.last().hasRiskRatio);
    EXPECT_DOUBLE_EQ(this->callback.funds.last().riskRatio, 0.0);

    // Failures: kept funds stay.
    this->info.ErrorID = 31;
    this->spi.OnRspQryTradingAccount(&records[1], &this->info, 1, true);
    this->spi.OnRspQryTradingAccount(nullptr, nullptr, 1, true);
    EXPECT_EQ(this->callback.calls.mid(this->callback.calls.size() - 2),
              (QStringList{"funds 31 failed", QString::fromUtf8("funds -1 服务器端错误")}));
    EXPECT_DOUBLE_EQ(this->spi.book.lists().funds.currMargin, 10.0);
}

TYPED_TEST(LOCCTPSpiAnswerTest, RatesReachTheUnitByState)
{
    auto margin = zeroed<typename TestFixture::Traits::InstrumentMarginRateField>();
    put(margin.InstrumentID, "rb2405");
    put(margin.ExchangeID, "SHFE");
    margin.HedgeFlag = '9';
    margin.InvestorRange = '2';
    margin.LongMarginRatioByMoney = 0.1;
    margin.IsRelative = 1;
    auto commission = zeroed<typename TestFixture::Traits::InstrumentCommissionRateField>();
    put(commission.InstrumentID, "rb2405");
    put(commission.ExchangeID, "SHFE");
    commission.OpenRatioByMoney = 0.0001;

    struct Case
    {
        int state;
        QStringList calls;
        const char *logged;
    };
    const Case cases[] = {
        {LOCCTPAdapterBase::StateLoggingIn, {}, "在尚在登录时收到了查询保证金率的消息"},
        {LOCCTPAdapterBase::StateReady, {"margin 0", "commission 0"}, nullptr},
        {LOCCTPAdapterBase::StateDisconnected, {"commission 0"}, "在非正常状态4收到了OnRspQryInstrumentMarginRate响应"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        this->setState(c.state);
        this->callback.calls.clear();
        LogCapture log;
        this->spi.OnRspQryInstrumentMarginRate(&margin, nullptr, 1, true);
        this->spi.OnRspQryInstrumentCommissionRate(&commission, nullptr, 1, true);
        EXPECT_EQ(this->callback.calls, c.calls);
        if (c.logged) {
            EXPECT_EQ(log.count(QString::fromUtf8(c.logged)), 1);
        }
    }
    const LOCInstrumentMarginRateModel rate = this->callback.margins.last();
    EXPECT_EQ(rate.instrumentId, TestFixture::rb());
    EXPECT_EQ(rate.hedge, 0);
    EXPECT_EQ(rate.investorRange, '2');
    EXPECT_TRUE(rate.isRelative);
    EXPECT_EQ(this->callback.commissions.last().instrumentId, TestFixture::rb());

    this->setState(LOCCTPAdapterBase::StateReady);
    this->callback.calls.clear();
    this->spi.OnRspQryInstrumentMarginRate(nullptr, nullptr, 1, true);
    this->info.ErrorID = 7;
    this->spi.OnRspQryInstrumentCommissionRate(&commission, &this->info, 1, true);
    EXPECT_EQ(this->callback.calls, (QStringList{QString::fromUtf8("margin -1 服务器端错误"), "commission 7 failed"}));
}

TYPED_TEST(LOCCTPSpiAnswerTest, OrdersKeepTheBrokerSequenceAndSortByTradingClock)
{
    this->spi.loginSessionId = 5;
    auto day = this->order("S1", "20240105", "09:10:00", 5);
    auto night = this->order("S2", "20240105", "21:05:00", 6);
    night.OrderSubmitStatus = '4';
    auto blank = this->order("S3", "", "", 5);
    put(blank.OrderRef, "000124");
    auto noInstrument = this->order("S4", "20240105", "10:00:00", 5);
    noInstrument.InstrumentID[0] = 0;

    this->setState(LOCCTPAdapterBase::StateReady);
    this->spi.OnRspQryOrder(&day, nullptr, 1, false);
    this->spi.OnRspQryOrder(&noInstrument, nullptr, 1, false);
    this->spi.OnRspQryOrder(&night, nullptr, 1, false);
    this->spi.OnRspQryOrder(&blank, nullptr, 1, true);
    ASSERT_EQ(this->callback.orders.size(), 1);
    const QList<LOCOrderModel> orders = this->callback.orders.first();
    ASSERT_EQ(orders.size(), 3);
    EXPECT_EQ(orders.at(0).orderSysId, "S2");
    EXPECT_EQ(orders.at(0).sequence, 2);
    EXPECT_EQ(orders.at(0).status, LOCTradeOrderStatusType_Error);
    EXPECT_FALSE(orders.at(0).isOwnSession);
    EXPECT_EQ(orders.at(1).orderSysId, "S1");
    EXPECT_EQ(orders.at(1).sequence, 1);
    EXPECT_TRUE(orders.at(1).isOwnSession);
    EXPECT_EQ(orders.at(1).orderKey, "5|1|000123");
    EXPECT_EQ(orders.at(1).orderRef, 123);
    EXPECT_EQ(orders.at(1).instrumentId, TestFixture::rb());
    // The order of today without a time sorts after the earlier date.
    EXPECT_EQ(orders.at(2).orderSysId, "S3");
    EXPECT_EQ(orders.at(2).insertDate, QDate::currentDate().toString("yyyyMMdd"));
    EXPECT_FALSE(orders.at(2).insertTime.isEmpty());

    // An empty answer ends the working orders (the broker lists every
    // order of its day); while logging in the login thread hears of the
    // answer, and of an error as one (it asks again).
    this->spi.OnRspQryOrder(nullptr, nullptr, 1, true);
    const QList<LOCOrderModel> ended = this->callback.orders.last();
    ASSERT_EQ(ended.size(), 2);
    for (const LOCOrderModel &order : ended)
        EXPECT_EQ(order.status, LOCTradeOrderStatusType_Canceled) << order.orderSysId.toStdString();
    EXPECT_EQ(this->callback.calls.last(), "orders 0");
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->asked(5);
    this->spi.OnRspQryOrder(&night, nullptr, 5, false);
    EXPECT_EQ(this->heard(5), "waiting");
    this->spi.OnRspQryOrder(nullptr, nullptr, 5, true);
    EXPECT_EQ(this->heard(5), "answered");
    this->asked(6);
    this->info.ErrorID = 9;
    this->spi.OnRspQryOrder(nullptr, &this->info, 6, true);
    EXPECT_EQ(this->heard(6), "error");
}

TYPED_TEST(LOCCTPSpiAnswerTest, TradesSortByTimeAndNameTheirOrders)
{
    auto known = this->order("S1", "20240105", "21:00:00", 5);
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->spi.OnRspQryOrder(&known, nullptr, 1, true);

    using Field = typename TestFixture::Traits::TradeField;
    Field afternoon = zeroed<Field>();
    put(afternoon.InstrumentID, "rb2405");
    put(afternoon.ExchangeID, "SHFE");
    put(afternoon.TradeID, "T1");
    put(afternoon.OrderSysID, "S1");
    put(afternoon.TradeTime, "14:59:59");
    afternoon.HedgeFlag = '9';
    Field night = afternoon;
    put(night.TradeID, "T2");
    put(night.OrderSysID, "S9");
    put(night.TradeTime, "21:00:01");
    put(night.ExchangeID, "COMEX");

    LogCapture log;
    this->setState(LOCCTPAdapterBase::StateReady);
    this->spi.OnRspQryTrade(&afternoon, nullptr, 1, false);
    this->spi.OnRspQryTrade(&night, nullptr, 1, true);
    const QList<LOCTradeModel> trades = this->callback.trades.last();
    ASSERT_EQ(trades.size(), 2);
    EXPECT_EQ(trades.at(0).tradeIdOfFill, "T2");
    EXPECT_EQ(trades.at(0).sequence, 0);
    EXPECT_EQ(trades.at(0).orderKey, "");
    EXPECT_EQ(trades.at(0).exchangeCode, QString(QChar(1)));
    EXPECT_EQ(log.count(QString::fromUtf8("未能找到S9对应的order")), 1);
    EXPECT_EQ(trades.at(1).orderKey, "5|1|000123");
    EXPECT_EQ(trades.at(1).hedge, LOCTradeHedgeType_MarketMaker);
    EXPECT_EQ(trades.at(1).exchangeCode, QString(QChar(0)));

    // An answer without trades hands on the list kept.
    this->spi.OnRspQryTrade(nullptr, nullptr, 1, true);
    EXPECT_EQ(this->callback.trades.last().size(), 2);
}

TYPED_TEST(LOCCTPSpiAnswerTest, PositionsMergePerInstrumentAndDirection)
{
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    LogCapture log;
    // rb: 3 (1 today) + 2 (2 today), hedge flags 1 and 2, one group;
    // a short of rb; a net record of m; a zero sum; an unknown instrument.
    const QList<LOCInvestorPositionModel> built = this->answerPositions({
        this->position("rb2405", '2', 3, 1, 105000, 3500.0, '1'),
        this->position("rb2405", '3', 1, 1, 35000),
        this->position("rb2405", '2', 2, 2, 70400, 0.0, '2'),
        this->position("m2405", '1', 4, 0, 120000, 3000.0),
        this->position("m2405", '3', 0, 0, 0),
        this->position("xx9999", '2', 1, 1, 5000),
    });
    ASSERT_EQ(built.size(), 4);
    const LOCInvestorPositionModel rbLong = built.at(0);
    EXPECT_EQ(rbLong.instrumentId, TestFixture::rb());
    EXPECT_EQ(rbLong.direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(rbLong.hedge, LOCTradeHedgeType_Speculation);
    EXPECT_EQ(rbLong.position, 5);
    EXPECT_EQ(rbLong.todayVolume, 3);
    EXPECT_EQ(rbLong.yesterdayVolume, 2);
    EXPECT_DOUBLE_EQ(rbLong.yesterdayAveragePrice, 3500.0);
    EXPECT_DOUBLE_EQ(rbLong.todayAveragePrice, (175400.0 - 2 * 3500.0 * 10) / 3 / 10);
    EXPECT_DOUBLE_EQ(rbLong.openAveragePrice, 175400.0 / 50);
    EXPECT_EQ(built.at(1).direction, LOCTradeDirectionType_Sell);
    EXPECT_EQ(built.at(2).direction, LOCTradeDirectionType_Buy);
    EXPECT_DOUBLE_EQ(built.at(2).yesterdayAveragePrice, 3000.0);
    // The unknown instrument stays, without averages.
    EXPECT_EQ(built.at(3).instrumentId, TestFixture::overseas ? "xx9999.SHFE" : "xx9999");
    EXPECT_EQ(built.at(3).position, 1);
    EXPECT_DOUBLE_EQ(built.at(3).todayAveragePrice, 0.0);
    EXPECT_EQ(log.count(QString::fromUtf8("无法获取合约%1的乘数").arg(built.at(3).instrumentId)), 1);

    // Ready: kept entries refresh, a new one is reported only, an absent
    // one stays; the unit gets the answer's list.
    this->setState(LOCCTPAdapterBase::StateReady);
    const QList<LOCInvestorPositionModel> kept = this->answerPositions({
        this->position("rb2405", '2', 1, 1, 36000),
        this->position("m2405", '2', 2, 2, 60000),
    });
    ASSERT_EQ(kept.size(), 4);
    EXPECT_EQ(kept.at(0).position, 1);
    EXPECT_DOUBLE_EQ(kept.at(0).lastPrice, 3600.0);
    EXPECT_EQ(kept.at(1).position, 1);
    EXPECT_EQ(kept.at(2).position, 2);
    EXPECT_EQ(kept.at(2).todayVolume, 2);
    EXPECT_EQ(this->callback.positions.last().size(), 2);
    EXPECT_EQ(this->callback.calls.last(), "positions 0");

    // An error while logging in changes nothing kept; the login thread
    // hears of it (and asks again).
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->asked(7);
    this->info.ErrorID = 2;
    this->spi.OnRspQryInvestorPosition(nullptr, &this->info, 7, true);
    EXPECT_EQ(this->heard(7), "error");
    EXPECT_EQ(this->answerPositions({}).size(), 0);
}

// Order returns, insert and cancel answers and fills of a ready adapter.
TYPED_TEST_SUITE(LOCCTPSpiOrderFlowTest, Adapters);

TYPED_TEST(LOCCTPSpiOrderFlowTest, InsertAnswersAndOrderReturns)
{
    using Input = typename TypeParam::Traits::InputOrderField;
    auto input = zeroed<Input>();
    put(input.InstrumentID, "rb2405");
    put(input.OrderRef, "000123");
    input.CombOffsetFlag[0] = '5';
    input.VolumeTotalOriginal = 3;
    // Answer before the first return: the order enters with status 4.
    this->spi.OnRspOrderInsert(&input, &this->info, 1, true);
    this->spi.OnErrRtnOrderInsert(&input, &this->info);
    EXPECT_EQ(this->calls(), QStringList{"errOrder 1 22"});
    EXPECT_EQ(this->callback.flowOrders.last().offset, LOCTradeOffsetType_ForceClose);
    EXPECT_EQ(this->callback.flowOrders.last().statusMessage, "Error:22|failed");
    input.OrderRef[5] = '4';
    this->spi.OnErrRtnOrderInsert(&input, &this->info);
    EXPECT_EQ(this->callback.flowOrders.last().offset, LOCTradeOffsetType_ForceOff);

    struct Case
    {
        const char *name;
        int session;
        const char *orderRef;
        char submit, status;
        int traded, total;
        QString call;
    };
    // The refusal of an insert answer is no state of the broker's: the
    // first return after it is taken whatever it says. Then the returns
    // move the order on, and one older than the order changes nothing.
    const Case cases[] = {
        {"return after the insert answer updates it", 5, "000123", '3', '3', 0, 3, "rtnOrder 0 0"},
        {"part filled by the return's volumes", 5, "000123", '3', '1', 1, 2, "rtnOrder 0 1"},
        {"an older return, fewer traded", 5, "000123", '3', '3', 0, 3, ""},
        {"cancelled", 5, "000123", '3', '5', 1, 2, "cancel"},
        {"working again after the cancel", 5, "000123", '3', '1', 1, 2, ""},
        {"cancel of a rejected insert", 5, "000124", '4', '5', 0, 3, "errOrder 0 -1"},
        {"another session's order, filled", 9, "000123", '3', '0', 3, 0, "rtnOrder 1 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        this->forget();
        auto record = this->order("", "20240105", "21:00:00", c.session);
        put(record.OrderRef, c.orderRef);
        record.OrderSubmitStatus = c.submit;
        record.OrderStatus = c.status;
        record.VolumeTraded = c.traded;
        record.VolumeTotal = c.total;
        this->spi.OnRtnOrder(&record);
        EXPECT_EQ(this->calls(), c.call.isEmpty() ? QStringList() : QStringList{c.call});
    }
    EXPECT_FALSE(this->callback.flowOrders.last().isOwnSession);
    const LOCAccountBook::Lists lists = this->spi.book.lists();
    // Two inserts refused, one order of another session; no double entry.
    EXPECT_EQ(lists.orders.size(), 3);
}

// An order return's log line writes the price as its instrument's tick
// does: not cut to six digits ("1.23457e+06", "1.08235").
TYPED_TEST(LOCCTPSpiOrderFlowTest, OrderReturnsLogThePriceAsTheTickWritesIt)
{
    struct Case
    {
        const char *name;
        int tickDecimals;
        double price;
        const char *text;
    };
    const Case cases[] = {
        {"a price of seven digits", 1, 1234567.5, "价格:1234567.5,"},
        {"a rate on a tick of 1e-6", 6, 1.082355, "价格:1.082355,"},
        {"a whole tick", 0, 3520, "价格:3520,"},
        {"an instrument without reference data", -2, 1.082355, "价格:1.082355,"},
    };
    TableInstrumentDirectory directory;
    const InstrumentDirectory *before = InstrumentDirectory::installed();
    InstrumentDirectory::install(&directory);
    int ref = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        directory.entries.clear();
        if (c.tickDecimals >= -1) {
            InstrumentDirectory::Entry entry;
            entry.instrumentID = this->rb();
            entry.tickDecimals = c.tickDecimals;
            directory.entries.insert(entry.instrumentID, entry);
        }
        LogCapture log;
        auto record = this->order("", "20240105", "21:00:00", 5);
        put(record.OrderRef, QByteArray::number(++ref).constData());
        record.LimitPrice = c.price;
        this->spi.OnRtnOrder(&record);
        EXPECT_EQ(log.count(QString::fromUtf8(c.text)), 1) << qPrintable(log.messages().join('\n'));
    }
    InstrumentDirectory::install(before);
}

TYPED_TEST(LOCCTPSpiOrderFlowTest, ReturnOfAQueriedOrderUpdatesItsEntry)
{
    auto day = this->order("S1", "20240105", "09:10:00", 5);
    auto night = this->order("S2", "20240105", "21:05:00", 5);
    put(night.OrderRef, "000124");
    this->spi.OnRspQryOrder(&day, nullptr, 1, false);
    this->spi.OnRspQryOrder(&night, nullptr, 1, true);
    this->forget();
    day.OrderStatus = '5';
    this->spi.OnRtnOrder(&day);
    EXPECT_EQ(this->calls(), QStringList{"cancel"});
    const LOCAccountBook::Lists lists = this->spi.book.lists();
    ASSERT_EQ(lists.orders.size(), 2);
    EXPECT_EQ(lists.orders.at(1).orderSysId, "S1");
    EXPECT_EQ(lists.orders.at(1).status, LOCTradeOrderStatusType_Canceled);
    EXPECT_EQ(lists.orders.at(0).status, LOCTradeOrderStatusType_NoTrade);
}

TYPED_TEST(LOCCTPSpiOrderFlowTest, CancelRefusalsNameTheKeptOrder)
{
    auto record = this->order("S1", "20240105", "21:00:00", 5);
    this->spi.OnRtnOrder(&record);
    auto action = zeroed<typename TypeParam::Traits::InputOrderActionField>();
    action.SessionID = 5;
    action.FrontID = 1;
    put(action.OrderRef, "000123");
    this->forget();
    this->spi.OnRspOrderAction(&action, &this->info, 1, true);
    this->spi.OnRspOrderAction(&action, nullptr, 1, true);
    this->spi.OnErrRtnOrderAction(nullptr, &this->info);
    EXPECT_EQ(this->calls(), QStringList{"errCancel 3 22"});
}

// A front that refuses an insert or a cancel answers the request and sends
// the error return of the same refusal: the broker's error is one line of
// the log. An error return alone (the exchange's refusal) and a refusal of
// another order or with another error each have their own.
TYPED_TEST(LOCCTPSpiOrderFlowTest, EachRefusalLogsTheBrokersErrorOnce)
{
    using Traits = typename TypeParam::Traits;
    auto record = this->order("S1", "20240105", "21:00:00", 5);
    this->spi.OnRtnOrder(&record);
    auto input = zeroed<typename Traits::InputOrderField>();
    put(input.InstrumentID, "rb2405");
    put(input.OrderRef, "000200");
    input.VolumeTotalOriginal = 1;
    const auto action = [](const char *orderRef) {
        auto answered = zeroed<typename Traits::InputOrderActionField>();
        answered.SessionID = 5;
        answered.FrontID = 1;
        put(answered.OrderRef, orderRef);
        return answered;
    };
    const auto actionReturn = [](const char *orderRef) {
        auto returned = zeroed<typename Traits::OrderActionField>();
        returned.SessionID = 5;
        returned.FrontID = 1;
        put(returned.OrderRef, orderRef);
        return returned;
    };
    auto cancel = action("000123");
    auto cancelReturn = actionReturn("000123");
    auto otherReturn = actionReturn("000124");
    auto other = action("000124");
    struct Case
    {
        const char *name;
        std::function<void()> tell;
        int errors;
    };
    const Case cases[] = {
        {"a cancel answered and returned", [&] {
             this->spi.OnRspOrderAction(&cancel, &this->info, 1, true);
             this->spi.OnErrRtnOrderAction(&cancelReturn, &this->info);
         }, 1},
        {"the same cancel refused again", [&] {
             this->spi.OnRspOrderAction(&cancel, &this->info, 2, true);
             this->spi.OnErrRtnOrderAction(&cancelReturn, &this->info);
         }, 1},
        {"an error return alone", [&] { this->spi.OnErrRtnOrderAction(&cancelReturn, &this->info); }, 1},
        {"the return of another order's cancel", [&] {
             this->spi.OnRspOrderAction(&cancel, &this->info, 3, true);
             this->spi.OnErrRtnOrderAction(&otherReturn, &this->info);
         }, 2},
        {"two cancels answered before their returns", [&] {
             this->spi.OnRspOrderAction(&other, &this->info, 4, true);
             this->spi.OnRspOrderAction(&cancel, &this->info, 5, true);
             this->spi.OnErrRtnOrderAction(&otherReturn, &this->info);
             this->spi.OnErrRtnOrderAction(&cancelReturn, &this->info);
         }, 2},
        {"an insert answered and returned", [&] {
             this->spi.OnRspOrderInsert(&input, &this->info, 6, true);
             this->spi.OnErrRtnOrderInsert(&input, &this->info);
         }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        c.tell();
        EXPECT_EQ(log.count(QString::fromUtf8("返回错误.ErrorID=22, ErrorMsg=failed")), c.errors)
            << qPrintable(log.messages().join('\n'));
    }
}

TYPED_TEST(LOCCTPSpiOrderFlowTest, EarlyFillsAreReplayedAndDuplicatesDropped)
{
    auto first = this->fill("T1", "S1", '0', '0', 2, 100.0);
    auto second = this->fill("T2", "S1", '0', '0', 3, 110.0);
    // Fills before their order are parked.
    this->spi.OnRtnTrade(&first);
    this->spi.OnRtnTrade(&second);
    EXPECT_TRUE(this->calls().isEmpty());
    auto record = this->order("S1", "20240105", "21:00:00", 5);
    record.VolumeTotalOriginal = 5;
    record.VolumeTotal = 5;
    this->spi.OnRtnOrder(&record);
    // The order counts its fills: once all five are filled it is all
    // traded, though no return has said so yet.
    EXPECT_EQ(this->calls(), (QStringList{"rtnOrder 1 0", "position 1 2", "rtnOrder 0 1", "trade T1", "position 2 5",
                                          "rtnOrder 0 2", "trade T2"}));
    const LOCInvestorPositionModel p = this->callback.flowPositions.last();
    EXPECT_DOUBLE_EQ(p.openAveragePrice, 106.0);
    EXPECT_DOUBLE_EQ(p.todayAveragePrice, 106.0);
    EXPECT_DOUBLE_EQ(p.positionCost, 5300.0);
    EXPECT_EQ(p.todayVolume, 5);
    EXPECT_DOUBLE_EQ(this->callback.flowOrders.last().tradedAveragePrice, 106.0);

    // A second return of the order, its count from before the fills, is
    // older than the order and replays nothing; a fill seen before is
    // dropped, the same trade id on the other side is another fill.
    this->forget();
    this->spi.OnRtnOrder(&record);
    this->spi.OnRtnTrade(&second);
    auto otherSide = this->fill("T2", "S1", '1', '0', 1, 110.0);
    this->spi.OnRtnTrade(&otherSide);
    EXPECT_EQ(this->calls(), (QStringList{"position 1 1", "rtnOrder 0 2", "trade T2"}));
}

// A spread may trade at 0: that is its price, and the next fill averages
// with it.
TYPED_TEST(LOCCTPSpiOrderFlowTest, ASpreadFilledAtZeroThenAtFourAveragesTwo)
{
    auto record = this->order("S1", "20240105", "21:00:00", 5);
    record.VolumeTotalOriginal = 2;
    record.VolumeTotal = 2;
    this->spi.OnRtnOrder(&record);
    auto atZero = this->fill("T1", "S1", '0', '0', 1, 0.0);
    auto atFour = this->fill("T2", "S1", '0', '0', 1, 4.0);
    this->spi.OnRtnTrade(&atZero);
    EXPECT_DOUBLE_EQ(this->callback.flowOrders.last().tradedAveragePrice, 0.0);
    this->spi.OnRtnTrade(&atFour);
    EXPECT_DOUBLE_EQ(this->callback.flowOrders.last().tradedAveragePrice, 2.0);
    EXPECT_EQ(this->callback.flowOrders.last().volumeTraded, 2);
}

TYPED_TEST(LOCCTPSpiOrderFlowTest, ClosingFillsTakeYesterdayFirstAndRemoveEmptyPositions)
{
    {
        LOCInvestorPositionModel held;
        held.instrumentId = TestFixture::rb();
        held.direction = LOCTradeDirectionType_Buy;
        held.yesterdayVolume = 3;
        held.todayVolume = 4;
        held.position = 7;
        held.openAveragePrice = 100.0;
        held.yesterdayAveragePrice = 90.0;
        held.todayAveragePrice = 105.0;
        held.positionCost = 3 * 90.0 * 10 + 4 * 105.0 * 10;
        held.openCost = 7 * 100.0 * 10;
        this->spi.book.takeLoginPositions({held}, {}, 0);
    }
    auto record = this->order("S1", "20240105", "21:00:00", 5);
    record.VolumeTotalOriginal = 7;
    record.VolumeTotal = 7;
    this->spi.OnRtnOrder(&record);
    auto close = this->fill("T1", "S1", '1', '1', 5, 120.0);
    this->spi.OnRtnTrade(&close);
    LOCInvestorPositionModel p = this->callback.flowPositions.last();
    EXPECT_EQ(p.yesterdayVolume, 0);
    EXPECT_EQ(p.todayVolume, 2);
    EXPECT_EQ(p.position, 2);
    EXPECT_DOUBLE_EQ(p.positionCost, 2 * 105.0 * 10);
    EXPECT_DOUBLE_EQ(p.openCost, 2 * 100.0 * 10);
    auto closeToday = this->fill("T2", "S1", '1', '3', 2, 120.0);
    this->spi.OnRtnTrade(&closeToday);
    EXPECT_EQ(this->calls().mid(this->calls().size() - 3, 1), QStringList{"position 3 0"});
    const LOCAccountBook::Lists lists = this->spi.book.lists();
    EXPECT_TRUE(lists.positions.isEmpty());
    EXPECT_EQ(lists.trades.size(), 2);
}

TYPED_TEST(LOCCTPSpiOrderFlowTest, ReturnsOfTheLoginApplyWhereTheListsLackThem)
{
    // A buy of 2 resting from an earlier session fills (long 3 before),
    // after the login's lists up to `made` were answered (of positions,
    // orders, trades); its returns come after those up to `arrive` (4: once
    // ready). A list answered after the fill holds it, one answered before
    // does not, whenever the returns come: a broker still replaying its day
    // sends returns older than the lists (replayed: the order's earlier
    // return first), and a front may hold a fill's returns back until after
    // the lists. The position list tells what it holds by the day's opened
    // volume.
    struct Case
    {
        const char *name;
        int made;
        int arrive;
        bool replayed;
        QStringList reported;
    };
    const QStringList orderAndPosition{"rtnOrder 0 2", "position 2 5", "rtnOrder 0 2"};
    const Case cases[] = {
        {"before the position list", 0, 0, false, {}},
        {"after the position list", 1, 1, false, {"position 2 5"}},
        {"after the order list", 2, 2, false, orderAndPosition},
        {"after the trade list", 3, 3, false, orderAndPosition + QStringList{"trade T1"}},
        {"replayed after the order list", 0, 2, true, {}},
        {"replayed after the trade list", 0, 3, true, {}},
        {"replayed once ready", 0, 4, true, {}},
        {"made after the position list, held past the order list", 1, 2, false, {"position 2 5"}},
        {"made after the position list, held past the trade list", 1, 3, false, {"position 2 5"}},
        {"made after the position list, held until ready", 1, 4, false, {"position 2 5"}},
        {"made after the order list, held past the trade list", 2, 3, false, orderAndPosition},
        {"made after the order list, held until ready", 2, 4, false, orderAndPosition},
    };
    auto orderRecord = [this](bool filled) {
        auto record = this->order("S1", "20240105", "21:00:00", 7);
        record.VolumeTotalOriginal = 2;
        record.VolumeTraded = filled ? 2 : 0;
        record.VolumeTotal = filled ? 0 : 2;
        record.OrderStatus = filled ? '0' : '3';
        return record;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typename TestFixture::LoggingIn login;
        auto &spi = login.spi;
        auto workingReturn = orderRecord(false);
        auto filledReturn = orderRecord(true);
        auto fill = this->fill("T1", "S1", '0', '0', 2, 100.0);
        auto returnsArrive = [&](int answered) {
            if (answered == c.arrive) {
                if (c.replayed)
                    spi.OnRtnOrder(&workingReturn);
                spi.OnRtnOrder(&filledReturn);
                spi.OnRtnTrade(&fill);
            }
        };
        const auto holds = [&](int list) { return c.made < list; };
        returnsArrive(0);
        auto held = this->position("rb2405", '2', holds(1) ? 5 : 3, holds(1) ? 2 : 0, 150000, 3000.0);
        held.OpenVolume = holds(1) ? 2 : 0;
        spi.OnRspQryInvestorPosition(&held, nullptr, 1, true);
        returnsArrive(1);
        auto listed = orderRecord(holds(2));
        spi.OnRspQryOrder(&listed, nullptr, 1, true);
        returnsArrive(2);
        spi.OnRspQryTrade(holds(3) ? &fill : nullptr, nullptr, 1, true);
        returnsArrive(3);
        spi.loginThread.enterReadyState();
        returnsArrive(4);
        // A replay of the whole day again moves nothing.
        spi.OnRtnOrder(&filledReturn);
        spi.OnRtnTrade(&fill);

        EXPECT_EQ(login.callback.calls, c.reported);
        const LOCAccountBook::Lists lists = spi.book.lists();
        ASSERT_EQ(lists.positions.size(), 1);
        EXPECT_EQ(lists.positions.first().position, 5);
        EXPECT_EQ(lists.positions.first().todayVolume, 2);
        ASSERT_EQ(lists.orders.size(), 1);
        EXPECT_EQ(lists.orders.first().status, LOCTradeOrderStatusType_AllTraded);
        EXPECT_EQ(lists.orders.first().volumeTraded, 2);
        EXPECT_EQ(lists.trades.size(), 1);
    }
}

TYPED_TEST(LOCCTPSpiOrderFlowTest, FillsOfOrdersWithOneIdAtTwoExchangesCountApart)
{
    // A SHFE and a DCE order of one day with the same exchange order id,
    // each filled once before the order list (which counts it) and once
    // after it; every return comes after the trade list.
    struct Listed
    {
        const char *exchange;
        const char *instrument;
        const char *ref;
    };
    const Listed listed[] = {{"SHFE", "rb2405", "000001"}, {"DCE", "m2405", "000002"}};
    typename TestFixture::LoggingIn login;
    auto &spi = login.spi;
    const auto orderOf = [&](const Listed &l, int traded) {
        auto record = this->order("S1", "20240105", "21:00:00", 5);
        put(record.ExchangeID, l.exchange);
        put(record.InstrumentID, l.instrument);
        put(record.OrderRef, l.ref);
        record.VolumeTotalOriginal = 4;
        record.VolumeTraded = traded;
        record.VolumeTotal = 4 - traded;
        return record;
    };
    const auto fillOf = [&](const Listed &l, const char *tradeId, const char *time) {
        auto record = this->fill(tradeId, "S1", '0', '0', 1, 100.0, l.ref);
        put(record.ExchangeID, l.exchange);
        put(record.InstrumentID, l.instrument);
        put(record.TradeTime, time);
        return record;
    };
    // Both positions opened two that day: the position list counts them all.
    for (const Listed &l : listed) {
        auto held = this->position(l.instrument, '2', 2, 2, 20000, 3000.0);
        held.OpenVolume = 2;
        spi.OnRspQryInvestorPosition(&held, nullptr, 1, &l == &listed[1]);
    }
    std::vector<typename TypeParam::Traits::OrderField> orders{orderOf(listed[0], 1), orderOf(listed[1], 1)};
    for (std::size_t i = 0; i < orders.size(); ++i)
        spi.OnRspQryOrder(&orders[i], nullptr, 1, i + 1 == orders.size());
    // Listed in time order: SHFE's second fill comes before DCE's first.
    std::vector<typename TypeParam::Traits::TradeField> fills{
        fillOf(listed[0], "T1", "21:00:01"), fillOf(listed[0], "T2", "21:00:02"), fillOf(listed[1], "T1", "21:00:03"),
        fillOf(listed[1], "T2", "21:00:04")};
    for (std::size_t i = 0; i < fills.size(); ++i)
        spi.OnRspQryTrade(&fills[i], nullptr, 1, i + 1 == fills.size());
    spi.loginThread.enterReadyState();
    for (const Listed &l : listed) {
        auto placed = orderOf(l, 2);
        spi.OnRtnOrder(&placed);
    }
    for (auto &fill : fills)
        spi.OnRtnTrade(&fill);

    const LOCAccountBook::Lists lists = spi.book.lists();
    ASSERT_EQ(lists.orders.size(), 2);
    for (const LOCOrderModel &order : lists.orders)
        EXPECT_EQ(order.volumeTraded, 2) << qPrintable(order.instrumentId);
    EXPECT_EQ(lists.trades.size(), 4);
    EXPECT_FALSE(login.callback.calls.contains("trade T1")) << qPrintable(login.callback.calls.join(", "));
}

TYPED_TEST(LOCCTPSpiOrderFlowTest, ReturnsDuringTheLoginOnlyPostponeTheQueries)
{
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->spi.loginThread.lastRtnTime = -1;
    auto record = this->order("S1", "20240105", "21:00:00", 5);
    this->spi.OnRtnOrder(&record);
    EXPECT_GE(this->spi.loginThread.lastRtnTime.load(), 0);
    this->spi.loginThread.lastRtnTime = -1;
    auto trade = this->fill("T1", "S1", '0', '0', 1, 100.0);
    this->spi.OnRtnTrade(&trade);
    EXPECT_GE(this->spi.loginThread.lastRtnTime.load(), 0);
    EXPECT_TRUE(this->calls().isEmpty());
    const LOCAccountBook::Lists lists = this->spi.book.lists();
    EXPECT_TRUE(lists.orders.isEmpty());
}

} // namespace
