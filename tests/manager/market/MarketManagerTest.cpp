/*
 * Runs a MarketManager against a scripted TCP market server and a local HTTP server, and checks
 * its states, signals and log lines. Data takes one path: a token fetched over HTTP goes into the
 * login request, the login's answer brings a session id, and heartbeats and pushes follow on the
 * same socket. The rule tests at the top call static functions and need no server; the rest share
 * a fixture that points the process-wide server addresses at local ports and puts them back
 * afterwards. Faults are made by switching flags on the servers or dropping connections, and
 * recovery is then left to the manager's own period check. The last two tests move a manager to a
 * thread of its own and therefore start it through a signal.
 */
#include "manager/market/MarketManager.h"

#include "FakeMarketServer.h"
#include "manager/market/MarketConnection.h"
#include "MarketReferenceDataRoutes.h"
#include "manager/market/MarketProductManager.h"
#include "message/market/MarketHeartbeatMessage.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "util/ExitOrder.h"
#include "message/market/HttpCommUtil.h"
#include "util/MarketServerAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTime>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

using Status = MarketManager::MarketManagerStatus;

// Handed to the manager as its first argument and so the pace of its retries: a login left
// unanswered for three checks is given up after about 3 × 150 = 450 ms.
constexpr int kPeriodCheckMs = 150;
// Heartbeat floor of the silence tests, with a session time-out of 3 × 100 ms.
constexpr int kHeartbeatMs = 100;
// Long enough for any reconnection on a loaded machine; not what is measured.
constexpr int kLimitMs = 20000;
// The login test searches the captured log for this whole text and expects no hit, so it has to
// stay long and unlike anything else that is logged.
const char kToken[] = "tok-7f3a9c2e51d84b6a0c";
const char kHost[] = "127.0.0.1";

// Turns the first argument of each recorded signal into an int, oldest first, so that a run of
// states can be compared with a QList<int> written with the enumerators' names.
QList<int> statusValues(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).value<Status>());
    return values;
}

// Holds both servers and the manager of one test. The manager lives in the test's own thread, so
// its slots can be called directly; whatever differs from the defaults is set on the members
// before slotStartQuote.
class MarketManagerTest : public ::testing::Test
{
protected:
    // The order matters: the servers must be listening before their ports are copied into the
    // addresses, and the token and reference data routes are in place before a manager exists that
    // could ask for them.
    void SetUp() override
    {
        ASSERT_TRUE(http.start());
        ASSERT_TRUE(server.start());
        savedInner = currentInnerMarketServer;
        savedOuter = currentOuterMarketServer;
        currentInnerMarketServer.IP = kHost;
        currentInnerMarketServer.HttpPort = http.port();
        currentInnerMarketServer.Url = QStringLiteral("/vktquote2/");
        currentInnerMarketServer.Port = server.port();
        currentOuterMarketServer.IP = kHost;
        currentOuterMarketServer.HttpPort = http.port();
        // No server listens here, so an overseas connection cannot reach one by accident; the test
        // that wants it puts a running server's port in its place.
        currentOuterMarketServer.Port = LocalHttpServer::closedPort();
        serveToken(true);
        MarketReferenceDataRoutes::serveInner(http, {QStringLiteral("rb2510")});
        MarketReferenceDataRoutes::serveOuter(http, {QStringLiteral("CL2512")});
        manager = std::make_unique<MarketManager>(kPeriodCheckMs);
        manager->outerMarketEnabled = false;
    }

    // The manager goes first, while the servers it may be connected to still exist and before the
    // addresses it was using change back.
    void TearDown() override
    {
        manager.reset();
        currentInnerMarketServer = savedInner;
        currentOuterMarketServer = savedOuter;
    }

    // Sets the answer of both token routes, domestic and overseas. On success the body carries the
    // token gzipped and then Base64 encoded, with result 0; on failure it is a bare 503. A later
    // call replaces the earlier answer, which is how a test lets a failing token server recover in
    // mid-run. The delay holds for either kind of answer.
    void serveToken(bool ok, int delayMs = 0)
    {
        LocalHttpServer::CannedResponse answer;
        answer.delayMs = delayMs;
        if (ok) {
            const QByteArray token = HttpCommUtil::gzipCompress(kToken).toBase64();
            answer.body = QJsonDocument(QJsonObject{{"result", 0}, {"token", QString::fromLatin1(token)}})
                              .toJson(QJsonDocument::Compact);
        } else {
            answer.status = 503;
        }
        http.route(QStringLiteral("/vktquote2/login/token"), answer);
        http.route(QStringLiteral("/login/token"), answer);
    }

    // Returns false when the time limit passes, so callers wrap it in ASSERT_TRUE. It tells that a
    // state was reached, not which ones were passed on the way; tests that need those read them
    // from a spy on signalStatusChanged.
    bool waitForStatus(Status wanted, bool outer = false)
    {
        return waitFor([&] { return (outer ? manager->getOuterStatus() : manager->getStatus()) == wanted; },
                       kLimitMs);
    }

    // Heartbeats every kHeartbeatMs, so that silence shows within a second.
    void useFastHeartbeats()
    {
        // This destroys the fixture's first manager, so call it before attaching a spy or taking a
        // pointer; anything bound to the old object would watch nothing.
        manager = std::make_unique<MarketManager>(kPeriodCheckMs, kHeartbeatMs);
        manager->outerMarketEnabled = false;
        // 3 × 100 ms gives a time-out of 300 ms, and a third of that is 100 ms, exactly the floor
        // passed above. With the usual floor of 1000 ms the silence limit of three intervals would
        // take 3 s instead of 300 ms.
        server.sessionTimeoutCount = 3;
        server.sessionTimeoutUnit = kHeartbeatMs;
    }

    // Starts the domestic connection and waits out token, connect and login. A failed ASSERT
    // returns from this helper and not from the calling test, which then goes on with the failure
    // recorded.
    void startAndWaitReady()
    {
        manager->slotStartQuote(kHost, server.port());
        ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    }

    // Members are destroyed in reverse order, so the manager, declared after both servers, never
    // outlives them even without the reset in TearDown.
    LocalHttpServer http;
    FakeMarketServer server;
    std::unique_ptr<MarketManager> manager;
    MarketServerAddress savedInner;
    MarketServerAddress savedOuter;
};

} // namespace

// The interval is count × unit / 3, held between 1000 and 60000 ms. So 30 × 1000 gives 10000,
// while 200 × 1000 / 3 = 66666 is cut to 60000. Zero and negative products end at the lower bound,
// which keeps a timer from running without pause.
TEST(MarketManagerRulesTest, HeartbeatIntervalIsAThirdOfTheTimeoutWithinBounds)
{
    struct Case { qint32 count; qint32 unit; int expectedMs; };
    // The square of this value is 2^62 - 2^32 + 1, which fits in 64 bits. Cut down to 32 bits it
    // would be 1 and give the lower bound, so the expected 60000 shows that the product is formed
    // in the wider type.
    const qint32 big = std::numeric_limits<qint32>::max();
    const Case cases[] = {
        {30, 1000, 10000},
        {90, 1000, 30000},
        {3, 1000, 1000},
        {1, 1, 1000},          // a third of 1 ms would be 0 ms
        {0, 0, 1000},
        {-30, 1000, 1000},     // negative product
        {200, 1000, 60000},
        {big, big, 60000},     // overflows 32 bits
        {-1, -1, 1000},        // the values before any login
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarketConnection::heartbeatIntervalMs(c.count, c.unit), c.expectedMs) << c.count << " x " << c.unit;
}

// For status 0 the hour picks the wording: 16 still gives the plain text, 17 the night session's,
// and midnight the plain one again. Status 1 reads the same at both hours tried. Statuses 2 and 5
// give an empty text, which means no notice; a null QString compares equal to an empty one, so
// either passes.
TEST(MarketManagerRulesTest, GoldTradeStatusNotices)
{
    struct Case { int status; int hour; QString text; };
    const Case cases[] = {
        {0, 16, QStringLiteral("即将开始交易")},
        {0, 17, QStringLiteral("夜盘即将开始交易")},
        {0, 0, QStringLiteral("即将开始交易")},
        {1, 15, QStringLiteral("交易时间已经结束")},
        {1, 23, QStringLiteral("交易时间已经结束")},
        {2, 9, QString()},
        {5, 21, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarketManager::tradeStatusNoticeText(c.status, c.hour), c.text) << c.status << " at " << c.hour;
}

// Four ways to end up with a segment: a set value is used as it is, while a blank value, a file
// without the [Market] key and a missing file all fall back to the default.
TEST(MarketManagerRulesTest, TokenSegmentComesFromTheConfigurationOrTheDefault)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case { const char *content; QString expected; };
    const Case cases[] = {
        {"[Market]\nTokenSegment=seg_from_file\n", QStringLiteral("seg_from_file")},
        {"[Market]\nTokenSegment=  \n", QString::fromLatin1(MarketManager::defaultTokenSegment)},
        {"[Config]\nSegment=vorbek\n", QString::fromLatin1(MarketManager::defaultTokenSegment)},
    };
    for (const Case &c : cases) {
        // Each case writes the same path again. Truncate removes the previous case's text, and the
        // file is closed before the read so that the new content has really left the buffer.
        const QString path = dir.filePath(QStringLiteral("DefaultConfig.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        EXPECT_EQ(MarketManager::readTokenSegment(path), c.expected) << c.content;
    }
    EXPECT_EQ(MarketManager::readTokenSegment(dir.filePath(QStringLiteral("missing.ini"))),
              QString::fromLatin1(MarketManager::defaultTokenSegment));
}

TEST_F(MarketManagerTest, LogsInWithTheTokenAndKeepsTheSessionAlive)
{
    LogCapture log;
    // The spies are attached before the start because the first state change happens inside
    // slotStartQuote itself.
    QSignalSpy statuses(manager.get(), &MarketManager::signalStatusChanged);
    QSignalSpy serverStatus(manager.get(), &MarketManager::signalQuoteServerStatus);

    startAndWaitReady();

    // The whole list is compared, so a state that is skipped, repeated or out of order fails the
    // test, not just a wrong final one.
    EXPECT_EQ(statusValues(statuses),
              (QList<int>{MarketManager::MarketManagerStatus_FetchingToken, MarketManager::MarketManagerStatus_Connecting,
                          MarketManager::MarketManagerStatus_Connected, MarketManager::MarketManagerStatus_Ready}));
    EXPECT_EQ(manager->getSessionId(), server.lastSessionId);

    // The login must be the first request on the wire. It carries session 0, as no session has
    // been granted yet, and the token in plain form, that is, after the Base64 and gzip layers of
    // the HTTP answer were taken off.
    ASSERT_GE(server.requests().size(), 1);
    const QJsonObject login = server.requests().first();
    EXPECT_EQ(login.value("command").toInt(), 100);
    EXPECT_EQ(login.value("session").toInt(), 0);
    EXPECT_EQ(login.value("data").toObject().value("token").toString(), QString::fromLatin1(kToken));

    // One heartbeat goes out at once with the new session; its answer sets the
    // server status and the trading day.
    ASSERT_TRUE(waitFor([&] { return serverStatus.count() == 1; }, kLimitMs));
    EXPECT_EQ(server.requestCount(120), 1);
    for (const QJsonObject &request : server.requests()) {
        if (request.value("command").toInt() == 120) {
            EXPECT_EQ(request.value("session").toInt(), server.lastSessionId);
        }
    }
    // These values come from the fake server's standard heartbeat answer. Period 2 on 20250103 is
    // also the starting point that the next test measures changes against.
    const auto status = serverStatus.first().at(0).value<QuoteServerStatusModel>();
    EXPECT_EQ(status.year, 2025);
    EXPECT_EQ(status.period, 2);
    EXPECT_EQ(manager->getTradingDay(), QStringLiteral("20250103"));

    EXPECT_EQ(log.count(QStringLiteral("收到token:")), 1);
    EXPECT_EQ(log.count(QString::fromLatin1(kToken)), 0) << "the token must never reach the log";
    EXPECT_EQ(log.count(QStringLiteral("收到新的sessionID:%1").arg(server.lastSessionId)), 1);
}

// A signal is raised when the period or the trading day differs from the last answer. The login's
// heartbeat gives the first signal with (2, 20250103); of the three answers pushed below, (2,
// 20250103) adds none, (3, 20250103) the second and (3, 20250106) the third.
TEST_F(MarketManagerTest, HeartbeatAnswersSignalOnlyNewPeriodsOrDays)
{
    QSignalSpy serverStatus(manager.get(), &MarketManager::signalQuoteServerStatus);
    LogCapture log;
    startAndWaitReady();
    ASSERT_TRUE(waitFor([&] { return serverStatus.count() == 1; }, kLimitMs));

    auto answer = [](int period, const QString &day) {
        return FakeMarketServer::frame(QJsonObject{
            {"opCode", 120}, {"result", 0},
            {"data", QJsonObject{{"timestamp", "2025-01-03-09-00-00-000"}, {"period", period}, {"tradingDay", day}}}});
    };
    // Same period and day: nothing; then a new period, then a new day.
    server.sendToAll(answer(2, "20250103") + answer(3, "20250103") + answer(3, "20250106"));
    ASSERT_TRUE(waitFor([&] { return serverStatus.count() == 3; }, kLimitMs));
    EXPECT_EQ(serverStatus.at(1).at(0).value<QuoteServerStatusModel>().period, 3);
    EXPECT_EQ(serverStatus.at(2).at(0).value<QuoteServerStatusModel>().tradingDay, QStringLiteral("20250106"));
    EXPECT_EQ(manager->getTradingDay(), QStringLiteral("20250106"));
    EXPECT_EQ(log.count(QStringLiteral("交易日变化:20250106")), 1);

    // A refused heartbeat is logged and changes nothing.
    server.pushToAll(QJsonObject{{"opCode", 120}, {"result", 7}, {"message", "busy"}});
    // The logged line names the connection, the result code and the server's message. The trading
    // day is read again afterwards because a refused answer carries no data and must not wipe what
    // is known.
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("inner收到了错误的心跳消息。错误代码:7，错误消息:busy")) == 1; },
                        kLimitMs));
    EXPECT_EQ(manager->getTradingDay(), QStringLiteral("20250106"));
}

// A time-out of 1 × 1 ms would give an interval of 0. It is raised to 1000 ms and logged, and the
// second heartbeat proves that the timer still runs with the corrected value.
TEST_F(MarketManagerTest, OutOfRangeSessionTimeoutStillGivesPacedHeartbeats)
{
    LogCapture log;
    server.sessionTimeoutCount = 1;
    server.sessionTimeoutUnit = 1;
    startAndWaitReady();
    EXPECT_EQ(log.count(QStringLiteral("心跳间隔超出范围")), 1);
    // The first heartbeat at once, the next after the clamped interval.
    ASSERT_TRUE(waitFor([&] { return server.requestCount(120) >= 2; }, kLimitMs));
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);
}

TEST_F(MarketManagerTest, FailedTokenRequestIsRetriedByThePeriodCheck)
{
    serveToken(false);
    QSignalSpy statuses(manager.get(), &MarketManager::signalStatusChanged);
    manager->slotStartQuote(kHost, server.port());
    // The token is asked for on a pool task; the manager's thread waits for
    // no server.
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Failed));
    // Without a token no connection is tried, so the TCP server has seen nothing yet.
    EXPECT_EQ(server.connectionsAccepted(), 0);

    // There is no second slotStartQuote: the next period check, at most about 150 ms away, has to
    // ask for the token again by itself.
    serveToken(true);
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    // Just the first two states are compared, since the number of failed rounds before the route
    // was switched depends on timing.
    EXPECT_EQ(statusValues(statuses).mid(0, 2),
              (QList<int>{MarketManager::MarketManagerStatus_FetchingToken, MarketManager::MarketManagerStatus_Failed}));
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

// The token is asked for on a pool task: a start returns at once, before a
// token server that takes its time has answered, and the connection goes on
// when the answer comes.
TEST_F(MarketManagerTest, ATokenServerThatTakesItsTimeHoldsNothingUp)
{
    serveToken(true, 1500);
    manager->slotStartQuote(kHost, server.port());
    // Nothing is waited for between the start and this line, so the slot itself must have set the
    // state before returning. The answer is 1500 ms away, hence no connection can have been opened
    // with its token.
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_FetchingToken);
    EXPECT_EQ(server.connectionsAccepted(), 0);
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

// The server accepts the TCP connection and answers the login with code 1. The manager then
// reports Failed, keeps session id 0 and tries again from the period check until a login is
// granted.
TEST_F(MarketManagerTest, RefusedLoginDropsTheConnectionAndRetries)
{
    LogCapture log;
    server.refuseLogins = true;
    QSignalSpy statuses(manager.get(), &MarketManager::signalStatusChanged);
    manager->slotStartQuote(kHost, server.port());
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("登录错误。错误代码:1，错误消息:拒绝登录")) >= 1; },
                        kLimitMs));
    // Read from the spy and not from getStatus, because the next attempt may already have moved
    // the state on.
    EXPECT_TRUE(statusValues(statuses).contains(MarketManager::MarketManagerStatus_Failed));
    EXPECT_EQ(manager->getSessionId(), 0);

    server.refuseLogins = false;
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    EXPECT_GE(server.connectionsAccepted(), 2);
    EXPECT_EQ(manager->getSessionId(), server.lastSessionId);
}

TEST_F(MarketManagerTest, ReconnectsAfterTheServerDropsTheConnection)
{
    startAndWaitReady();
    const qint32 firstSession = manager->getSessionId();
    // Attached after the first login, so both spies record the drop and the second login alone;
    // the refresh count of 1 below depends on that.
    QSignalSpy statuses(manager.get(), &MarketManager::signalStatusChanged);
    QSignalSpy refresh(manager.get(), &MarketManager::signalNeedRefreshQd);

    server.dropAll();
    ASSERT_TRUE(waitFor([&] { return server.connectionsAccepted() == 2; }, kLimitMs));
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    const QList<int> seen = statusValues(statuses);
    // Either state is right: which one comes depends on whether the socket reports the drop as a
    // plain disconnect or as an error.
    EXPECT_TRUE(seen.contains(MarketManager::MarketManagerStatus_Disconnected)
                || seen.contains(MarketManager::MarketManagerStatus_SocketError));
    EXPECT_NE(manager->getSessionId(), firstSession);
    EXPECT_EQ(manager->getSessionId(), server.lastSessionId);
    EXPECT_EQ(refresh.count(), 1) << "a later login announces that registrations were renewed";
}

// A connection whose server went silent (a half-open connection keeps TCP
// quiet) is dropped after three heartbeat intervals without any frame and
// opened again by the period check; one whose heartbeats are answered stays.
TEST_F(MarketManagerTest, SilentServerIsDroppedAndReconnected)
{
    useFastHeartbeats();
    LogCapture log;
    startAndWaitReady();

    // The sockets are found as children of the manager. Exactly one is expected because the
    // overseas connection is switched off.
    const QList<QTcpSocket *> sockets = manager->findChildren<QTcpSocket *>();
    ASSERT_EQ(sockets.size(), 1);
    EXPECT_EQ(sockets.first()->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);

    // The first heartbeat goes out at once, so six of them span about 5 × 100 = 500 ms. That is
    // longer than the 300 ms of silence that would end the connection, which shows that the
    // answers reset the count.
    ASSERT_TRUE(waitFor([&] { return server.requestCount(120) >= 6; }, kLimitMs));
    EXPECT_EQ(server.connectionsAccepted(), 1) << "answered heartbeats keep the connection";
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);

    QSignalSpy statuses(manager.get(), &MarketManager::signalStatusChanged);
    server.silent = true;
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("行情服务器已有")) >= 1; }, kLimitMs));
    // value(0) gives 0 instead of asserting when the list is empty, so a missing signal fails the
    // comparison and does not stop the program.
    EXPECT_EQ(statusValues(statuses).value(0), MarketManager::MarketManagerStatus_Disconnected);
    // The server must answer again before the reconnection, or the new login would stay unanswered
    // and be given up in turn.
    server.silent = false;
    ASSERT_TRUE(waitFor([&] { return server.connectionsAccepted() >= 2; }, kLimitMs));
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    EXPECT_EQ(manager->getSessionId(), server.lastSessionId);
}

// A server that accepts the connection but never answers the login is given
// up after three period checks.
TEST_F(MarketManagerTest, UnansweredLoginIsGivenUp)
{
    LogCapture log;
    server.silent = true;
    manager->slotStartQuote(kHost, server.port());
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("行情服务器在")) >= 1; }, kLimitMs));
    // The message is matched in two halves so that the number of milliseconds between them need
    // not be known; equal counts show that both halves belong to the same lines.
    EXPECT_EQ(log.count(QStringLiteral("毫秒内没有应答登录，断开连接")), log.count(QStringLiteral("行情服务器在")));
    server.silent = false;
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    EXPECT_GE(server.connectionsAccepted(), 2);
}

// Every factory result is a new object the caller owns, the login answer's
// too; freeing one leaves the connection whole.
TEST_F(MarketManagerTest, FactoriesHandOutMessagesTheCallerOwns)
{
    // The two names are the classes expected from the domestic and the overseas factory. They
    // differ for 50, 51 and 60; the other codes share one class.
    struct Case { int opCode; const char *inner; const char *outer; };
    const Case cases[] = {
        {50, "MarketPushInstrumentQuoteMessage", "MarketPushOuterInstrumentQuoteMessage"},
        {51, "MarketPushKlineMessage", "MarketPushOuterKlineMessage"},
        {52, "MarketPushDealDetailMessage", "MarketPushDealDetailMessage"},
        {59, "MarketPushInstrumentStatusMessage", "MarketPushInstrumentStatusMessage"},
        {60, "MarketPushProductTradeStatusMessage", "MarketPushOuterProductTradeStatusMessage"},
        {100, "MarketLoginMessage", "MarketLoginMessage"},
        {120, "MarketHeartbeatMessage", "MarketHeartbeatMessage"},
        {200, "MarketPushInstrumentRefreshMessage", "MarketPushInstrumentRefreshMessage"},
    };
    startAndWaitReady();
    for (const Case &c : cases) {
        std::unique_ptr<MarketMessageBase> inner = manager->createMessageByOpCode(c.opCode);
        std::unique_ptr<MarketMessageBase> again = manager->createMessageByOpCode(c.opCode);
        std::unique_ptr<MarketMessageBase> outer = manager->createOuterMessageByOpCode(c.opCode);
        ASSERT_TRUE(inner && again && outer) << c.opCode;
        // Both objects are alive at this point, so different addresses prove that the factory made
        // two and did not hand out a shared one.
        EXPECT_NE(inner.get(), again.get()) << c.opCode;
        EXPECT_STREQ(inner->metaObject()->className(), c.inner);
        EXPECT_STREQ(outer->metaObject()->className(), c.outer);
        // The factory also stamps the message with the current session id, which is why the
        // manager has to be logged in before this loop.
        EXPECT_EQ(inner->session, manager->getSessionId()) << c.opCode;
    }
    // An unknown code gives a null pointer, so a caller has to test the result before using it.
    EXPECT_EQ(manager->createMessageByOpCode(55), nullptr);
    EXPECT_EQ(manager->createOuterMessageByOpCode(77), nullptr);

    // The connection's own login request was never handed out: dropping the
    // connection frees it once, and the next login works.
    server.dropAll();
    ASSERT_TRUE(waitFor([&] { return server.connectionsAccepted() == 2; }, kLimitMs));
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
}

TEST_F(MarketManagerTest, OversizedFrameDropsTheConnection)
{
    LogCapture log;
    startAndWaitReady();
    // A frame starts with its length as four bytes, big-endian. This one announces 32 × 1024 ×
    // 1024 = 33554432 bytes but is followed by 12, so the manager must refuse it on the header
    // alone; waiting for the rest would hang the stream.
    QByteArray header(4, '\0');
    qToBigEndian<quint32>(32u * 1024 * 1024, header.data());
    server.sendToAll(header + "{\"opCode\":50");

    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("超过上限")) == 1; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return server.connectionsAccepted() == 2; }, kLimitMs));
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
}

TEST_F(MarketManagerTest, UnreadableFramesAreLoggedAndSkipped)
{
    LogCapture log;
    QSignalSpy serverStatus(manager.get(), &MarketManager::signalQuoteServerStatus);
    startAndWaitReady();
    ASSERT_TRUE(waitFor([&] { return serverStatus.count() == 1; }, kLimitMs));

    // An empty logged text means that no line is looked up for that frame. The array [1,2] is
    // valid JSON without an opCode and therefore reads as code 0. The lengths in the messages
    // count the body without its header: 9 for "not json!".
    struct Case { QByteArray frame; QString logged; };
    const Case cases[] = {
        {FakeMarketServer::frame(QByteArray("not json!")), QStringLiteral("行情数据帧无法解析为JSON，已丢弃。长度:9")},
        {FakeMarketServer::frame(QByteArray("[1,2]")), QStringLiteral("无法获取opCode为0的message解码对象")},
        {FakeMarketServer::frame(QJsonObject{{"opCode", 77}}), QStringLiteral("无法获取opCode为77的message解码对象")},
        {FakeMarketServer::frame(QJsonObject{{"opCode", 60}, {"data", QJsonArray()}}),
         QStringLiteral("message解码出现了失败。opcode[60]")},
        {FakeMarketServer::frame(QJsonObject{{"opCode", 55}}), QString()},
        // Qt's parser leaks on a repeated key whose value is an object.
        {FakeMarketServer::frame(QByteArray(R"({"opCode":120,"result":0,"data":{"period":5},"data":{"period":6}})")),
         QStringLiteral("行情数据帧含有重复的键，已丢弃。长度:65")},
        {FakeMarketServer::frame(QByteArray()), QString()},
    };
    // All frames go out in one piece, so the reader has to find each start from the length before
    // it, the zero-length frame included. One wrong step would swallow the good frame at the end,
    // whose period 9 differs from the login's 2 and so raises the second signal.
    QByteArray all;
    for (const Case &c : cases)
        all += c.frame;
    // A good frame behind the bad ones shows that the stream stayed in step.
    all += FakeMarketServer::frame(QJsonObject{
        {"opCode", 120}, {"result", 0},
        {"data", QJsonObject{{"timestamp", "2025-01-03-09-00-00-000"}, {"period", 9}, {"tradingDay", "20250103"}}}});
    server.sendToAll(all);

    ASSERT_TRUE(waitFor([&] { return serverStatus.count() == 2; }, kLimitMs));
    for (const Case &c : cases) {
        if (!c.logged.isEmpty()) {
            EXPECT_EQ(log.count(c.logged), 1) << c.logged.toStdString();
        }
    }
    // Code 55 has no message class either, yet unlike 77 it is passed over without a line in the
    // log.
    EXPECT_EQ(log.count(QStringLiteral("opCode为55")), 0);
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(MarketManagerTest, TradeStatusPushesReachTheProductsAndGoldRaisesNotices)
{
    ProductModel gold;
    gold.productID = QStringLiteral("AU");
    ProductModel copper;
    copper.productID = QStringLiteral("cu");
    // The product table is a singleton, and a pushed status lands in the entry whose productID
    // matches. Both products are entered before the start so that the push finds them.
    MarketProductManager::instance()->setProducts({gold, copper});
    QSignalSpy notices(manager.get(), &MarketManager::signalTradeStatusNotice);
    QSignalSpy sounds(manager.get(), &MarketManager::signalBeforeTradingSound);
    startAndWaitReady();

    // Wire 10 is "about to open" (0), 20 is "trading" (2).
    server.pushToAll(QJsonObject{{"opCode", 60},
                                 {"result", 0},
                                 {"data", QJsonArray{QJsonObject{{"productCd", "AU"}, {"tradeStatus", 10}},
                                                     QJsonObject{{"productCd", "cu"}, {"tradeStatus", 20}}}}});
    // Copper may trade already (the product table outlives a test): the
    // sound, given after gold's notice, tells that the push was taken.
    ASSERT_TRUE(waitFor([&] { return sounds.count() == 1 && MarketProductManager::instance()->isProductTrading("cu"); },
                        kLimitMs));
    EXPECT_EQ(MarketProductManager::instance()->products().value("AU").tradeStatus, 0);
    // One notice for two products: gold alone raises it, with the title first and the text for
    // status 0 second.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.first().at(0).toString(), QStringLiteral("提示"));
    EXPECT_EQ(notices.first().at(1).toString(), MarketManager::tradeStatusNoticeText(0, QTime::currentTime().hour()));
    EXPECT_EQ(sounds.count(), 1);

    // Gold trading (2): only the sound.
    server.pushToAll(QJsonObject{{"opCode", 60}, {"result", 0},
                                 {"data", QJsonArray{QJsonObject{{"productCd", "AU"}, {"tradeStatus", 20}}}}});
    ASSERT_TRUE(waitFor([&] { return MarketProductManager::instance()->isProductTrading("AU"); }, kLimitMs));
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(sounds.count(), 2);
}

TEST_F(MarketManagerTest, OuterConnectionRunsBesideTheInnerOneWithoutNotices)
{
    FakeMarketServer outerServer;
    ASSERT_TRUE(outerServer.start());
    // A number far from the domestic server's ids, so that a mix-up of the two sessions would show
    // in the checks below.
    outerServer.nextSessionId = 5001;
    // slotStartQuote takes just the domestic address; the overseas one comes from this global, so
    // it has to be set before the start.
    currentOuterMarketServer.Port = outerServer.port();
    manager->outerMarketEnabled = true;
    QSignalSpy notices(manager.get(), &MarketManager::signalTradeStatusNotice);
    QSignalSpy sounds(manager.get(), &MarketManager::signalBeforeTradingSound);

    startAndWaitReady();
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready, true));
    EXPECT_EQ(manager->getOuterSessionId(), 5001);
    EXPECT_EQ(manager->getSessionId(), server.lastSessionId);
    ASSERT_TRUE(waitFor([&] { return outerServer.requestCount(120) >= 1; }, kLimitMs));

    ProductModel crude;
    // Overseas products are keyed by code and exchange: the push below names CL and NYMEX
    // separately, and its status must arrive under CL.NYMEX. The AU entry in the same push would
    // raise a notice on the domestic connection but must stay silent here.
    crude.productID = QStringLiteral("CL.NYMEX");
    crude.outer = true;
    MarketProductManager::instance()->setProducts({crude});
    outerServer.pushToAll(QJsonObject{
        {"opCode", 60}, {"result", 0},
        {"data", QJsonArray{QJsonObject{{"productCd", "CL"}, {"exchangeID", "NYMEX"}, {"tradeStatus", 20}},
                            QJsonObject{{"productCd", "AU"}, {"tradeStatus", 10}}}}});
    ASSERT_TRUE(waitFor([&] { return MarketProductManager::instance()->isProductTrading("CL.NYMEX"); }, kLimitMs));
    EXPECT_EQ(notices.count(), 0);
    EXPECT_EQ(sounds.count(), 0);

    // The overseas connection failing leaves the domestic one alone.
    outerServer.dropAll();
    ASSERT_TRUE(waitFor([&] { return outerServer.connectionsAccepted() == 2; }, kLimitMs));
    EXPECT_EQ(server.connectionsAccepted(), 1);
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);
}

TEST_F(MarketManagerTest, WritingWithoutAConnectionFails)
{
    LogCapture log;
    // One object on the stack is sent three times, so sendMessage must neither delete it nor keep
    // the pointer. The first two calls fail and log one line each, for the domestic and the
    // overseas side.
    MarketHeartbeatMessage heartbeat(1);
    EXPECT_FALSE(manager->sendMessage(&heartbeat, false));
    EXPECT_FALSE(manager->sendMessage(&heartbeat, true));
    EXPECT_EQ(log.count(QStringLiteral("行情服务器的长连接对象无法写入")), 2);

    startAndWaitReady();
    EXPECT_TRUE(manager->sendMessage(&heartbeat, false));
}

TEST_F(MarketManagerTest, StartWhileConnectedChangesNothing)
{
    LogCapture log;
    startAndWaitReady();
    manager->slotStartQuote(kHost, server.port());
    // The 5 is the numeric value of Ready as the log prints it, so moving the enumerators about
    // changes this text.
    EXPECT_EQ(log.count(QStringLiteral("行情管理器已经处于连接状态[5]。无需再次连接")), 1);
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

TEST_F(MarketManagerTest, StopEndsTheConnectionsAndTheThread)
{
    LogCapture log;
    // A manager apart from the fixture's, because init moves it to a worker thread. The second
    // init must change nothing but log that it was already done.
    auto *threaded = new MarketManager(kPeriodCheckMs);
    threaded->outerMarketEnabled = false;
    threaded->init();
    threaded->init();
    EXPECT_EQ(log.count(QStringLiteral("MarketManager已经初始化")), 1);
    QThread *worker = threaded->thread();
    ASSERT_NE(worker, QThread::currentThread());

    // The start is emitted and not called: a direct call would run the slot in the test's thread,
    // while timers and sockets belong to the worker's.
    emit threaded->signalStartQuote(kHost, server.port());
    ASSERT_TRUE(waitFor([&] { return threaded->getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return server.requestCount(120) >= 1; }, kLimitMs));

    emit threaded->signalStopQuote();
    // Deleting the manager from this thread is allowed once its own thread has finished, so this
    // wait has to come before the delete.
    ASSERT_TRUE(waitFor([&] { return worker->isFinished(); }, kLimitMs));
    EXPECT_EQ(threaded->getStatus(), MarketManager::MarketManagerStatus_Init);
    EXPECT_EQ(threaded->getOuterStatus(), MarketManager::MarketManagerStatus_Init);
    ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }, kLimitMs));
    delete threaded;
    EXPECT_EQ(server.connectionsAccepted(), 1) << "no reconnection after a stop";
}

TEST_F(MarketManagerTest, ExitTeardownQuitsTheThreadAndDeletesTheSingleton)
{
    MarketManager *single = MarketManager::instance();
    EXPECT_EQ(single, MarketManager::instance());
    single->outerMarketEnabled = false;
    single->init();
    emit single->signalStartQuote(kHost, server.port());
    ASSERT_TRUE(waitFor([&] { return single->getStatus() == MarketManager::MarketManagerStatus_Ready; }, kLimitMs));

    // The spy counts the deletion without touching the manager. After run() the pointer is
    // dangling, and the count is checked without a wait because the teardown must be complete when
    // run() returns.
    QSignalSpy destroyed(single, &QObject::destroyed);
    ExitOrder::run();
    EXPECT_EQ(destroyed.count(), 1);
    ASSERT_TRUE(waitFor([&] { return server.openConnections() == 0; }, kLimitMs));
}
