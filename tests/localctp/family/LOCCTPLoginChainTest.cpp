/*
 * Runs the login of seven adapter types against a simulated broker front in a separate process,
 * from authentication to the queries after the login. A test steers the front with text commands,
 * connects an adapter, waits for its login result and then compares what the callback, the log and
 * the front recorded. The last two tests use no connection and hand answers directly to an
 * adapter's Spi. Throughout, an attempt must report one result and release one wait, whether it
 * completes, is refused or is stopped. Pacing settings and the instrument list are shared by the
 * process, so the fixture sets them before a test and resets the pacing afterwards.
 */
#include "localctp/family/FastLoginPacing.h"
#include "localctp/family/LOCCTPLoginPacing.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "DemoAccount.h"
#include "HaltedLogin.h"
#include "NoPublicIpLookup.h"
#include "QueryInTurn.h"
#include "VendorExpectations.h"
#include "support/BrokerFrontProcess.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>


#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// What the trading unit would hear of a login and of statement queries.
class LoginCallback : public LOCTraderCallbackBase
{
public:
    // Adds one entry to each of the four login lists under one lock, so equal indexes belong to
    // the same login result.
    void onRspUserLogin(LOCCTPObjectBase *, int, int, int maxOrderRef, LOCLoginAccountInfo info, int errorId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        results.append(info.result);
        errorIds.append(errorId);
        maxOrderRefs.append(maxOrderRef);
        infos.append(info);
    }
    void onRspQrySettlementInfo(LOCCTPObjectBase *, LOCSettlementInfo info, int errorId, QString) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        statements.append(info.content);
        statementErrors.append(errorId);
    }
    QList<int> loginResults() const
    {
        // The adapter may report from its own threads while a test polls, so readers take the lock
        // too and return a copy.
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }
    QList<int> loginErrorIds() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return errorIds;
    }
    void onRtnOrder(LOCCTPObjectBase *, const LOCOrderModel order, LOCOrderModelChangeType type) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Written as change type, then the status character: "order 1 0" is type 1 with status
        // '0'. The replay test compares these texts and their order.
        flowCalls.append(QString("order %1 %2").arg(type).arg(QChar(order.status)));
    }
    void onRtnPosition(LOCCTPObjectBase *, const LOCInvestorPositionModel position,
                       LOCPositionModelChangeType type) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Change type, then the quantity held: "position 1 2" is type 1 with 2 lots.
        flowCalls.append(QString("position %1 %2").arg(type).arg(position.position));
    }
    void onRtnTrade(LOCCTPObjectBase *, const LOCTradeModel trade) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // A fill that could not be tied to its order gets a text of its own, so a search for
        // "trade" does not match it.
        flowCalls.append(trade.orderKey.isEmpty() ? "trade without order" : "trade");
    }
    QStringList flow() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return flowCalls;
    }
    LOCLoginAccountInfo lastInfo() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Needs at least one login result, as last() must not be called on an empty list.
        return infos.last();
    }
    QList<int> loginMaxOrderRefs() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return maxOrderRefs;
    }
    QStringList statementContents() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return statements;
    }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex;
    QList<int> results;
    QList<int> errorIds;
    QList<int> maxOrderRefs;
    QList<LOCLoginAccountInfo> infos;
    QStringList flowCalls;
    QStringList statements;
    QList<int> statementErrors;
};

// The login's waits on the steady clock, each sleep kept.
struct SleepRecord
{
    static long long now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static void sleep(int ms)
    {
        {
            // The inner block releases the lock before the sleep; held longer, it would block
            // taken() and other sleepers for the whole pause.
            std::lock_guard<std::mutex> lock(mutex());
            sleeps().append(ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    static QList<int> taken()
    {
        std::lock_guard<std::mutex> lock(mutex());
        return sleeps();
    }
    // The lock and the list are function-local statics because the clock is handed over as plain
    // functions, which have no object to keep them in.
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QList<int> &sleeps()
    {
        static QList<int> s;
        return s;
    }
};

template <class Adapter>
class LOCCTPLoginChainTest : public ::testing::Test
{
protected:
    // A missing python3 skips the test, while a front that fails to start fails it; in both cases
    // the test body does not run.
    void SetUp() override
    {
        if (!PythonSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 missing";
        ASSERT_TRUE(front.start()) << qPrintable(front.errorText());
        noIpLookup.use();
        // The whole chain in milliseconds: a front that takes a query every
        // 100 ms, and says so, and is ready for them at once.
        useFastLoginPacing();
        control("query-rate all 100");
        control("query-ready 0");
        QList<InstrumentModel> instruments;
        // The first pair names its type so that the braced ones after it can convert to it. The
        // overseas contract is listed with its exchange suffix.
        for (const auto &[id, multiple] : {std::pair{"rb2405", 10}, {"m2405", 10}, {"IF2402", 300}, {"GC2404.COMEX", 100}}) {
            InstrumentModel instrument;
            instrument.instrumentID = id;
            instrument.volumeMultiple = multiple;
            instruments.append(instrument);
        }
        // The manager is a singleton, so the list is there for the adapters created later in the
        // test.
        MarketInstrumentManager::instance()->setInstruments(instruments);
    }

    // Also runs after a skipped or failed SetUp. Without it the next test would inherit the clock
    // of the sleep test and this test's pacing.
    void TearDown() override
    {
        LOCCTPLoginPacing::setClock({nullptr, nullptr});
        LOCCTPLoginPacing::reset();
    }

    // Only guards against a hang: a login whose queries are asked again
    // waits for their answers, and takes far longer on a loaded machine.
    static constexpr int kLoginLimitMs = 60000;

    // The front has to confirm a command with OK. A refusal fails the test but returns only from
    // this helper, so the caller runs on.
    void control(const QString &command) { ASSERT_EQ(front.control(command).left(2), "OK") << qPrintable(command); }

    // Returns once the connection is requested, not when the login is done; callers wait with
    // waitLoginResult or waitFor.
    std::unique_ptr<Adapter> connect()
    {
        auto adapter = std::make_unique<Adapter>(&callback);
        // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(adapter->reqConnect(DemoAccount<Adapter>::broker, DemoAccount<Adapter>::user, kDemoPassword,
                                        kDemoAppId, kDemoAuthCode, "vorbek",
                                        {front.frontAddress()}));
        return adapter;
    }

    QStringList requestNames() const
    {
        QStringList names;
        // Keeps the order in which the front lists its requests, which the chain test compares.
        for (const QJsonObject &request : front.receivedAll())
            names.append(request.value("name").toString());
        return names;
    }

    NoPublicIpLookup noIpLookup;
    BrokerFrontProcess front;
    // Adapters hold a plain pointer to this callback. They are locals of the test bodies and so
    // are gone before the fixture's members are destroyed.
    LoginCallback callback;
};

using Adapters = ::testing::Types<LOCKivOuterCTPObject, LOCKivCTPObject, LOCCYDCTPObject, LOCJieYiSiCTPObject,
                                  LOCQuanShangCTPObject, LOCRongHangCTPObject, LOCWenHuaCTPObject>;
// Each test below runs once per adapter type. The fixture is a dependent base there, hence the
// this-> before its members.
TYPED_TEST_SUITE(LOCCTPLoginChainTest, Adapters);

// A refused authentication gives result 3 and a refused login 4. Either way the state is failed, a
// stop is requested and the reason is logged once.
TYPED_TEST(LOCCTPLoginChainTest, RefusalsEndTheAttemptWithTheirCode)
{
    using Expect = VendorExpectations<typename TypeParam::Traits>;
    struct Case
    {
        const char *name;
        const char *control;
        int result;
        // A refused authentication reports -1, while the number passed on for a refused login
        // depends on the vendor.
        int errorId;
        const char *logged;
    };
    const Case cases[] = {
        {"authentication refused", "refuse-auth 63 认证码错误", 3, -1, Expect::authenticateFailed},
        {"login refused", "refuse-login 3 密码错误", 4, Expect::refusedLoginErrorId,
         "返回错误.ErrorID=3, ErrorMsg=密码错误"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        this->control(QString::fromUtf8(c.control));
        LogCapture log;
        // The callback is shared by the cases, so results are counted from here.
        const int before = this->callback.loginResults().size();
        auto adapter = this->connect();
        ASSERT_TRUE(adapter->waitLoginResult(this->kLoginLimitMs));
        ASSERT_EQ(this->callback.loginResults().size(), before + 1);
        EXPECT_EQ(this->callback.loginResults().last(), c.result);
        EXPECT_EQ(this->callback.loginErrorIds().last(), c.errorId);
        EXPECT_EQ(adapter->loginResult.load(), c.result);
        EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateFailed);
        EXPECT_TRUE(adapter->stopRequested.load());
        EXPECT_EQ(log.count(QString::fromUtf8(c.logged)), 1);
        // Both refusals are lifted, whichever was on; otherwise the first would stop the second
        // case before its login.
        this->control("refuse-auth off");
        this->control("refuse-login off");
    }
}

// The login's queries keep the unit's query schedule, and nothing else
// paces them: what else the login sleeps is its quiet waits for the
// broker's returns.
TYPED_TEST(LOCCTPLoginChainTest, TheLoginSleepsOnlyToWaitForQuiet)
{
    // Set before the connection so that the first wait of the login is recorded too.
    LOCCTPLoginPacing::setClock({&SleepRecord::now, &SleepRecord::sleep});
    auto adapter = this->connect();
    ASSERT_TRUE(adapter->waitLoginResult(this->kLoginLimitMs));
    EXPECT_EQ(this->callback.loginResults().last(), 1);
    const QList<int> sleeps = SleepRecord::taken();
    // Without this check an empty list would let the loop below pass without comparing anything.
    EXPECT_FALSE(sleeps.isEmpty()) << "no quiet wait";
    for (int ms : sleeps)
        EXPECT_EQ(ms, LOCCTPLoginPacing::quietMsOf(0)) << "a pause beside the schedule";
}

TYPED_TEST(LOCCTPLoginChainTest, ChainReachesThePostLoginQueriesAndDisconnectStopsThem)
{
    // The funds query never answered keeps the login at the post-login
    // queries.
    this->control("silence ReqQryTradingAccount on");
    // Captured from before the connection, or the line awaited below could be missed.
    LogCapture log;
    auto adapter = this->connect();
    const QString started = QString::fromUtf8("启动账户的登录后数据查询:%1").arg(DemoAccount<TypeParam>::user);
    ASSERT_TRUE(waitFor([&] { return log.count(started) == 1; }, 15000));
    const QStringList chain{"ReqAuthenticate", "ReqUserLogin", "ReqQryInvestor", "ReqQryBrokerTradingParams",
                            "ReqQrySettlementInfo", "ReqQrySettlementInfoConfirm"};
    // Compares only the start of the list, since the queries after the login may already have
    // followed.
    EXPECT_EQ(this->requestNames().mid(0, chain.size()), chain);

    adapter->disconnect();
    // When disconnect returns, the login thread has ended and the result has been delivered, so
    // these checks need no waiting.
    EXPECT_EQ(adapter->loginThreadState.load(), LOCCTPAdapterBase::LoginThreadFinished);
    // Result 10 marks an attempt ended by a stop, as distinct from the codes of the failing
    // queries.
    EXPECT_EQ(this->callback.loginResults(), QList<int>{10});
    EXPECT_EQ(adapter->loginResult.load(), 10);
    EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateDisconnected);
    // The wait was not used before, so the permit of the stopped attempt is still there and a
    // timeout of 0 is enough.
    EXPECT_TRUE(adapter->waitLoginResult(0));
    // Whether the early end is logged depends on the vendor.
    EXPECT_EQ(log.count(QString::fromUtf8("提早结束账户的登录后数据查询:%1").arg(DemoAccount<TypeParam>::user)),
              VendorExpectations<typename TypeParam::Traits>::postLoginEndLine ? 1 : 0);
}

TYPED_TEST(LOCCTPLoginChainTest, StatementQueriedWhenReadyComesWholeFromSplitRecords)
{
    // Logged in at the front, but the chain stops there: the statement
    // answers are the test's.
    this->control("silence ReqQryInvestor on");
    auto adapter = this->connect();
    // The login hangs at ReqQryInvestor, which comes before its own statement query, so the
    // statements counted below are the two asked for here.
    ASSERT_TRUE(haltLoginAtItsFirstQuery(this->front, *adapter, LOCCTPAdapterBase::StateReady));

    // Each after the front takes another query, as the unit sends them.
    ASSERT_TRUE(askInTurn(*adapter, [&] { return adapter->reqQrySettlementInfo(); }));
    // The first statement must be in before the splitting is switched on, as it is the reference
    // for the second.
    ASSERT_TRUE(waitFor([&] { return this->callback.statementContents().size() == 1; }));
    // Records cut inside a character.
    this->control("split-statement 7");
    ASSERT_TRUE(askInTurn(*adapter, [&] { return adapter->reqQrySettlementInfo(); }));
    ASSERT_TRUE(waitFor([&] { return this->callback.statementContents().size() == 2; }));

    const QStringList contents = this->callback.statementContents();
    // Two empty statements would also be equal, so the reference must have content.
    EXPECT_FALSE(contents.at(0).isEmpty());
    EXPECT_EQ(contents.at(1), contents.at(0));
    // Decoding each record by itself would turn the halves of a cut character into replacement
    // characters or question marks. The bytes have to be joined before they are decoded.
    EXPECT_FALSE(contents.at(0).contains(QChar::ReplacementCharacter));
    EXPECT_FALSE(contents.at(0).contains(QLatin1Char('?')));
}

// A query of the login that never gets its answer (left unanswered, or
// answered with an error, each time it is asked) is asked a bounded number of
// times; then the attempt ends with that query's code and its reason.
TYPED_TEST(LOCCTPLoginChainTest, AQueryThatNeverGetsItsAnswerEndsTheLoginAfterItsTries)
{
    struct Case
    {
        const char *control;
        const char *query;
        int result;
        // Null where no separate reason line is checked.
        const char *reason;
    };
    // The first row leaves the front undisturbed and must complete with 1. The others break one
    // query each, by silence or by error 90, and expect its code: for instance 6 for funds, 7 for
    // positions, and 11 for both the investor and the trading parameters.
    const Case cases[] = {
        {nullptr, nullptr, 1, nullptr},
        {"silence ReqQryTradingAccount on", "ReqQryTradingAccount", 6, "由于初始化时查询账户出现了错误，退出登录处理"},
        {"refuse-request ReqQryInvestorPosition 90 查询未就绪", "ReqQryInvestorPosition", 7,
         "由于初始化时查询持仓出现了错误，退出登录处理"},
        {"refuse-request ReqQryOrder 90 查询未就绪", "ReqQryOrder", 8, "由于初始化时查询挂单出现了错误，退出登录处理"},
        {"silence ReqQryTrade on", "ReqQryTrade", 9, "由于初始化时查询成交出现了错误，退出登录处理"},
        {"refuse-request ReqQrySettlementInfo 90 查询未就绪", "ReqQrySettlementInfo", 5, nullptr},
        {"refuse-request ReqQryInvestor 90 查询未就绪", "ReqQryInvestor", 11, nullptr},
        {"refuse-request ReqQryBrokerTradingParams 90 查询未就绪", "ReqQryBrokerTradingParams", 11, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query ? c.query : "complete");
        if (c.control)
            this->control(QString::fromUtf8(c.control));
        LogCapture log;
        const int before = this->callback.loginResults().size();
        // The front is shared by the cases and earlier logins have asked the same query, so the
        // tries are counted from here.
        const int asked = c.query ? this->front.received(c.query).size() : 0;
        auto adapter = this->connect();
        ASSERT_TRUE(adapter->waitLoginResult(this->kLoginLimitMs));
        // One permit per attempt.
        EXPECT_FALSE(adapter->waitLoginResult(0));
        ASSERT_EQ(this->callback.loginResults().size(), before + 1);
        EXPECT_EQ(this->callback.loginResults().last(), c.result);
        EXPECT_EQ(adapter->loginResult.load(), c.result);
        // Result 1 is the one that leaves the adapter ready; the other codes in the table leave it
        // failed.
        EXPECT_EQ(adapter->state.load(),
                  c.result == 1 ? LOCCTPAdapterBase::StateReady : LOCCTPAdapterBase::StateFailed);
        if (c.result == 1) {
            const LOCLoginAccountInfo info = this->callback.lastInfo();
            EXPECT_FALSE(info.tradingAccount.tradingDay.isEmpty());
            EXPECT_TRUE(info.tradingAccount.hasRiskRatio);
            // Some demo accounts hold nothing; for them the list may be empty and the loop below
            // has nothing to check.
            if (DemoAccount<TypeParam>::holdsPositions) {
                EXPECT_FALSE(info.positions.isEmpty());
            }
            for (const LOCInvestorPositionModel &position : info.positions)
                EXPECT_GT(position.openAveragePrice, 0.0) << qPrintable(position.instrumentId);
            // The complete case names no query, and the checks below would use that null pointer.
            continue;
        }
        // The first request counts as a try: five requests in all, not one and five repeats.
        EXPECT_EQ(this->front.received(c.query).size() - asked, 5) << "asked five times";
        // For ReqQryOrder the line begins 登录查询ReqQryOrder5次, the query name followed directly by
        // the number of tries.
        EXPECT_EQ(log.count(QString::fromUtf8("登录查询%1%2次未能完成，退出登录处理").arg(c.query).arg(5)), 1);
        if (c.reason) {
            EXPECT_EQ(log.count(QString::fromUtf8(c.reason)), 1);
        }
        // Both silences and the refusal of this query are lifted whichever was used, so that the
        // next case breaks just its own query.
        this->control("silence ReqQryTradingAccount off");
        this->control("silence ReqQryTrade off");
        this->control(QString("refuse-request %1 off").arg(c.query));
    }
}

// A front not ready for the login's first query (asked too soon after the
// login) answers it ErrorID 90: it is asked again and the login completes.
TYPED_TEST(LOCCTPLoginChainTest, AQueryAskedTooEarlyIsAskedAgain)
{
    // The first query goes 400 ms after the login (a spacing), well within
    // the second the front needs; the third, after two more spacings, well
    // after it.
    this->control("query-rate all 400");
    // With queries at about 400, 800 and 1200 ms after the login, the first two come too early and
    // the third is answered.
    this->control("query-ready 1000");
    auto adapter = this->connect();
    ASSERT_TRUE(adapter->waitLoginResult(this->kLoginLimitMs));
    EXPECT_EQ(this->callback.loginResults(), QList<int>{1});
    // At least 2, not exactly 3, because a slow machine may send the second query after the front
    // has become ready.
    EXPECT_GE(this->front.received("ReqQryInvestor").size(), 2);
}

TYPED_TEST(LOCCTPLoginChainTest, FillSentBeforeItsOrderIsReplayedAfterIt)
{
    // Each kind on a contract its broker trades.
    constexpr bool overseas = TypeParam::Traits::instrumentIdWithExchange;
    const QString broker = overseas ? "7777" : "A,9999";
    const QString contract = overseas ? "GC2404" : "rb2405";
    const double price = overseas ? 2050.0 : 3950.0;
    // A resume point kept in the shared flow folder by another test's front
    // is not this front's, so the login asks from the start.
    const QString user = overseas ? "990002" : "880002";
    // Connects by itself instead of through connect(), because broker and user differ from the
    // demo account.
    auto adapter = std::make_unique<TypeParam>(&this->callback);
    ASSERT_TRUE(adapter->reqConnect(broker, user, kDemoPassword, kDemoAppId, kDemoAuthCode, "vorbek",
                                    {this->front.frontAddress()}));
    ASSERT_TRUE(adapter->waitLoginResult(this->kLoginLimitMs));
    ASSERT_EQ(this->callback.loginResults(), QList<int>{1});
    // A market price 50 below the limit lets the buy order fill at once: 3900 against 3950, or
    // 2000 against 2050 overseas.
    this->control(QString("set-price %1 %2").arg(contract).arg(price - 50));
    // Sent after the login is complete, so it concerns the order inserted next.
    this->control("fill-first");
    ASSERT_TRUE(adapter->reqOrderInsert(contract, "000000000077", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                        price, 2, LOCTradeOrderPriceType_LimitPrice, LOCTradeHedgeType_Speculation));
    // The list is searched for the exact text, so a fill reported without its order does not end
    // this wait.
    ASSERT_TRUE(waitFor([&] { return this->callback.flow().contains("trade"); }))
        << qPrintable(this->callback.flow().join(", "));
    const QStringList flow = this->callback.flow();
    // The order becomes known first; the parked fill then moves the
    // position, completes the order and is reported with its order.
    EXPECT_EQ(flow.first(), "order 1 0");
    const int trade = flow.indexOf("trade");
    // Two entries must precede the fill, or the indexes below would be negative.
    ASSERT_GE(trade, 2);
    // The position already holds the 2 lots bought when the fill is reported.
    EXPECT_EQ(flow.at(trade - 2), "position 1 2");
    EXPECT_EQ(flow.at(trade - 1), "order 0 2");
    EXPECT_FALSE(flow.contains("trade without order"));
}

TYPED_TEST(LOCCTPLoginChainTest, StopDuringThePositionsStepEndsTheAttemptOnce)
{
    this->control("silence ReqQryInvestorPosition on");
    auto adapter = this->connect();
    // The stop must fall into the wait for this answer, so the query has to have reached the front
    // first.
    ASSERT_TRUE(waitFor([&] { return !this->front.received("ReqQryInvestorPosition").isEmpty(); }));
    // The wait for the answer ends at the stop.
    adapter->stopRequested = true;
    // Far shorter than the login limit: the stop itself must end the wait.
    ASSERT_TRUE(adapter->waitLoginResult(5000));
    EXPECT_EQ(this->callback.loginResults(), QList<int>{10});
    // A stop is not a missing answer, so the query is not asked again.
    EXPECT_EQ(this->front.received("ReqQryInvestorPosition").size(), 1);
    adapter->disconnect();
    // The one permit was taken above, and disconnecting must not add another.
    EXPECT_FALSE(adapter->waitLoginResult(0));
}

TYPED_TEST(LOCCTPLoginChainTest, RefusalsInTheChainAndLateResults)
{
    // Driven by hand: a Spi of an adapter that never connected.
    using Traits = typename TypeParam::Traits;
    struct Case
    {
        const char *name;
        // The generic lambdas take this type's own Spi and error record, so one table serves all
        // adapters. A case that does not need the error record ignores it.
        std::function<void(typename TypeParam::Spi &, typename Traits::RspInfoField *)> answer;
        int result;
        int errorId;
        // Applies unless a row names another state, as the stopped one does: its attempt ends
        // without being marked failed.
        int state = LOCCTPAdapterBase::StateFailed;
    };
    const Case cases[] = {
        {"login without record or error", [](auto &spi, auto *) { spi.OnRspUserLogin(nullptr, nullptr, 1, true); }, 4, -1},
        {"login refused", [](auto &spi, auto *info) { spi.OnRspUserLogin(nullptr, info, 1, true); }, 4,
         VendorExpectations<Traits>::refusedLoginErrorId},
        {"stop before the queries start",
         [](auto &spi, auto *) {
             // Set before the answer arrives, so a successful login ends with 10 instead of
             // starting its queries.
             spi.ctpObject->stopRequested = true;
             typename Traits::RspUserLoginField login{};
             spi.OnRspUserLogin(&login, nullptr, 1, true);
         },
         10, -1, LOCCTPAdapterBase::StateLoggingIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Hides the fixture's callback, so each case starts with empty lists and can compare them
        // whole.
        LoginCallback callback;
        TypeParam adapter(&callback);
        // Declared after the adapter it points to, and therefore destroyed before it.
        typename TypeParam::Spi spi(&adapter);
        adapter.state = LOCCTPAdapterBase::StateLoggingIn;
        typename Traits::RspInfoField info{};
        // Reaches the adapter only in the refused case, where the reported number follows the
        // vendor's rule.
        info.ErrorID = 3;
        LogCapture log;
        c.answer(spi, &info);
        EXPECT_EQ(callback.loginResults(), QList<int>{c.result});
        EXPECT_EQ(callback.loginErrorIds(), QList<int>{c.errorId});
        EXPECT_EQ(adapter.state.load(), c.state);
        // A second result of the attempt is only logged.
        spi.loginThread.notifyLoginResult(10, -1);
        EXPECT_EQ(callback.loginResults().size(), 1);
        // Two notifications, one permit: the first wait succeeds at once and the second finds
        // nothing.
        EXPECT_TRUE(adapter.waitLoginResult(0));
        EXPECT_FALSE(adapter.waitLoginResult(0));
        EXPECT_EQ(log.count(QString::fromUtf8("登录结果已经返回")), 1);
    }
    // Also without a callback the attempt's wait ends once.
    TypeParam adapter(nullptr);
    typename TypeParam::Spi spi(&adapter);
    // With no callback there is nobody to tell, but the waiting side must still be released, and
    // again only once.
    spi.loginThread.notifyLoginResult(3, -1);
    spi.loginThread.notifyLoginResult(3, -1);
    EXPECT_TRUE(adapter.waitLoginResult(0));
    EXPECT_FALSE(adapter.waitLoginResult(0));
}

TYPED_TEST(LOCCTPLoginChainTest, MaxOrderRefIsReadAsANumber)
{
    using Traits = typename TypeParam::Traits;
    LoginCallback callback;
    TypeParam adapter(&callback);
    typename TypeParam::Spi spi(&adapter);
    adapter.state = LOCCTPAdapterBase::StateLoggingIn;
    // The login answer is the test's: the login's queries do not start, the
    // attempt ends as stopped, with the answer's numbers.
    adapter.stopRequested = true;
    typename Traits::RspUserLoginField record{};
    // The leading zeros must not make the number octal, and they are lost in the result: 123.
    std::strcpy(record.MaxOrderRef, "000123");
    spi.OnRspUserLogin(&record, nullptr, 1, true);
    EXPECT_EQ(spi.maxOrderRef.load(), 123);
    EXPECT_EQ(callback.loginResults(), QList<int>{10});
    // The number reaches the callback although the attempt ended as stopped.
    EXPECT_EQ(callback.loginMaxOrderRefs(), QList<int>{123});
}

} // namespace
