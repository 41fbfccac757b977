/*
 * Drives each vendor's Spi by hand, without a connection, and checks what reaches the trading
 * unit's callback, the log and the account book. The typed tests run once per vendor adapter, and
 * where vendors differ the expected value comes from VendorExpectations or from a comparison of
 * the adapter type. The login waits run on a fake clock whose sleeps return at once and can run a
 * hook, so timeouts and stop requests are played out without real waiting. The adapter's state,
 * set directly by the tests, decides whether an answer belongs to a login or goes to the unit.
 */
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "DemoAccount.h"
#include "VendorExpectations.h"
#include "support/LogCapture.h"
#include "BrokerRecordFields.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the trading unit hears, one line per report.
class ReportCallback : public LOCTraderCallbackBase
{
public:
    // The first number tells how the login ended. The tests below expect 3 after authentication, 5
    // after the confirmation, 6 after the funds query and 10 after a stop request.
    void onRspUserLogin(LOCCTPObjectBase *, int, int, int, LOCLoginAccountInfo info, int errorId) override
    {
        note(QString("login %1 %2").arg(info.result).arg(errorId));
    }
    void onRspSettlementInfoConfirm(LOCCTPObjectBase *, LOCSettlementInfoConfirm confirm, int errorId, QString) override
    {
        // An empty date would leave two blanks in a row. simplified() makes them one, so the line
        // reads "confirm 0".
        note(QString("confirm %1 %2").arg(confirm.confirmDate).arg(errorId).simplified());
    }
    void OnRspQryInstrumentCommissionRate(LOCCTPObjectBase *, LOCInstrumentCommissionRateModel rate, int errorId,
                                          QString text) override
    {
        // A default rate with error 9 and text "no" gives "commission 0 9 no": the empty
        // instrument id vanishes in simplified(), and the 0 is the ratio.
        note(QString("commission %1 %2 %3 %4").arg(rate.instrumentId).arg(rate.openRatioByMoney).arg(errorId).arg(text)
                 .simplified());
    }
    // One line per order, the added ones before the updated ones, each with its status as a
    // character. The error id is not noted.
    void onRspQryOrder(LOCCTPObjectBase *, LOCAccountBook::MergedOrders merged, int, QString) override
    {
        for (const LOCOrderModel &order : merged.added + merged.updated)
            note(QString("order %1").arg(QChar(order.status)));
    }
    void onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel trade) override
    {
        note(QString("trade %1 %2").arg(trade.tradeIdOfFill).arg(trade.sequence));
    }
    // Returns a copy taken under the lock, so a test can compare it while another thread still
    // reports.
    QStringList reports() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }

private:
    void note(const QString &line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.append(line);
    }
    mutable std::mutex mutex;
    QStringList lines;
};

// A clock the waits run on instead of the steady clock: a sleep moves it on
// by its length (or by the shortened length a test asks for) and runs the
// test's hook, which may stand for a broker event arriving meanwhile.
struct FakeClock
{
    // SetUp does not reset this clock. It runs on from test to test, so only differences between
    // two readings mean anything.
    static std::atomic<long long> now;
    static std::atomic<int> sleeps;
    static std::atomic<int> shortFirstSleepMs;
    // A plain function object, unlike the atomics above: set it only while no other thread can be
    // inside sleep().
    static std::function<void()> onSleep;

    static long long read() { return now.load(); }
    static void sleep(int ms)
    {
        // The exchange takes the shortened length and clears it in one step, so just one sleep is
        // cut short and the next has its full length.
        const int shortened = shortFirstSleepMs.exchange(0);
        now += shortened > 0 ? shortened : ms;
        ++sleeps;
        // The hook runs after the clock has moved, so a hook that reads the time sees the moment
        // at which the sleep ended.
        if (onSleep)
            onSleep();
    }
};
std::atomic<long long> FakeClock::now{1000000};
std::atomic<int> FakeClock::sleeps{0};
std::atomic<int> FakeClock::shortFirstSleepMs{0};
std::function<void()> FakeClock::onSleep;

// The Spi of an adapter that never connects, driven by hand as the vendor
// API's thread drives it, on the injected clock and each vendor's own times.
template <class Adapter>
class LOCCTPVendorSpiTest : public ::testing::Test
{
protected:
    using Traits = typename Adapter::Traits;
    using Expect = VendorExpectations<Traits>;

    void SetUp() override
    {
        // The pacing and the fake clock are shared by the whole process and would carry over from
        // the test before, so they are put back before the adapter is used.
        LOCCTPLoginPacing::reset();
        FakeClock::sleeps = 0;
        // A vendor without a quiet wait does not use up the shortened length its test sets. Left
        // standing, it would cut a sleep of a later test.
        FakeClock::shortFirstSleepMs = 0;
        FakeClock::onSleep = nullptr;
        LOCCTPLoginPacing::setClock({&FakeClock::read, &FakeClock::sleep});
        InstrumentModel instrument;
        instrument.instrumentID = "rb2405";
        instrument.volumeMultiple = 10;
        MarketInstrumentManager::instance()->setInstruments({instrument});
        // Tests start in the middle of a login. Those about answers to the unit's own queries
        // change the state themselves.
        adapter.state = LOCCTPAdapterBase::StateLoggingIn;
    }

    void TearDown() override
    {
        // The hooks capture the fixture or a test's local adapter by reference, so none may
        // outlive the test.
        FakeClock::onSleep = nullptr;
        LOCCTPLoginPacing::setClock({nullptr, nullptr});
    }

    // A one-lot opening buy of rb2405. The order's exchange id is fixed at S1, so a test that
    // fills another order must overwrite it.
    typename Traits::TradeField fill(const char *tradeId, const char *ref)
    {
        auto record = zeroed<typename Traits::TradeField>();
        put(record.TradeID, tradeId);
        put(record.InstrumentID, "rb2405");
        put(record.ExchangeID, "SHFE");
        put(record.OrderRef, ref);
        put(record.OrderSysID, "S1");
        put(record.TradeTime, "21:00:00");
        record.Direction = '0';
        record.OffsetFlag = '0';
        record.HedgeFlag = '1';
        record.Price = 3900;
        record.Volume = 1;
        return record;
    }

    // A two-lot opening buy with nothing traded yet. Session and front are the same for every
    // order made here, so the reference and the exchange id are what tell orders apart.
    typename Traits::OrderField order(const char *ref, const char *sysId, char status, char submitStatus)
    {
        auto record = zeroed<typename Traits::OrderField>();
        put(record.InstrumentID, "rb2405");
        // An exchange's order id names the order together with the exchange.
        put(record.ExchangeID, "SHFE");
        put(record.OrderRef, ref);
        put(record.OrderSysID, sysId);
        record.SessionID = 7;
        record.FrontID = 1;
        record.Direction = '0';
        record.CombOffsetFlag[0] = '0';
        record.CombHedgeFlag[0] = '1';
        record.VolumeTotalOriginal = 2;
        record.VolumeTotal = 2;
        record.OrderStatus = status;
        record.OrderSubmitStatus = submitStatus;
        return record;
    }

    // Declared first and so destroyed last: the adapter is given a pointer to the callback, and
    // the Spi a pointer to the adapter.
    ReportCallback callback;
    Adapter adapter{&callback};
    typename Adapter::Spi spi{&adapter};
};

using Adapters = ::testing::Types<LOCCYDCTPObject, LOCJieYiSiCTPObject, LOCQuanShangCTPObject, LOCRongHangCTPObject,
                                  LOCWenHuaCTPObject>;
TYPED_TEST_SUITE(LOCCTPVendorSpiTest, Adapters);

// The login thread's wait before the broker parameters and before the
// confirmation query, for the vendors that make it.
TYPED_TEST(LOCCTPVendorSpiTest, ChainQuietWaitsRunOnTheInjectedClock)
{
    using Expect = typename TestFixture::Expect;
    // A sleep that ended early: the wait sleeps again until the full quiet
    // time has passed since its last round began.
    FakeClock::sleeps = 0;
    FakeClock::shortFirstSleepMs = 700;
    const long long start = FakeClock::now.load();
    EXPECT_TRUE(this->spi.loginThread.chainQuietWait());
    if (Expect::chainQuietMs == 0) {
        EXPECT_EQ(FakeClock::sleeps.load(), 0);
    } else {
        EXPECT_EQ(FakeClock::sleeps.load(), 2);
        // The early sleep does not count towards the quiet time. After 700 ms a new round of full
        // length begins, so the clock ends at 700 + chainQuietMs and two sleeps were needed.
        EXPECT_EQ(FakeClock::now.load() - start, 700 + Expect::chainQuietMs);
    }
    EXPECT_TRUE(this->callback.reports().isEmpty());

    // A stop request during the wait ends the attempt as stopped.
    FakeClock::onSleep = [&] { this->adapter.stopRequested = true; };
    // A vendor without the wait does not sleep, so the hook never runs, no stop is requested and
    // the call still returns true. The others return false and report the stop once.
    EXPECT_EQ(this->spi.loginThread.chainQuietWait(), Expect::chainQuietMs == 0);
    EXPECT_EQ(this->callback.reports(), Expect::chainQuietMs ? QStringList{"login 10 -1"} : QStringList());
}

// The wait after the settlement step lasts until trade returns fall silent, and two other things
// can end it: its upper bound, after which the login goes on, and a stop request, which ends the
// login.
TYPED_TEST(LOCCTPVendorSpiTest, PostLoginQuietWaitIsBoundedAndStops)
{
    // A broker that never falls silent: every sleep sees a new return.
    FakeClock::onSleep = [&] { this->spi.loginThread.lastRtnTime = FakeClock::now.load(); };
    LogCapture log;
    this->spi.loginThread.afterProcessSettlementInfo();
    // The wait gave up after its bound and went on to the funds query,
    // which, never sent, fails.
    EXPECT_EQ(log.count(QString::fromUtf8("等待成交回报静止超时")), 1);
    EXPECT_EQ(this->callback.reports(), QStringList{"login 6 -1"});

    // A fresh adapter and Spi, since the first pair has already reported the end of its login.
    // Both pairs share the callback, so the check below looks at the last report alone.
    TypeParam adapter(&this->callback);
    typename TypeParam::Spi spi(&adapter);
    adapter.state = LOCCTPAdapterBase::StateLoggingIn;
    FakeClock::sleeps = 0;
    FakeClock::onSleep = [&] { adapter.stopRequested = true; };
    spi.loginThread.afterProcessSettlementInfo();
    // One sleep is enough: the stop is noticed as soon as the sleep during which it was requested
    // returns.
    EXPECT_EQ(FakeClock::sleeps.load(), 1);
    EXPECT_EQ(this->callback.reports().last(), "login 10 -1");
}

// Each answer comes with neither a record nor an error info, and the vendors read that silence
// differently. The confirmation is tried in both states, during a login and when ready.
TYPED_TEST(LOCCTPVendorSpiTest, AuthenticationAndConfirmationWithoutRecords)
{
    using Expect = typename TestFixture::Expect;
    const bool qs = std::is_same_v<TypeParam, LOCQuanShangCTPObject>;
    const bool rh = std::is_same_v<TypeParam, LOCRongHangCTPObject>;
    {
        LogCapture log;
        this->spi.OnRspAuthenticate(nullptr, nullptr, 1, true);
        // QS goes on to the login request, which this unconnected adapter
        // cannot send; the others fail with 3.
        EXPECT_EQ(this->callback.reports(), qs ? QStringList() : QStringList{"login 3 -1"});
        EXPECT_EQ(log.count(QString::fromUtf8(Expect::authenticateFailed)), qs ? 0 : 1);
    }
    TypeParam adapter(&this->callback);
    typename TypeParam::Spi spi(&adapter);
    adapter.state = LOCCTPAdapterBase::StateLoggingIn;
    // The callback already holds the reports of the authentication part, so the checks below look
    // only at what comes after this count.
    const int before = this->callback.reports().size();
    LogCapture log;
    spi.OnRspSettlementInfoConfirm(nullptr, nullptr, 1, true);
    EXPECT_EQ(log.count(QString::fromUtf8("在登陆中状态时收到了OnRspSettlementInfoConfirm响应")), 1);
    // QS has its login ask the statement again.
    EXPECT_EQ(spi.chain.statementAgain.load(), qs);
    // Three outcomes: QS asks for the statement again and reports nothing, RH reports nothing and
    // does not ask again, and the others end the login with 5.
    EXPECT_EQ(this->callback.reports().mid(before), qs || rh ? QStringList() : QStringList{"login 5 -1"});

    // Once ready, the same answers go to the unit as confirm reports. For the vendors that failed
    // above, the comparison below skips the leading "login 5 -1".
    adapter.state = LOCCTPAdapterBase::StateReady;
    auto record = zeroed<typename TestFixture::Traits::SettlementInfoConfirmField>();
    put(record.ConfirmDate, "20240105");
    spi.OnRspSettlementInfoConfirm(&record, nullptr, 1, true);
    spi.OnRspSettlementInfoConfirm(nullptr, nullptr, 1, true);
    // Without a record QS and RH report an empty confirmation; the others
    // do not claim a confirmation they did not see.
    EXPECT_EQ(this->callback.reports().mid(before).mid(qs || rh ? 0 : 1),
              (QStringList{"confirm 20240105 0", qs || rh ? "confirm 0" : "confirm -1"}));
}

TYPED_TEST(LOCCTPVendorSpiTest, ALoginAnsweredAgainStartsNoSecondLoginThread)
{
    // Set by hand, with no thread behind it. It is all the Spi has to go by when the second login
    // answer comes.
    this->adapter.loginThreadState = LOCCTPAdapterBase::LoginThreadRunning;
    LogCapture log;
    auto login = zeroed<typename TestFixture::Traits::RspUserLoginField>();
    this->spi.OnRspUserLogin(&login, nullptr, 1, true);
    EXPECT_EQ(log.count(QString::fromUtf8("线程状态已经为:1，不进行登录后数据查询处理")), 1);
    // The refusal is quiet towards the unit: a log line, no start of the queries and no report, so
    // the login already running is not disturbed.
    EXPECT_EQ(log.count(QString::fromUtf8("启动账户的登录后数据查询")), 0);
    EXPECT_TRUE(this->callback.reports().isEmpty());
    // No thread exists to be waited for, so the state is put back before the adapter is destroyed.
    this->adapter.loginThreadState = LOCCTPAdapterBase::LoginThreadNotStarted;
}

TYPED_TEST(LOCCTPVendorSpiTest, CommissionAnswersByState)
{
    auto rate = zeroed<typename TestFixture::Traits::InstrumentCommissionRateField>();
    put(rate.InstrumentID, "rb2405");
    rate.OpenRatioByMoney = 0.5;
    typename TestFixture::Traits::RspInfoField info{};
    info.ErrorID = 9;
    put(info.ErrorMsg, "no");
    struct Case
    {
        int state;
        bool withRecord;
        bool withInfo;
        // Null when the answer must not reach the unit and only a log line is expected.
        const char *report;
    };
    // During a login both a rate and an error are kept from the unit. In the other states listed
    // an error wins over a record that comes with it, and an answer with neither becomes error -1
    // with a text. Idle and failed report just as ready does.
    const Case cases[] = {
        {LOCCTPAdapterBase::StateLoggingIn, true, false, nullptr},
        {LOCCTPAdapterBase::StateLoggingIn, false, true, nullptr},
        {LOCCTPAdapterBase::StateReady, true, false, "commission rb2405 0.5 0"},
        {LOCCTPAdapterBase::StateReady, true, true, "commission 0 9 no"},
        {LOCCTPAdapterBase::StateReady, false, false, "commission 0 -1 服务器端错误"},
        {LOCCTPAdapterBase::StateIdle, true, false, "commission rb2405 0.5 0"},
        {LOCCTPAdapterBase::StateFailed, false, true, "commission 0 9 no"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString("state %1 record %2 info %3").arg(c.state).arg(c.withRecord).arg(c.withInfo).toStdString());
        this->adapter.state = c.state;
        const int before = this->callback.reports().size();
        LogCapture log;
        // The last flag is false throughout, so a report also shows that a rate is handed on
        // without waiting for the end of the answer.
        this->spi.OnRspQryInstrumentCommissionRate(c.withRecord ? &rate : nullptr, c.withInfo ? &info : nullptr, 1,
                                                   false);
        EXPECT_EQ(this->callback.reports().mid(before),
                  c.report ? QStringList{QString::fromUtf8(c.report)} : QStringList());
        if (!c.report) {
            EXPECT_EQ(log.count(QString::fromUtf8("在尚在登录时收到了查询手续费率")), 1);
        }
    }
}

TYPED_TEST(LOCCTPVendorSpiTest, TouchedOrdersOfTheOrderQuery)
{
    const bool kept = !std::is_same_v<TypeParam, LOCJieYiSiCTPObject>;
    this->adapter.state = LOCCTPAdapterBase::StateReady;
    // Both orders carry the status 'c', a touched conditional order, and differ in the submit
    // status: '3' is accepted and '4' is a rejected insertion.
    auto touched = this->order("1", "S1", 'c', '3');
    auto refused = this->order("2", "S2", 'c', '4');
    this->spi.OnRspQryOrder(&touched, nullptr, 1, false);
    this->spi.OnRspQryOrder(&refused, nullptr, 1, true);
    QStringList reports = this->callback.reports();
    // Both sides are sorted because the order in which the merged orders are reported is not part
    // of the check.
    reports.sort();
    // The unit does not get 'c' itself. The reports carry 4 and 5 for most vendors, and 4 and 0
    // for JYS.
    QStringList expected{"order 4", kept ? "order 5" : "order 0"};
    expected.sort();
    EXPECT_EQ(reports, expected);
}

// Follows two fills that arrive before their order. T1 comes during the login and again once
// ready, T2 comes after it, and then the order's return releases both. T1 was delivered twice but
// must be reported and booked once.
TYPED_TEST(LOCCTPVendorSpiTest, FillTextsAndHeldFillsByVendor)
{
    using Expect = typename TestFixture::Expect;
    using Traits = typename TestFixture::Traits;
    auto early = this->fill("T1", "000001");
    {
        LogCapture log;
        this->spi.OnRtnTrade(&early);
        EXPECT_EQ(log.count(QString("收到的%1，账户尚在登录中").arg(Traits::loggingInTradeRecordName)), 1);
    }
    // Spelled out here and not taken from the traits, so that a change of a vendor's logged name
    // shows up.
    const QString loggingIn = std::is_same_v<TypeParam, LOCCYDCTPObject>      ? "CThostFtdcTradeFieldCYD"
                              : std::is_same_v<TypeParam, LOCWenHuaCTPObject> ? "CThostFtdcTradeFieldWH"
                                                                              : "CThostFtdcTradeFieldVKT";
    EXPECT_EQ(QString(Traits::loggingInTradeRecordName), loggingIn);

    this->adapter.state = LOCCTPAdapterBase::StateReady;
    LogCapture log;
    // No order with this reference is known yet, so the fill cannot be given an order id and is
    // held.
    this->spi.OnRtnTrade(&early);
    // RH logs another name here than its tradeRecordName, so the traits alone do not give the
    // expected text.
    const QString held = std::is_same_v<TypeParam, LOCRongHangCTPObject>
                             ? "CThostFtdcTradeFieldVKT"
                             : QString(Traits::tradeRecordName);
    EXPECT_EQ(log.count(QString("收到的%1，orderID为空，OrderSysID为S1，orderref为000001").arg(held)), 1);
    auto second = this->fill("T2", "000001");
    this->spi.OnRtnTrade(&second);
    auto placed = this->order("000001", "S1", '0', '3');
    // This return brings the order both fills were waiting for, by the reference 000001 and the
    // exchange id S1.
    this->spi.OnRtnOrder(&placed);
    // No vendor's line before a replayed fill where none is expected.
    EXPECT_EQ(log.count(QString("AAAAAA")), Expect::heldFillLine ? 2 : 0);
    if (Expect::heldFillLine) {
        // Written once per released fill, hence 2.
        EXPECT_EQ(log.count(QString(Expect::heldFillLine)), 2);
    }
    EXPECT_EQ(log.count(QString::fromUtf8("currentTM数据有效")), Expect::fillValidLine ? 2 : 0);
    // Released in arrival order; the fills are booked from the back.
    EXPECT_EQ(this->callback.reports(), (QStringList{"trade T1 1", "trade T2 2"}));
    const LOCAccountBook::Lists lists = this->spi.book.lists();
    ASSERT_EQ(lists.trades.size(), 2);
    EXPECT_EQ(lists.trades.at(0).tradeIdOfFill, "T1");
}

TYPED_TEST(LOCCTPVendorSpiTest, InvestorAnswerLineByVendor)
{
    const char *expected = std::is_same_v<TypeParam, LOCQuanShangCTPObject>
                                   || std::is_same_v<TypeParam, LOCWenHuaCTPObject>
                               ? "服务器登录成功"
                           : std::is_same_v<TypeParam, LOCRongHangCTPObject> ? "查询投资者响应成功"
                           : std::is_same_v<TypeParam, LOCCYDCTPObject>      ? "创易达服务器登录成功"
                                                                              : "杰宜斯服务器登录成功";
    LogCapture log;
    auto investor = zeroed<typename TestFixture::Traits::InvestorField>();
    this->adapter.state = LOCCTPAdapterBase::StateReady;
    this->spi.OnRspQryInvestor(&investor, nullptr, 1, false);
    this->spi.OnRspQryInvestor(&investor, nullptr, 1, true);
    const QStringList messages = log.messages();
    // Whole messages are compared. One vendor's line is contained in another's, so a search for
    // part of a message could not tell them apart.
    EXPECT_EQ(messages.count(QString::fromUtf8(expected)), 2);
}

TYPED_TEST(LOCCTPVendorSpiTest, MaxOrderRefIsReadAsAtoiReadsIt)
{
    // atoi skips leading white space, takes one sign and stops at the first character that is not
    // a digit: "12ab" gives 12, "007 8" gives 7, and "- 5" gives 0 because a blank follows the
    // sign. The two longest texts are the limits of a 32-bit int; beyond them atoi's result is
    // undefined.
    const char *texts[] = {"000123", "  42", "\t-17", "+8", "12ab", "abc", "", " \n-0009x", "2147483647",
                           "-2147483648", "- 5", "007 8"};
    // The login answers are the test's: the login's queries do not start.
    this->adapter.stopRequested = true;
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        auto record = zeroed<typename TestFixture::Traits::RspUserLoginField>();
        put(record.MaxOrderRef, text);
        // Set again for each text, so every answer is taken as that of a login in progress.
        this->adapter.state = LOCCTPAdapterBase::StateLoggingIn;
        this->spi.OnRspUserLogin(&record, nullptr, 1, true);
        EXPECT_EQ(this->spi.maxOrderRef.load(), std::atoi(text));
    }
}

// Run under ThreadSanitizer: answers that come after the post-login
// sequence gave up meet its clean-up, and order and trade returns meet the
// copy handed over with the login result.
TYPED_TEST(LOCCTPVendorSpiTest, LateAnswersRaceTheCleanUpAndReturnsRaceTheLoginCopy)
{
    using Traits = typename TestFixture::Traits;
    auto login = zeroed<typename Traits::RspUserLoginField>();
    put(login.UserID, "880001");
    put(login.MaxOrderRef, "9");
    // The login answer is the test's: the login's queries do not start.
    this->adapter.stopRequested = true;
    this->spi.OnRspUserLogin(&login, nullptr, 1, true);
    // Lowered again before the threads start, so the answers below do not meet a stop request.
    this->adapter.stopRequested = false;
    constexpr int kRounds = 300;
    {
        auto funds = zeroed<typename Traits::TradingAccountField>();
        put(funds.TradingDay, "20240105");
        auto late = this->order("000001", "S1", '3', '3');
        auto fill = this->fill("T1", "000001");
        std::thread answers([&] {
            for (int i = 0; i < kRounds; ++i) {
                this->spi.OnRspQryTradingAccount(&funds, nullptr, 1, true);
                // Every other answer lacks the last flag, so a clean-up can also fall between the
                // parts of an unfinished order list.
                this->spi.OnRspQryOrder(&late, nullptr, 1, i % 2 == 0);
                this->spi.OnRspQryTrade(&fill, nullptr, 1, true);
                this->spi.OnRtnTrade(&fill);
            }
        });
        // The state flips between logging in and failed while the other thread delivers, so the
        // answers meet the clean-up in either state.
        for (int i = 0; i < kRounds; ++i) {
            this->spi.clearSPI();
            this->adapter.state = i % 2 ? LOCCTPAdapterBase::StateLoggingIn : LOCCTPAdapterBase::StateFailed;
        }
        answers.join();
        // The last late answer may have come after the last clean-up.
        this->spi.clearSPI();
    }
    // The answering thread has been joined and the Spi cleared, so T1 of the first half does not
    // count in the exact total checked at the end.
    this->adapter.state = LOCCTPAdapterBase::StateReady;
    std::thread returns([&] {
        // Round 1 uses the reference 000000000001, the order R1 and the fill F1. Fresh ids each
        // round keep a fill from passing for a repeat, and each order is sent before its fill, so
        // no fill has to wait.
        for (int i = 1; i <= kRounds; ++i) {
            const QByteArray ref = QByteArray::number(i).rightJustified(12, '0');
            const QByteArray sysId = "R" + QByteArray::number(i);
            auto placed = this->order(ref.constData(), sysId.constData(), '3', '3');
            this->spi.OnRtnOrder(&placed);
            auto filled = this->fill(("F" + QByteArray::number(i)).constData(), ref.constData());
            // Replaces the S1 that fill() writes, or the fill would name another order than the
            // one just placed.
            put(filled.OrderSysID, sysId.constData());
            this->spi.OnRtnTrade(&filled);
        }
    });
    // The largest number of trades seen in a copy while returns still come in. How far it gets
    // depends on the threads' timing, so only an upper bound is checked.
    int copied = 0;
    for (int i = 0; i < kRounds; ++i)
        copied = std::max(copied, static_cast<int>(this->spi.loginThread.loginAccountInfo().trades.size()));
    returns.join();
    // Exact only after the join: by then every round has booked its one fill.
    EXPECT_EQ(this->spi.loginThread.loginAccountInfo().trades.size(), kRounds);
    EXPECT_LE(copied, kRounds);
}

// The broker's GB18030 bytes of a text, made by iconv.
std::string iconvConvert(const std::string &text, const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    std::string in = text;
    // Four output bytes for each input byte, and a few more, so the conversion does not run out of
    // room in either direction.
    std::string out(in.size() * 4 + 16, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    // iconv moves both pointers on and lowers both counts as it works, and returns (size_t)-1 on
    // an error.
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<size_t>(-1));
    // What is left over is cut off. With 100 bytes of input the buffer has 416; if 336 are still
    // free, 80 were written and 80 remain.
    out.resize(out.size() - outLeft);
    return out;
}

TYPED_TEST(LOCCTPVendorSpiTest, StatementSplitInsideCharactersDecodesAsIconvDoes)
{
    std::string utf8;
    // The text mixes one-byte ASCII, two-byte Chinese characters and 𠀀, which takes four bytes in
    // GB18030. Forty repeats shift the cuts to different places within it.
    for (int i = 0; i < 40; ++i)
        utf8 += "结算单：平仓盈亏 12.5 元，手续费 ¥3；€ 𠀀 ";
    const std::string bytes = iconvConvert(utf8, "GB18030", "UTF-8");
    // Pieces of odd lengths, so that cuts fall inside two- and four-byte
    // characters.
    std::vector<typename TestFixture::Traits::SettlementInfoField> pieces;
    // Lengths alternate between 363 and 499, so the pieces start at 0, 363, 862, 1225 and so on
    // until the bytes run out.
    for (std::size_t at = 0, n = 0; at < bytes.size(); ++n) {
        auto piece = zeroed<typename TestFixture::Traits::SettlementInfoField>();
        const std::size_t length = std::min<std::size_t>(bytes.size() - at, n % 2 ? 499 : 363);
        // memcpy writes no terminator. The zeros that zeroed() left behind the copied bytes mark
        // the end of the piece.
        std::memcpy(piece.Content, bytes.data() + at, length);
        pieces.push_back(piece);
        at += length;
    }
    // Guards the test itself: with too few pieces there would be hardly a cut to check.
    ASSERT_GT(pieces.size(), 3u);
    // Only the final piece carries the last flag. Until then a character cut at the end of a piece
    // can be completed by the next one.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        this->spi.OnRspQrySettlementInfo(&pieces[i], nullptr, 1, i + 1 == pieces.size());
    // Checked against iconv's decoding of the unsplit bytes and then against the source text, so
    // the cuts must leave no trace.
    EXPECT_EQ(this->spi.chain.settlementContent.toStdString(), iconvConvert(bytes, "UTF-8", "GB18030"));
    EXPECT_EQ(this->spi.chain.settlementContent.toStdString(), utf8);
}

} // namespace
