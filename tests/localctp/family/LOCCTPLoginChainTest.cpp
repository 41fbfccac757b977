#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "DemoAccount.h"
#include "NoPublicIpLookup.h"
#include "support/BrokerFrontProcess.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// What the trading unit would hear of a login and of statement queries.
class LoginCallback : public LOCTraderCallbackBase
{
public:
    void onRspUserLogin(LOCCTPObjectBase *, int, int, int, LOCLoginAccountInfo info, int errorId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        results.append(info.result);
        errorIds.append(errorId);
    }
    void onRspQrySettlementInfo(LOCCTPObjectBase *, LOCSettlementInfo info, int errorId, QString) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        statements.append(info.content);
        statementErrors.append(errorId);
    }
    QList<int> loginResults() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }
    QList<int> loginErrorIds() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return errorIds;
    }
    QStringList statementContents() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return statements;
    }

private:
    mutable std::mutex mutex;
    QList<int> results;
    QList<int> errorIds;
    QStringList statements;
    QList<int> statementErrors;
};

template <class Adapter>
class LOCCTPLoginChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PythonSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 missing";
        ASSERT_TRUE(front.start()) << qPrintable(front.errorText());
        noIpLookup.use();
    }

    void control(const QString &command) { ASSERT_EQ(front.control(command).left(2), "OK") << qPrintable(command); }

    std::unique_ptr<Adapter> connect()
    {
        auto adapter = std::make_unique<Adapter>(&callback);
        EXPECT_TRUE(adapter->reqConnect(DemoAccount<Adapter>::broker, DemoAccount<Adapter>::user, kDemoPassword,
                                        kDemoAppId, kDemoAuthCode, "vorbek",
                                        {front.frontAddress()}));
        return adapter;
    }

    QStringList requestNames() const
    {
        QStringList names;
        for (const QJsonObject &request : front.receivedAll())
            names.append(request.value("name").toString());
        return names;
    }

    NoPublicIpLookup noIpLookup;
    BrokerFrontProcess front;
    LoginCallback callback;
};

using Adapters = ::testing::Types<LOCKivOuterCTPObject, LOCKivCTPObject>;
TYPED_TEST_SUITE(LOCCTPLoginChainTest, Adapters);

TYPED_TEST(LOCCTPLoginChainTest, RefusalsEndTheAttemptWithTheirCode)
{
    struct Case
    {
        const char *name;
        const char *control;
        int result;
        int errorId;
        const char *logged;
    };
    const Case cases[] = {
        {"authentication refused", "refuse-auth 63 认证码错误", 3, -1, "Velkranto服务器认证失败"},
        {"login refused", "refuse-login 3 密码错误", 4, 3, "返回错误.ErrorID=3, ErrorMsg=密码错误"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        this->control(QString::fromUtf8(c.control));
        LogCapture log;
        const int before = this->callback.loginResults().size();
        auto adapter = this->connect();
        ASSERT_TRUE(adapter->waitLoginResult(15000));
        ASSERT_EQ(this->callback.loginResults().size(), before + 1);
        EXPECT_EQ(this->callback.loginResults().last(), c.result);
        EXPECT_EQ(this->callback.loginErrorIds().last(), c.errorId);
        EXPECT_EQ(adapter->loginResult.load(), c.result);
        EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateFailed);
        EXPECT_TRUE(adapter->stopRequested.load());
        EXPECT_EQ(log.count(QString::fromUtf8(c.logged)), 1);
        this->control("refuse-auth off");
        this->control("refuse-login off");
    }
}

TYPED_TEST(LOCCTPLoginChainTest, ChainReachesThePostLoginQueriesAndDisconnectStopsThem)
{
    LogCapture log;
    auto adapter = this->connect();
    ASSERT_TRUE(waitFor([&] { return adapter->loginThreadState.load() == LOCCTPAdapterBase::LoginThreadRunning; }, 15000));
    const QStringList chain{"ReqAuthenticate", "ReqUserLogin", "ReqQryInvestor", "ReqQryBrokerTradingParams",
                            "ReqQrySettlementInfo", "ReqQrySettlementInfoConfirm"};
    EXPECT_EQ(this->requestNames().mid(0, chain.size()), chain);
    EXPECT_EQ(log.count(QString::fromUtf8("启动账户的登录后数据查询:%1").arg(DemoAccount<TypeParam>::user)), 1);

    adapter->disconnect();
    EXPECT_EQ(adapter->loginThreadState.load(), LOCCTPAdapterBase::LoginThreadFinished);
    EXPECT_EQ(this->callback.loginResults(), QList<int>{10});
    EXPECT_EQ(adapter->loginResult.load(), 10);
    EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateDisconnected);
    EXPECT_TRUE(adapter->waitLoginResult(0));
    EXPECT_EQ(log.count(QString::fromUtf8("提早结束账户的登录后数据查询:%1").arg(DemoAccount<TypeParam>::user)), 1);
}

TYPED_TEST(LOCCTPLoginChainTest, UnansweredFundsQueryFailsTheAttempt)
{
    this->control("silence ReqQryTradingAccount on");
    LogCapture log;
    auto adapter = this->connect();
    ASSERT_TRUE(adapter->waitLoginResult(20000));
    EXPECT_EQ(this->callback.loginResults(), QList<int>{6});
    EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateFailed);
    EXPECT_EQ(log.count(QString::fromUtf8("由于初始化时查询账户出现了错误，退出登录处理")), 1);
    EXPECT_EQ(this->front.received("ReqQryTradingAccount").size(), 1);
    EXPECT_TRUE(this->front.received("ReqQryInvestorPosition").isEmpty());
}

TYPED_TEST(LOCCTPLoginChainTest, StatementQueriedWhenReadyComesWholeFromSplitRecords)
{
    // Logged in at the front, but the chain stops there: the statement
    // answers are the test's.
    this->control("silence ReqQryInvestor on");
    auto adapter = this->connect();
    ASSERT_TRUE(waitFor([&] { return !this->front.received("ReqQryInvestor").isEmpty(); }));
    adapter->state = LOCCTPAdapterBase::StateReady;

    ASSERT_TRUE(adapter->reqQrySettlementInfo());
    ASSERT_TRUE(waitFor([&] { return this->callback.statementContents().size() == 1; }));
    // Records cut inside a character.
    this->control("split-statement 7");
    ASSERT_TRUE(adapter->reqQrySettlementInfo());
    ASSERT_TRUE(waitFor([&] { return this->callback.statementContents().size() == 2; }));

    const QStringList contents = this->callback.statementContents();
    EXPECT_FALSE(contents.at(0).isEmpty());
    EXPECT_EQ(contents.at(1), contents.at(0));
    EXPECT_FALSE(contents.at(0).contains(QChar::ReplacementCharacter));
    EXPECT_FALSE(contents.at(0).contains(QLatin1Char('?')));
}

} // namespace
