/*
 * Runs the adapters against a simulated broker front and checks the records that arrive there as
 * well as what the adapters return. The fixture silences the front's answers to the login chain,
 * so a connected adapter stops after its authentication, and the requests that follow are the
 * test's own. Where a finished login would have moved the state on, the test sets it by hand, then
 * asks and reads the record back from the front. Differences between vendors come from
 * VendorExpectations and the adapter's traits. The last tests cover stopping the post-login thread
 * and losing the front.
 */
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "manager/market/MarketInstrumentManager.h"
#include "DemoAccount.h"
#include "NoPublicIpLookup.h"
#include "QueryInTurn.h"
#include "VendorExpectations.h"
#include "support/BrokerFrontProcess.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Counts what reaches the trading unit's side.
class RecordingCallback : public LOCTraderCallbackBase
{
public:
    // The API calls its Spi on a thread of its own, so the count is atomic and the tests poll it.
    void onFrontDisconnected(LOCCTPObjectBase *, int) override { ++disconnects; }
    std::atomic<int> disconnects{0};
};

// The front is a member, so each test has its own, and silenced requests and received counts do
// not carry over to the next. Adapters are locals of the test bodies and are therefore gone before
// the front is.
template <class Adapter>
class LOCCTPAdapterRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and gtest then leaves out the test body, so no test runs
        // without a front.
        if (!PythonSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 missing";
        ASSERT_TRUE(front.start()) << qPrintable(front.errorText());
        // The Spi authenticates once connected and follows every answer of
        // the login chain; left unanswered, the chain goes no further and the
        // requests here are the test's own.
        for (const char *request :
             {"ReqAuthenticate", "ReqUserLogin", "ReqQryInvestor", "ReqQryBrokerTradingParams",
              "ReqQrySettlementInfo", "ReqQrySettlementInfoConfirm", "ReqSettlementInfoConfirm",
              "ReqQryInstrument", "ReqQryTradingAccount", "ReqQryInvestorPosition", "ReqQryOrder",
              "ReqQryTrade", "ReqQryInstrumentMarginRate", "ReqQryInstrumentCommissionRate"})
            ASSERT_EQ(front.control(QString("silence %1 on").arg(request)).left(2), "OK");
        noIpLookup.use();
    }

    // Returns an adapter that is logging in and whose authentication has already reached the
    // front. That request took id 100, so the caller's first request gets 101.
    std::unique_ptr<Adapter> connected(LOCTraderCallbackBase *callback = nullptr)
    {
        // Counted beforehand so that the wait also works for a second adapter at the same front:
        // with one authentication already received, it waits for the second.
        const int authentications = front.received("ReqAuthenticate").size();
        auto adapter = std::make_unique<Adapter>(callback);
        // EXPECT rather than ASSERT, which needs a function returning void. After a failure the
        // adapter is still returned and the test goes on.
        EXPECT_TRUE(adapter->reqConnect(DemoAccount<Adapter>::broker, DemoAccount<Adapter>::user,
                                        kDemoPassword, kDemoAppId, kDemoAuthCode, "vorbek",
                                        {front.frontAddress()}));
        // The Spi authenticates as soon as the front is connected.
        EXPECT_TRUE(waitFor([&] { return front.received("ReqAuthenticate").size() > authentications; }));
        return adapter;
    }

    // The record of the last request the front received, after waiting for
    // the count-th request of that name.
    QJsonObject lastReceived(const QString &name, int count, int *requestId = nullptr)
    {
        QList<QJsonObject> got;
        EXPECT_TRUE(waitFor([&] {
            got = front.received(name);
            return got.size() >= count;
        })) << qPrintable(name);
        // The timeout has already been recorded as a failure; returning an empty record keeps the
        // access below from reading past the end of the list.
        if (got.size() < count)
            return QJsonObject();
        if (requestId)
            *requestId = got.at(count - 1).value("requestId").toInt();
        // Counting starts at 1, so count 3 reads index 2. Taking that entry rather than the newest
        // keeps the answer the same if a further request arrives meanwhile.
        return got.at(count - 1).value("record").toObject();
    }

    // Uses the adapter's own rule, so an account given as "A,9999" is compared as "9999", the id
    // that the requests carry.
    QString brokerId() const { return LOCCTPAdapterBase::brokerIdOf(DemoAccount<Adapter>::broker); }
    QString user() const { return DemoAccount<Adapter>::user; }

    NoPublicIpLookup noIpLookup;
    BrokerFrontProcess front;
};

using Adapters = ::testing::Types<LOCKivOuterCTPObject, LOCKivCTPObject, LOCCYDCTPObject, LOCJieYiSiCTPObject,
                                  LOCQuanShangCTPObject, LOCRongHangCTPObject, LOCWenHuaCTPObject>;
TYPED_TEST_SUITE(LOCCTPAdapterRequestTest, Adapters);

// The authentication goes out by itself on connecting; the login is asked by hand, since the
// silenced chain would never get to it.
TYPED_TEST(LOCCTPAdapterRequestTest, LoginRequestsFromId100WithoutSecretsInTheLog)
{
    LogCapture log;
    auto adapter = this->connected();
    int id = 0;
    QJsonObject auth = this->lastReceived("ReqAuthenticate", 1, &id);
    EXPECT_EQ(id, 100);
    EXPECT_EQ(auth.value("BrokerID").toString(), this->brokerId());
    EXPECT_EQ(auth.value("UserID").toString(), this->user());
    EXPECT_EQ(auth.value("AppID").toString(), "simulator_app");
    EXPECT_EQ(auth.value("UserProductInfo").toString(), "vorbek");
    // The front reports a secret as "***". This shows that a code was filled in, not that it was
    // the right one.
    EXPECT_EQ(auth.value("AuthCode").toString(), "***") << "an auth code was sent";

    EXPECT_TRUE(adapter->reqUserLogin());
    QJsonObject login = this->lastReceived("ReqUserLogin", 1, &id);
    EXPECT_EQ(id, 101);
    EXPECT_EQ(login.value("UserID").toString(), this->user());
    EXPECT_EQ(login.value("Password").toString(), "***") << "a password was sent";
    using Expect = VendorExpectations<typename TypeParam::Traits>;
    // The front's record holds only the fields that were filled, so its key list shows what was
    // sent. QJsonObject keeps its keys sorted, hence the alphabetical order here.
    if (!Expect::loginSendsTerminal) {
        // Broker, user and password only, though product info is set.
        EXPECT_EQ(QStringList(login.keys()), (QStringList{"BrokerID", "Password", "UserID"}));
    } else if (Expect::clientAddressSent) {
        EXPECT_EQ(login.value("ClientIPAddress").toString(), "0.0.0.0");
        EXPECT_FALSE(login.value("MacAddress").toString().isEmpty());
        EXPECT_EQ(login.value("UserProductInfo").toString(), "vorbek");
    } else {
        EXPECT_EQ(login.value("ClientIPAddress").toString(), "");
        EXPECT_EQ(login.value("MacAddress").toString(), "");
    }

    // Routine lines: the fixed text, or the name and values for vendors that
    // log them.
    if (TypeParam::Traits::logsRequestValues) {
        // User and broker id stand together without a bar in this line: user 880001 at broker 8888
        // would give reqUserLogin|8800018888|880001.
        EXPECT_EQ(log.count(QString("reqUserLogin|%1%2|%1").arg(this->user(), this->brokerId())), 1);
    }
    if (TypeParam::Traits::logsRequestValues) {
        EXPECT_EQ(log.count(QString("reqAuthenticate|%1|%2|%1|simulator_app|******|vorbek")
                                .arg(this->user(), this->brokerId())),
                  1);
    }
    else
        EXPECT_EQ(log.count(QString::fromUtf8("发送登录请求成功")), 1);
    // Checked after both requests, so the search covers the lines of the connect, the
    // authentication and the login.
    EXPECT_EQ(log.count(kDemoPassword), 0);
    EXPECT_EQ(log.count(kDemoAuthCode), 0);
    EXPECT_EQ(log.count(QString("调用reqUserLogin开始，账户名为%1").arg(this->user())), Expect::loginRequestLine ? 1 : 0);
}

// Each row sends one query and compares the whole record received, so a field filled without need
// fails just as a missing one does.
TYPED_TEST(LOCCTPAdapterRequestTest, QueriesFillOnlyTheirFields)
{
    using Expect = VendorExpectations<typename TypeParam::Traits>;
    auto adapter = this->connected();
    const QString user = this->user();
    const QString broker = this->brokerId();
    // The investor of a query given none, and of position and margin-rate
    // queries, by vendor; the exchange of a margin-rate query likewise.
    const QJsonObject ownInvestor = Expect::namesOwnInvestor ? QJsonObject{{"InvestorID", user}} : QJsonObject();
    // Adds the fields of one record to a copy of another, replacing any of the same name. The
    // table uses it to lay the vendor-dependent fields over the fixed ones.
    const auto with = [](QJsonObject record, const QJsonObject &more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            record.insert(it.key(), it.value());
        return record;
    };
    const QJsonObject rbExchange = Expect::sendsExchange ? QJsonObject{{"ExchangeID", "SHFE"}} : QJsonObject();
    // A margin-rate query is given no exchange. The SHFE that some vendors send with it comes from
    // this entry in the shared instrument manager.
    InstrumentModel rb;
    rb.instrumentID = "rb2405";
    rb.exchange = "SHFE";
    rb.volumeMultiple = 10;
    MarketInstrumentManager::instance()->setInstruments({rb});
    struct Case
    {
        const char *name;
        std::function<LOCRequestOutcome()> call;
        const char *request;
        QJsonObject record;
    };
    LOCCTPAdapterBase *a = adapter.get();
    // A hedge code the adapter does not know leaves HedgeFlag out, but the query still goes. With
    // no instrument given there is no exchange to look up, so that row expects none from any
    // vendor.
    const Case cases[] = {
        {"investor", [a] { return a->reqQryInvestor(); }, "ReqQryInvestor", {{"BrokerID", broker}}},
        {"statement", [a] { return a->reqQrySettlementInfo(); }, "ReqQrySettlementInfo",
         {{"BrokerID", broker}, {"InvestorID", user}}},
        {"day statement", [a] { return a->reqQryDayOrMonthSettlementInfo("202401"); },
         "ReqQrySettlementInfo", {{"BrokerID", broker}, {"InvestorID", user}, {"TradingDay", "202401"}}},
        {"trading params", [a] { return a->reqQryBrokerTradingParams(); }, "ReqQryBrokerTradingParams",
         {{"BrokerID", broker}, {"InvestorID", user}}},
        {"confirmation, own user", [a] { return a->reqQrySettlementInfoConfirm(QString()); },
         "ReqQrySettlementInfoConfirm", {{"BrokerID", broker}, {"InvestorID", user}}},
        {"confirmation, other investor", [a] { return a->reqQrySettlementInfoConfirm("77"); },
         "ReqQrySettlementInfoConfirm", {{"BrokerID", broker}, {"InvestorID", "77"}}},
        {"funds without broker", [a] { return a->reqQryTradingAccount(QString()); },
         "ReqQryTradingAccount", ownInvestor},
        {"funds of an investor", [a] { return a->reqQryTradingAccount("880001"); },
         "ReqQryTradingAccount", {{"InvestorID", "880001"}}},
        {"positions, all empty", [a] { return a->reqQryInvestorPosition(QString()); },
         "ReqQryInvestorPosition", ownInvestor},
        {"positions of one instrument", [a] { return a->reqQryInvestorPosition("m2405"); },
         "ReqQryInvestorPosition", with({{"InstrumentID", "m2405"}}, ownInvestor)},
        {"margin, speculation", [a] { return a->reqQryInstrumentMarginRate("rb2405", LOCTradeHedgeType_Speculation); },
         "ReqQryInstrumentMarginRate",
         with(with({{"InstrumentID", "rb2405"}, {"HedgeFlag", "1"}}, ownInvestor), rbExchange)},
        {"margin, unknown hedge", [a] { return a->reqQryInstrumentMarginRate("rb2405", LOCTradeHedgeType('4')); },
         "ReqQryInstrumentMarginRate", with(with({{"InstrumentID", "rb2405"}}, ownInvestor), rbExchange)},
        {"margin, all instruments", [a] { return a->reqQryInstrumentMarginRate(QString(), LOCTradeHedgeType_Speculation); },
         "ReqQryInstrumentMarginRate", with({{"HedgeFlag", "1"}}, ownInvestor)},
        {"commission", [a] { return a->reqQryInstrumentCommissionRate("m2405"); },
         "ReqQryInstrumentCommissionRate", {{"InstrumentID", "m2405"}}},
        {"orders", [a] { return a->reqQryOrder(QString()); }, "ReqQryOrder", ownInvestor},
        {"orders of an investor", [a] { return a->reqQryOrder("880009"); }, "ReqQryOrder", {{"InvestorID", "880009"}}},
        {"trades", [a] { return a->reqQryTrade(QString()); }, "ReqQryTrade", ownInvestor},
        {"trades", [a] { return a->reqQryTrade("880001"); }, "ReqQryTrade", {{"InvestorID", "880001"}}},
        {"instruments", [a] { return a->reqQryInstrument(QString()); }, "ReqQryInstrument", {}},
    };
    // A vendor without the commission query refuses it at once, taking no
    // request id.
    const bool commissionSent = VendorExpectations<typename TypeParam::Traits>::commissionQuerySent;
    if (!commissionSent) {
        EXPECT_FALSE(a->reqQryInstrumentCommissionRate("m2405"));
        EXPECT_EQ(a->requestId.load(), 101);
    }
    // The authentication took 100.
    int expectedId = 101;
    // Counts rows by request name, as several rows share one: the second funds row has to wait for
    // the second ReqQryTradingAccount, not find the first again.
    QMap<QString, int> seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Skipped before an id is counted, so the expected ids stay in step for vendors without
        // this query.
        if (!commissionSent && QString(c.request) == "ReqQryInstrumentCommissionRate")
            continue;
        // The front takes one query a second, one at a time (these go
        // unanswered): each waits as the unit would.
        ASSERT_TRUE(askInTurn(*a, c.call));
        int id = 0;
        const QJsonObject record = this->lastReceived(c.request, ++seen[c.request], &id);
        // All kinds of query draw on one sequence of ids. An extra request anywhere would shift
        // the id of every row after it.
        EXPECT_EQ(id, expectedId++);
        EXPECT_EQ(record, c.record);
    }
    // An empty day asks nothing and takes no id.
    EXPECT_FALSE(adapter->reqQryDayOrMonthSettlementInfo(QString()));
    EXPECT_EQ(adapter->requestId.load(), expectedId);
}

// Queries and cancels must shorten an instrument id in the same way, so each text goes out through
// both.
TYPED_TEST(LOCCTPAdapterRequestTest, InstrumentIdsAreCutAtTheVendorWidthWithoutSplittingACharacter)
{
    const int width = VendorExpectations<typename TypeParam::Traits>::instrumentBytes;
    auto adapter = this->connected();
    // The silenced login never gets to this state, and a cancel is refused while logging in.
    adapter->state = LOCCTPAdapterBase::StateReady;
    // 40 + 48 = 88 characters. A vendor width of 88 or more would leave this text uncut, and the
    // row would no longer test the cut.
    const QString ascii = QString("abcdefghij").repeated(4) + QString("klmnopqrstuvwxyz").repeated(3);
    // One ASCII byte and then two bytes per character in GB18030: a cut
    // within a character takes the character out whole.
    const QString chinese = "a" + QString::fromUtf8("螺纹").repeated(40);
    struct Case
    {
        const char *name;
        QString sent;
        QString received;
    };
    // The last row's expected length counts characters: the one-byte "a", then as many two-byte
    // characters as fit whole. A width of 30 would give 1 + 29 / 2 = 15 characters in 29 bytes,
    // the 30th byte being too little for another.
    const Case cases[] = {
        {"short", "rb2405", "rb2405"},
        {"with exchange", "rb2405.SHFE", "rb2405.SHFE"},
        {"ascii", ascii, ascii.left(width)},
        {"two-byte characters", chinese, chinese.left(1 + (width - 1) / 2)},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the query has to wait for its turn at the front; the cancel goes out directly.
        ASSERT_TRUE(askInTurn(*adapter, [&] { return adapter->reqQryInvestorPosition(c.sent); }));
        ASSERT_TRUE(adapter->reqOrderAction("1|2|000000000003", c.sent));
        ++sent;
        EXPECT_EQ(this->lastReceived("ReqQryInvestorPosition", sent).value("InstrumentID").toString(),
                  c.received);
        EXPECT_EQ(this->lastReceived("ReqOrderAction", sent).value("InstrumentID").toString(), c.received);
    }
}

// A request refused by the state must use no id and reach no front. The log gives states as
// numbers: 0 is idle, 1 logging in and 3 failed.
TYPED_TEST(LOCCTPAdapterRequestTest, StateGuardsRefuseWithoutSending)
{
    LogCapture log;
    TypeParam idle(nullptr);
    EXPECT_FALSE(idle.reqUserLogin());
    EXPECT_FALSE(idle.reqSettlementInfoConfirm());
    EXPECT_FALSE(idle.reqQryOrder(QString()));
    EXPECT_EQ(log.count(QString::fromUtf8("状态错误。当前状态为:0")), 3);
    EXPECT_EQ(idle.requestId.load(), 100);

    auto adapter = this->connected();
    EXPECT_FALSE(adapter->reqConnect("9999", "880001", kDemoPassword, "", "", "", {this->front.frontAddress()}));
    EXPECT_FALSE(adapter->reqOrderInsert("rb2405", "1", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                         3900, 1, LOCTradeOrderPriceType_LimitPrice,
                                         LOCTradeHedgeType_Speculation));
    EXPECT_FALSE(adapter->reqOrderAction("1|1|000000000001", "rb2405"));
    EXPECT_EQ(log.count(QString::fromUtf8("状态错误。当前状态为:1")), 3);
    // A failed login also shuts out requests that are allowed while logging in, such as the login
    // itself and the funds query.
    adapter->state = LOCCTPAdapterBase::StateFailed;
    EXPECT_FALSE(adapter->reqUserLogin());
    EXPECT_FALSE(adapter->reqQryTradingAccount(QString()));
    EXPECT_EQ(log.count(QString::fromUtf8("状态错误。当前状态为:3")), 2);
    // Only the authentication has taken an id; none of the refusals did.
    EXPECT_EQ(adapter->requestId.load(), 101);
    EXPECT_TRUE(this->front.received("ReqOrderInsert").isEmpty());
    EXPECT_TRUE(this->front.received("ReqOrderAction").isEmpty());
}

// Here the state allows the requests and the API itself turns them down. Its return code has to
// reach the log, and the caller has to see the request as not sent.
TYPED_TEST(LOCCTPAdapterRequestTest, ApiRefusalIsLoggedWithItsCode)
{
    LogCapture log;
    // Nothing listens there: the library never connects and refuses requests.
    TypeParam adapter(nullptr);
    ASSERT_TRUE(adapter.reqConnect("9999", "880001", kDemoPassword, "", "", "", {"127.0.0.1:1"}));
    EXPECT_FALSE(adapter.reqAuthenticate());
    EXPECT_FALSE(adapter.reqQryInvestorPosition(QString()));
    EXPECT_EQ(log.count(QString::fromUtf8("发送用户登录认证请求失败, 返回代码-1")), 1);
    EXPECT_EQ(log.count(QString::fromUtf8("发送投资者持仓查询请求失败, 返回代码-1")), 1);
    // A refused request still used its id.
    EXPECT_EQ(adapter.requestId.load(), 102);
}

// An unknown direction or price type refuses the whole order, whereas an unknown offset or hedge
// is sent as an empty field.
TYPED_TEST(LOCCTPAdapterRequestTest, OrderInsertSendsTheCodesOrRefuses)
{
    LogCapture log;
    auto adapter = this->connected();
    ASSERT_TRUE(adapter->reqUserLogin());
    // What the login chain sets when the post-login queries are done.
    adapter->state = LOCCTPAdapterBase::StateReady;
    struct Case
    {
        const char *name;
        // Plain numbers, cast to the enums at the call, so that a row can try codes the adapter
        // does not know. The codes are characters: '0' is 48 and a valid direction, while the
        // number 0 is refused.
        int direction, offset, priceType, hedge;
        bool sent;
        const char *expectDirection, *expectOffset, *expectPriceType, *expectHedge;
    };
    const Case cases[] = {
        {"limit buy open", '0', '0', '2', '1', true, "0", "0", "2", "1"},
        {"market sell close", '1', '1', '1', '2', true, "1", "1", "1", "2"},
        {"best price close today", '0', '3', '3', '3', true, "0", "3", "3", "3"},
        {"last price, market maker", '1', '6', '4', '5', true, "1", "6", "4", "5"},
        {"unknown offset and hedge stay empty", '0', '7', '2', '4', true, "0", "", "2", ""},
        {"direction 2 refused", '2', '0', '2', '1', false, "", "", "", ""},
        {"direction 0 as number refused", 0, '0', '2', '1', false, "", "", "", ""},
        {"price type 5 refused", '0', '0', '5', '1', false, "", "", "", ""},
        {"price type 0 refused", '0', '0', '0', '1', false, "", "", "", ""},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Authentication and login took 100 and 101, so the first order goes out as 102. A refused
        // row must leave the counter where it was.
        const int idBefore = adapter->requestId.load();
        // Twelve digits padded with zeros, so the first order is 000000000001. The number rises
        // only when an order was sent, so the row after a refusal uses the same reference again.
        const QString ref = QStringLiteral("%1").arg(sent + 1, 12, 10, QLatin1Char('0'));
        const bool ok = adapter
                            ->reqOrderInsert("rb2405", ref, LOCTradeDirectionType(c.direction),
                                             LOCTradeOffsetType(c.offset), 3901.5, 2,
                                             LOCTradeOrderPriceType(c.priceType), LOCTradeHedgeType(c.hedge))
                            .sent();
        EXPECT_EQ(ok, c.sent);
        if (!c.sent) {
            EXPECT_EQ(adapter->requestId.load(), idBefore);
            // Nothing arrives for a refused row; waiting for its record would only time out and
            // fail.
            continue;
        }
        int id = 0;
        const QJsonObject r = this->lastReceived("ReqOrderInsert", ++sent, &id);
        EXPECT_EQ(id, idBefore);
        EXPECT_EQ(r.value("BrokerID").toString(), this->brokerId());
        EXPECT_EQ(r.value("InvestorID").toString(), this->user());
        // An order leaves UserID empty and names the account as investor only; a cancel fills in
        // both.
        EXPECT_FALSE(r.contains("UserID"));
        EXPECT_EQ(r.value("InstrumentID").toString(), "rb2405");
        EXPECT_EQ(r.value("OrderRef").toString(), ref);
        EXPECT_EQ(r.value("Direction").toString(), c.expectDirection);
        EXPECT_EQ(r.value("CombOffsetFlag").toString(), c.expectOffset);
        EXPECT_EQ(r.value("OrderPriceType").toString(), c.expectPriceType);
        EXPECT_EQ(r.value("CombHedgeFlag").toString(), c.expectHedge);
        EXPECT_EQ(r.value("LimitPrice").toDouble(), 3901.5);
        EXPECT_EQ(r.value("VolumeTotalOriginal").toInt(), 2);
        // From here on the values are the same for every row, whatever its price type. In the CTP
        // API they mean an order good for the day, for any volume, active at once and not a forced
        // close.
        EXPECT_EQ(r.value("TimeCondition").toString(), "3");
        EXPECT_EQ(r.value("VolumeCondition").toString(), "1");
        EXPECT_EQ(r.value("MinVolume").toInt(), 1);
        EXPECT_EQ(r.value("ContingentCondition").toString(), "1");
        EXPECT_EQ(r.value("ForceCloseReason").toString(), "0");
        EXPECT_EQ(r.value("StopPrice").toDouble(), 0.0);
        EXPECT_EQ(r.value("IsAutoSuspend").toInt(), 0);
        EXPECT_EQ(r.value("UserForceClose").toInt(), 0);
    }
    // Codes are logged as their numbers.
    if (TypeParam::Traits::logsRequestValues) {
        // This is the first row's order: direction '0' and offset '0' appear as 48|48, price type
        // '2' as 50 and hedge '1' as 49, with price and volume in between.
        EXPECT_EQ(log.count(QString("reqOrderInsert|%1|rb2405|000000000001|48|48|3901.5|2|50|49").arg(this->user())),
                  1);
    }
    // The table holds two rows of each refused kind; adding another changes these counts.
    EXPECT_EQ(log.count(QString::fromUtf8("报单方向无效，拒绝报单")), 2);
    EXPECT_EQ(log.count(QString::fromUtf8("报单价格类型无效，拒绝报单")), 2);
}

// Vendors that round do so to three decimals, for market orders as well as limit orders; the
// others must pass the price on untouched.
TYPED_TEST(LOCCTPAdapterRequestTest, LimitPricesGoOutAsTheVendorRoundsThem)
{
    auto adapter = this->connected();
    ASSERT_TRUE(adapter->reqUserLogin());
    adapter->state = LOCCTPAdapterBase::StateReady;
    const bool rounds = VendorExpectations<typename TypeParam::Traits>::roundsPrice;
    // Exact binary halves (1.0625, 0.5625, 2.6875) and values next to a half
    // either way; any price type is rounded.
    const double prices[] = {12.34567, 100, 0, 1.0625, -1.0625, 0.5625, 2.6875, 2.0005, 0.1235, 3901.5, 1e-4};
    int sent = 0;
    for (const double price : prices) {
        SCOPED_TRACE(price);
        for (const auto priceType : {LOCTradeOrderPriceType_LimitPrice, LOCTradeOrderPriceType_AnyPrice}) {
            const QString ref = QStringLiteral("%1").arg(sent + 1, 12, 10, QLatin1Char('0'));
            ASSERT_TRUE(adapter->reqOrderInsert("rb2405", ref, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open,
                                                price, 1, priceType, LOCTradeHedgeType_Speculation));
            char printed[64];
            std::snprintf(printed, sizeof printed, "%.3f", price);
            // Printing and reading back gives the double nearest to the rounded text. An exact
            // half goes to the even digit where printf rounds that way, as glibc does: 1.0625
            // becomes 1.062, while 2.6875 becomes 2.688. 2.0005 has no exact binary form, so the
            // side its stored value lies on decides.
            const double expected = rounds ? std::strtod(printed, nullptr) : price;
            const QJsonObject r = this->lastReceived("ReqOrderInsert", ++sent);
            EXPECT_EQ(r.value("LimitPrice").toDouble(), expected);
        }
    }
}

// The key reads session|front|order reference. At least three parts are needed and a fourth is
// ignored. A session or front that is not a number is sent as 0, and a front may be negative.
TYPED_TEST(LOCCTPAdapterRequestTest, CancelSplitsTheOrderKey)
{
    LogCapture log;
    auto adapter = this->connected();
    adapter->state = LOCCTPAdapterBase::StateReady;
    struct Case
    {
        const char *key;
        bool sent;
        int session, front;
        const char *orderRef;
    };
    const Case cases[] = {
        {"1|-5|000000000012", true, 1, -5, "000000000012"},
        {"x|y|7", true, 0, 0, "7"},
        {"1|2|3|4", true, 1, 2, "3"},
        {"1|2", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(adapter->reqOrderAction(c.key, "rb2405").sent(), c.sent);
        if (!c.sent)
            continue;
        const QJsonObject r = this->lastReceived("ReqOrderAction", ++sent);
        EXPECT_EQ(r.value("SessionID").toInt(), c.session);
        EXPECT_EQ(r.value("FrontID").toInt(), c.front);
        EXPECT_EQ(r.value("OrderRef").toString(), c.orderRef);
        EXPECT_EQ(r.value("ActionFlag").toString(), "0");
        EXPECT_EQ(r.value("InstrumentID").toString(), "rb2405");
        EXPECT_EQ(r.value("BrokerID").toString(), this->brokerId());
        EXPECT_EQ(r.value("InvestorID").toString(), this->user());
        EXPECT_EQ(r.value("UserID").toString(), this->user());
    }
    // One line each for the key with two parts and the empty key.
    EXPECT_EQ(log.count(QString::fromUtf8("撤单的报单编号格式错误")), 2);
}

// Disconnect raises stopRequested and then has to wait until the thread's work has returned, since
// that work may still be using the adapter.
TYPED_TEST(LOCCTPAdapterRequestTest, DisconnectWaitsForThePostLoginThread)
{
    auto adapter = this->connected();
    // Set on the adapter's thread and read on the test's, hence atomic.
    std::atomic<bool> sawStop{false};
    std::atomic<bool> running{false};
    LOCCTPAdapterBase *a = adapter.get();
    adapter->startPostLoginThread(this->user(), [&, a] {
        running = true;
        while (!a->stopRequested.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The pause after the stop request gives away a disconnect that merely raises the flag: it
        // would return while sawStop is still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sawStop = true;
    });
    // The work must have begun first; a disconnect that comes before the thread starts cancels it,
    // as the next test shows.
    ASSERT_TRUE(waitFor([&] { return running.load(); }));
    adapter->disconnect();
    EXPECT_TRUE(sawStop.load()) << "disconnect returned before the thread finished";
    EXPECT_EQ(adapter->loginThreadState.load(), LOCCTPAdapterBase::LoginThreadFinished);
    // The API stays: a later disconnect and the destructor go on at once.
    adapter->disconnect();
}

// Once disconnect has come first, the post-login work must never run: a later start finds the
// cancelled state, logs it as -1 and gives up.
TYPED_TEST(LOCCTPAdapterRequestTest, DisconnectBeforeThePostLoginThreadCancelsIt)
{
    LogCapture log;
    auto adapter = this->connected();
    adapter->disconnect();
    EXPECT_EQ(adapter->loginThreadState.load(), LOCCTPAdapterBase::LoginThreadCancelled);
    std::atomic<bool> ran{false};
    adapter->startPostLoginThread(this->user(), [&] { ran = true; });
    EXPECT_TRUE(waitFor([&] { return log.count(QString::fromUtf8("线程状态已经为:-1")) == 1; }));
    adapter.reset();
    // Read only after the adapter is gone, when the work has had its last chance to run.
    EXPECT_FALSE(ran.load());
}

// Three adapters in turn meet a dropped connection: one with its callback set, one whose callback
// was taken away before, and one already deleted.
TYPED_TEST(LOCCTPAdapterRequestTest, FrontLossReachesTheUnitButNothingAfterRelease)
{
    // The callbacks are declared outside the blocks and so outlive their adapters. A call that
    // comes too late is then counted rather than made on a dead object.
    RecordingCallback callback;
    {
        auto adapter = this->connected(&callback);
        ASSERT_EQ(this->front.control("drop").left(2), "OK");
        EXPECT_TRUE(waitFor([&] { return callback.disconnects.load() == 1; }));
        EXPECT_EQ(adapter->state.load(), LOCCTPAdapterBase::StateDisconnected);
    }
    RecordingCallback released;
    {
        auto adapter = this->connected(&released);
        adapter->setTraderCallback(nullptr);
        ASSERT_EQ(this->front.control("drop").left(2), "OK");
        // The Spi still marks the loss, but tells nobody.
        EXPECT_TRUE(waitFor([&] { return adapter->state.load() == LOCCTPAdapterBase::StateDisconnected; }));
    }
    EXPECT_EQ(released.disconnects.load(), 0);
    RecordingCallback deleted;
    {
        auto adapter = this->connected(&deleted);
    }
    // Released with the callback still set: the front loses the session, and
    // nothing reaches the callback (or the freed Spi) afterwards.
    ASSERT_EQ(this->front.control("drop").left(2), "OK");
    // The zero below says something only once the front has no session left, so the test waits for
    // that first.
    EXPECT_TRUE(waitFor([&] { return this->front.status().value("sessions").toArray().isEmpty(); }));
    EXPECT_EQ(deleted.disconnects.load(), 0);
    // Still one: the later drops did not reach the first callback, whose adapter is gone.
    EXPECT_EQ(callback.disconnects.load(), 1);
}

} // namespace
