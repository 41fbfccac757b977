/*
 * Checks the request records one adapter sends by reading back what a simulated front received.
 * The fixture silences the investor query before connecting, which holds the login there, so that
 * later queries come from the tests alone. The table-driven tests send a request per case, wait
 * for the matching record by its running number and compare its fields. That numbering depends on
 * no other request of the same name reaching the front. A separate short test covers the factory
 * and the two request intervals.
 */
#include "localctp/localunit/LOCCTPObjectFactory.h"
#include "localctp/localunit/LOCCTPObjectType.h"
#include "localctp/wenhua/LOCWenHuaCTPObject.h"
#include "localctp/wenhua/WenHuaCTPObjects.h"
#include "WenHuaInstruments.h"
#include "localctp/family/HaltedLogin.h"
#include "localctp/family/QueryInTurn.h"
#include "support/BrokerFrontProcess.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(WenHuaCTPObjectsTest, KindSixIsTheWHAdapter)
{
    installWenHuaCTPObjects();
    auto adapter = LOCCTPObjectFactory::create(LOCCTPObjectType_WenHua, nullptr);
    ASSERT_NE(dynamic_cast<LOCWenHuaCTPObject *>(adapter.get()), nullptr);
    EXPECT_EQ(adapter->getOrderInsertInterval(), 200);
    EXPECT_EQ(adapter->getQueryInterval(), 400);
    // Empties the kind's slot in the shared factory again.
    LOCCTPObjectFactory::install(LOCCTPObjectType_WenHua, nullptr);
}

// A WH adapter logged in at the front up to the investor query, which the
// front leaves unanswered: the requests here are the test's own.
class LOCWenHuaCTPObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PythonSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "python3 missing";
        ASSERT_TRUE(front.start()) << qPrintable(front.errorText());
        // Has to precede the connect: a login that went past this query would send queries of its
        // own and shift the counts last() relies on.
        ASSERT_EQ(front.control("silence ReqQryInvestor on").left(2), "OK");
        // The second instrument has an exchange name of eleven characters, longer than the
        // record's field holds.
        useWenHuaInstruments({{"rb2405", "SHFE"}, {"zz905", "ABCDEFGHIJK"}});
        ASSERT_TRUE(adapter.reqConnect("9999", "880001", "sim123456", "simulator_app", "0000000000000000", "vorbek",
                                       {front.frontAddress()}));
        ASSERT_TRUE(haltLoginAtItsFirstQuery(front, adapter, LOCCTPAdapterBase::StateReady));
    }

    // Counts from 1: last(name, 2) waits until two such requests have arrived and returns the
    // second. On a timeout it records a failure and returns an empty object, so the caller's
    // comparisons run on without reading past the list.
    QJsonObject last(const QString &name, int count)
    {
        EXPECT_TRUE(waitFor([&] { return front.received(name).size() >= count; })) << qPrintable(name);
        const QList<QJsonObject> got = front.received(name);
        return got.size() >= count ? got.at(count - 1).value("record").toObject() : QJsonObject();
    }

    BrokerFrontProcess front;
    // Made before the library's thread logs anything: the logger's callback
    // list is not guarded against a capture starting while others log.
    LogCapture log;
    // Last member, so destroyed first, while the log and the front it talks to still exist.
    LOCWenHuaCTPObject adapter{nullptr};
};

TEST_F(LOCWenHuaCTPObjectTest, OrdersAndMarginQueriesCarryTheInstrumentsExchange)
{
    struct Case
    {
        const char *name;
        const char *instrument;
        // Absent: no ExchangeID in the record.
        const char *exchange;
        bool logged;
    };
    // The exchange field takes eight characters and a terminating zero, so ABCDEFGHIJK arrives as
    // ABCDEFGH.
    const Case cases[] = {
        {"known instrument", "rb2405", "SHFE", false},
        {"unknown instrument: logged, sent without", "xx9999", nullptr, true},
        {"exchange cut to the field", "zz905", "ABCDEFGH", false},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString missing = QString::fromUtf8("无法获取合约:%1的基本信息").arg(c.instrument);
        const int missingBefore = log.count(missing);
        ASSERT_TRUE(adapter.reqOrderInsert(c.instrument, "000000000001", LOCTradeDirectionType_Buy,
                                           LOCTradeOffsetType_Open, 100.0, 1, LOCTradeOrderPriceType_LimitPrice,
                                           LOCTradeHedgeType_Speculation));
        // The front takes one query a second, one at a time: each waits as
        // the unit would.
        ASSERT_TRUE(
            askInTurn(adapter, [&] { return adapter.reqQryInstrumentMarginRate(c.instrument, LOCTradeHedgeType_Speculation); }));
        // One order and one margin query go out per case, so the same number finds both records.
        ++sent;
        for (const QJsonObject &record : {last("ReqOrderInsert", sent), last("ReqQryInstrumentMarginRate", sent)}) {
            EXPECT_EQ(record.value("InstrumentID").toString(), c.instrument);
            EXPECT_EQ(record.value("InvestorID").toString(), "880001");
            EXPECT_EQ(record.contains("ExchangeID"), c.exchange != nullptr);
            if (c.exchange) {
                EXPECT_EQ(record.value("ExchangeID").toString(), c.exchange);
            }
        }
        // The order and the margin query each look the instrument up, so an unknown one is logged
        // twice.
        EXPECT_EQ(log.count(missing) - missingBefore, c.logged ? 2 : 0);
    }
    EXPECT_EQ(log.count(QString::fromUtf8("发送报单录入请求失败")), 0);
    // Without an instrument there is nothing to look up.
    const int lookupsFailed = log.count(QString::fromUtf8("无法获取合约"));
    ASSERT_TRUE(askInTurn(adapter, [&] { return adapter.reqQryInstrumentMarginRate(QString(), LOCTradeHedgeType_Speculation); }));
    const QJsonObject all = last("ReqQryInstrumentMarginRate", sent + 1);
    // Comparing the whole record also proves that InstrumentID and ExchangeID are absent.
    EXPECT_EQ(all, (QJsonObject{{"InvestorID", "880001"}, {"HedgeFlag", "1"}}));
    EXPECT_EQ(log.count(QString::fromUtf8("无法获取合约")), lookupsFailed);
}

TEST_F(LOCWenHuaCTPObjectTest, AccountQueriesNameTheirInvestorOrTheOwnUser)
{
    struct Case
    {
        const char *name;
        std::function<LOCRequestOutcome(LOCWenHuaCTPObject &)> call;
        const char *request;
        const char *investor;
    };
    // An empty investor falls back to the login user 880001. For positions the argument does not
    // become the investor: with 770001 given, the record still names 880001.
    const Case cases[] = {
        {"funds, none given", [](auto &a) { return a.reqQryTradingAccount(QString()); }, "ReqQryTradingAccount", "880001"},
        {"funds, given", [](auto &a) { return a.reqQryTradingAccount("770001"); }, "ReqQryTradingAccount", "770001"},
        {"orders, none given", [](auto &a) { return a.reqQryOrder(QString()); }, "ReqQryOrder", "880001"},
        {"orders, given", [](auto &a) { return a.reqQryOrder("770001"); }, "ReqQryOrder", "770001"},
        {"trades, none given", [](auto &a) { return a.reqQryTrade(QString()); }, "ReqQryTrade", "880001"},
        {"trades, given", [](auto &a) { return a.reqQryTrade("770001"); }, "ReqQryTrade", "770001"},
        {"positions, all", [](auto &a) { return a.reqQryInvestorPosition(QString()); }, "ReqQryInvestorPosition", "880001"},
        {"positions, one", [](auto &a) { return a.reqQryInvestorPosition("770001"); }, "ReqQryInvestorPosition", "880001"},
    };
    // Requests seen so far per name, as received() keeps the earlier cases' records: the second
    // funds case reads the second ReqQryTradingAccount.
    QMap<QString, int> seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(askInTurn(adapter, [&] { return c.call(adapter); }));
        EXPECT_EQ(last(c.request, ++seen[c.request]).value("InvestorID").toString(), c.investor);
    }
}

} // namespace
