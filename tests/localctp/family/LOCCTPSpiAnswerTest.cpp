#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "DemoAccount.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDate>

#include <cstring>
#include <mutex>

namespace {

// Every answer the trading unit hears, in order.
class RecordingCallback : public LOCTraderCallbackBase
{
public:
    void onRspQryTradingAccount(LOCCTPObjectBase *, LOCTradingAccountModel account, int errorId, QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        funds.append(account);
        note("funds", errorId, msg);
    }
    void onRspQryInvestorPosition(LOCCTPObjectBase *, QList<LOCInvestorPositionModel> list, int errorId,
                                  QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        positions.append(list);
        note("positions", errorId, msg);
    }
    void onRspQryInstrumentMarginRate(LOCCTPObjectBase *, LOCInstrumentMarginRateModel rate, int errorId,
                                      QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        margins.append(rate);
        note("margin", errorId, msg);
    }
    void OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *, LOCInstrumentCommissionRateModel rate, int errorId,
                                          QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        commissions.append(rate);
        note("commission", errorId, msg);
    }
    void onRspQryOrder(LOCCTPObjectBase *, QList<LOCOrderModel> list, int errorId, QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        orders.append(list);
        note("orders", errorId, msg);
    }
    void onRspQryTrade(LOCCTPObjectBase *, QList<LOCTradeModel> list, int errorId, QString msg) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        trades.append(list);
        note("trades", errorId, msg);
    }

    std::mutex mutex;
    QStringList calls;
    QList<LOCTradingAccountModel> funds;
    QList<QList<LOCInvestorPositionModel>> positions;
    QList<LOCInstrumentMarginRateModel> margins;
    QList<LOCInstrumentCommissionRateModel> commissions;
    QList<QList<LOCOrderModel>> orders;
    QList<QList<LOCTradeModel>> trades;

private:
    void note(const char *what, int errorId, const QString &msg)
    {
        calls.append(QString("%1 %2 %3").arg(what).arg(errorId).arg(msg).trimmed());
    }
};

template <class Record>
Record zeroed()
{
    Record record;
    std::memset(&record, 0, sizeof record);
    return record;
}

template <std::size_t N>
void put(char (&field)[N], const char *text)
{
    std::strncpy(field, text, N - 1);
}

// An adapter that never connects, with its Spi driven by hand the way the
// vendor API's thread drives it.
template <class Adapter>
class LOCCTPSpiAnswerTest : public ::testing::Test
{
protected:
    using Traits = typename Adapter::Traits;
    using Spi = typename Adapter::Spi;
    static constexpr bool overseas = Traits::instrumentIdWithExchange;

    void SetUp() override
    {
        QList<InstrumentModel> instruments;
        for (const char *id : {"rb2405", "rb2405.SHFE", "m2405", "m2405.DCE"}) {
            InstrumentModel instrument;
            instrument.instrumentID = id;
            instrument.volumeMultiple = 10;
            instruments.append(instrument);
        }
        MarketInstrumentManager::instance()->setInstruments(instruments);
        put(info.ErrorMsg, "failed");
    }

    void setState(int state) { adapter.state = state; }

    // The id under which the Spi names rb2405 of SHFE.
    static QString rb() { return overseas ? "rb2405.SHFE" : "rb2405"; }

    typename Traits::InvestorPositionField position(const char *instrument, char direction, int volume, int today,
                                                    double cost, double preSettlement = 0.0, char hedge = '1')
    {
        auto record = zeroed<typename Traits::InvestorPositionField>();
        put(record.InstrumentID, instrument);
        put(record.ExchangeID, std::strcmp(instrument, "m2405") == 0 ? "DCE" : "SHFE");
        record.PosiDirection = direction;
        record.HedgeFlag = hedge;
        record.Position = volume;
        record.TodayPosition = today;
        record.PositionCost = cost;
        record.OpenCost = cost;
        record.PreSettlementPrice = preSettlement;
        record.SettlementPrice = 3600.0;
        return record;
    }

    QList<LOCInvestorPositionModel> answerPositions(std::vector<typename Traits::InvestorPositionField> records)
    {
        if (records.empty()) {
            spi.OnRspQryInvestorPosition(nullptr, nullptr, 1, true);
        } else {
            for (std::size_t i = 0; i < records.size(); ++i)
                spi.OnRspQryInvestorPosition(&records[i], nullptr, 1, i + 1 == records.size());
        }
        std::lock_guard<std::mutex> lock(spi.dataMutex);
        return spi.positions;
    }

    typename Traits::OrderField order(const char *sysId, const char *date, const char *time, int session)
    {
        auto record = zeroed<typename Traits::OrderField>();
        put(record.InstrumentID, "rb2405");
        put(record.ExchangeID, "SHFE");
        put(record.OrderSysID, sysId);
        put(record.OrderRef, "000123");
        put(record.InsertDate, date);
        put(record.InsertTime, time);
        record.SessionID = session;
        record.FrontID = 1;
        record.Direction = '0';
        record.CombOffsetFlag[0] = '0';
        record.CombHedgeFlag[0] = '1';
        record.VolumeTotalOriginal = 3;
        record.VolumeTotal = 3;
        record.OrderSubmitStatus = '3';
        record.OrderStatus = '3';
        return record;
    }

    RecordingCallback callback;
    Adapter adapter{&callback};
    Spi spi{&adapter};
    typename Traits::RspInfoField info{};
};

using Adapters = ::testing::Types<LOCKivOuterCTPObject, LOCKivCTPObject>;
TYPED_TEST_SUITE(LOCCTPSpiAnswerTest, Adapters);

TYPED_TEST(LOCCTPSpiAnswerTest, FundsByCurrencyAndState)
{
    using Field = typename TestFixture::Traits::TradingAccountField;
    Field records[3];
    const char *currencies[] = {"USD", "", "HKD"};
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
    // While logging in the first record already ends the wait.
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->spi.waitingForAnswer = true;
    this->spi.OnRspQryTradingAccount(&records[0], nullptr, 1, false);
    EXPECT_FALSE(this->spi.waitingForAnswer.load());

    this->setState(LOCCTPAdapterBase::StateReady);
    for (int i = 0; i < 3; ++i)
        this->spi.OnRspQryTradingAccount(&records[i], nullptr, 1, i == 2);
    const LOCTradingAccountModel kept = this->spi.tradingAccount;
    if (TestFixture::overseas) {
        // Only the record without a currency is the account's; the others
        // are not passed on as empty funds.
        EXPECT_EQ(this->callback.funds.size(), 1);
        EXPECT_DOUBLE_EQ(kept.staticEquity, 2050.0);
    } else {
        EXPECT_EQ(this->callback.funds.size(), 3);
        EXPECT_EQ(kept.currencyId, "HKD");
        EXPECT_DOUBLE_EQ(kept.staticEquity, 3050.0);
    }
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
    EXPECT_DOUBLE_EQ(this->spi.tradingAccount.currMargin, 10.0);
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
        if (c.logged)
            EXPECT_EQ(log.count(QString::fromUtf8(c.logged)), 1);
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
    EXPECT_TRUE(this->spi.ordersDone.load());

    // An empty answer empties the list; an error while logging in leaves
    // done false.
    this->spi.OnRspQryOrder(nullptr, nullptr, 1, true);
    EXPECT_TRUE(this->callback.orders.last().isEmpty());
    EXPECT_EQ(this->callback.calls.last(), "orders 0");
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->spi.waitingForAnswer = true;
    this->info.ErrorID = 9;
    this->spi.OnRspQryOrder(nullptr, &this->info, 1, true);
    EXPECT_FALSE(this->spi.waitingForAnswer.load());
    EXPECT_FALSE(this->spi.ordersDone.load());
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
    EXPECT_TRUE(this->spi.positionsDone.load());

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

    // An error while logging in changes nothing kept.
    this->setState(LOCCTPAdapterBase::StateLoggingIn);
    this->spi.waitingForAnswer = true;
    this->info.ErrorID = 2;
    this->spi.OnRspQryInvestorPosition(nullptr, &this->info, 1, true);
    EXPECT_FALSE(this->spi.waitingForAnswer.load());
    EXPECT_FALSE(this->spi.positionsDone.load());
    EXPECT_EQ(this->answerPositions({}).size(), 0);
}

} // namespace
