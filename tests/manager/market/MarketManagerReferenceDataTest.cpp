/*
 * Drives a MarketManager through loading its reference data (instrument, product, exchange, main,
 * night and continuous-main lists) over real local sockets, and checks what it reports when a step
 * succeeds, fails, arrives damaged or loses its connection. The fixture points the global server
 * addresses at fake servers, starts the manager with a short check period and records its progress
 * texts. A test first sets the HTTP answers, then starts the manager, waits for a status or text,
 * and compares the texts, log lines, request counts and instrument table. Recovery is tested by
 * swapping the answers while the manager runs. The addresses and the instrument table are
 * process-wide, so the fixture restores the former and ids are chosen with the latter in mind.
 */
#include "manager/market/MarketManager.h"

#include "FakeMarketServer.h"
#include "MarketReferenceDataRoutes.h"
#include "manager/market/MarketInstrumentManager.h"
#include "support/CaseName.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "message/market/HttpCommUtil.h"
#include "util/MarketServerAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Status = MarketManager::MarketManagerStatus;
using Routes = MarketReferenceDataRoutes;

// Handed to the MarketManager constructor. Retries and reconnections wait for this check, so a
// short period keeps the recovery tests quick.
constexpr int kPeriodCheckMs = 150;
// Long enough for any load on a loaded machine; not what is measured.
constexpr int kLimitMs = 20000;
const char kHost[] = "127.0.0.1";

// The progress texts of one complete domestic load, in order: seven pairs of start and finish
// texts, then the closing one, 15 in all. Tests compare the whole list, so an extra, missing or
// reordered text fails them.
const QStringList kInnerSuccess = {
    QStringLiteral("正在获取合约一览"),
    QStringLiteral("获取合约一览完毕"),
    QStringLiteral("正在获取品种一览"),
    QStringLiteral("获取合约品种一览完毕"),
    QStringLiteral("正在获取期权品种一览"),
    QStringLiteral("获取期权合约品种一览完毕"),
    QStringLiteral("正在获取交易所一览"),
    QStringLiteral("获取交易所一览完毕"),
    QStringLiteral("正在获取主力/次主力合约一览"),
    QStringLiteral("获取主力/次主力合约一览完毕"),
    QStringLiteral("正在获取夜盘一览"),
    QStringLiteral("获取夜盘一览完毕"),
    QStringLiteral("正在获取主连一览"),
    QStringLiteral("获取主连一览完毕"),
    QStringLiteral("初始化完毕,正在构建界面"),
};

// Takes the first argument of each recorded emission, in emission order.
QStringList texts(const QSignalSpy &spy)
{
    QStringList values;
    for (const QList<QVariant> &arguments : spy)
        values << arguments.at(0).toString();
    return values;
}

// Asks the process-wide table, not this test's manager, so an id that another test has loaded in
// the same process counts as listed too.
bool listed(const QString &instrumentID)
{
    return MarketInstrumentManager::instance()->instruments().contains(instrumentID);
}

class QuietListener : public IQuoteDataListener
{
public:
    void onSimpleQuotePushed(const InstrumentQuoteModel &) override {}
};

// Whether the quote table gave the id a slot: a registration for an id
// without one is logged and dropped.
bool hasSlot(MarketManager &manager, const LogCapture &log, const QString &instrumentID)
{
    // Has to match the manager's log line exactly, trailing space included. If the wording there
    // changed, the count would never move and hasSlot would return true for every id.
    const QString noSlot = QStringLiteral("未能找到合约的注册管理数据。icode:%1 ").arg(instrumentID);
    // The capture may already hold this line from an earlier call, so only an increase counts: 1
    // before and 1 after means a slot, 1 before and 2 after means none.
    const int before = log.count(noSlot);
    QuietListener listener;
    manager.registQuote(&listener, QuoteRegistType_Simple, false, {instrumentID}, {});
    const bool found = log.count(noSlot) == before;
    // The listener is a local, so a registration that was accepted is taken back before it goes
    // out of scope.
    if (found)
        manager.registQuote(&listener, QuoteRegistType_DeregistSimple, false, {instrumentID}, {});
    return found;
}

// Both connections against FakeMarketServers; tokens and reference data come
// from one LocalHttpServer. The overseas connection stays off unless a test
// turns it on. Every test lists ids of its own: the instrument table is
// process-wide and never forgets an id.
class MarketManagerReferenceDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The servers must be running before their ports are read into the addresses below.
        ASSERT_TRUE(http.start());
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(outerServer.start());
        savedInner = currentInnerMarketServer;
        savedOuter = currentOuterMarketServer;
        currentInnerMarketServer.IP = kHost;
        currentInnerMarketServer.HttpPort = http.port();
        // Domestic and overseas requests share one HTTP server and are told apart by this prefix
        // alone; the overseas paths start directly at the slash, as in /login/token.
        currentInnerMarketServer.Url = Routes::innerPrefix();
        currentInnerMarketServer.Port = server.port();
        currentOuterMarketServer.IP = kHost;
        currentOuterMarketServer.HttpPort = http.port();
        currentOuterMarketServer.Port = outerServer.port();

        LocalHttpServer::CannedResponse token;
        // The token travels as gzip data in base64 inside the JSON answer. Both logins get the
        // same one.
        token.body = QJsonDocument(QJsonObject{{"result", 0},
                                               {"token", QString::fromLatin1(HttpCommUtil::gzipCompress("tok-5c1e").toBase64())}})
                         .toJson(QJsonDocument::Compact);
        http.route(Routes::innerPrefix() + "login/token", token);
        http.route(QStringLiteral("/login/token"), token);

        manager = std::make_unique<MarketManager>(kPeriodCheckMs);
        manager->outerMarketEnabled = false;
        // Attached before anything is started, so the first progress text is recorded as well.
        progress = std::make_unique<QSignalSpy>(manager.get(), &MarketManager::signalMarketManagerInit);
    }

    void TearDown() override
    {
        // The spy goes before the manager it watches, and the manager goes while the servers are
        // still alive and the test addresses still set. The globals are restored last.
        progress.reset();
        manager.reset();
        currentInnerMarketServer = savedInner;
        currentOuterMarketServer = savedOuter;
    }

    // Returns false once kLimitMs has passed without the wanted status, so callers wrap it in
    // ASSERT_TRUE.
    bool waitForStatus(Status wanted, bool outer = false)
    {
        return waitFor([&] { return (outer ? manager->getOuterStatus() : manager->getStatus()) == wanted; },
                       kLimitMs);
    }

    // Searches everything recorded so far and returns at once if the text came earlier. To wait
    // for a second load, clear progress first, as the refresh test does.
    bool waitForText(const QString &text)
    {
        return waitFor([&] { return texts(*progress).contains(text); }, kLimitMs);
    }

    // Matches from the start of the target, so query parameters do not matter and product/list
    // under the domestic prefix does not also count optionproduct/list. The count covers all
    // requests since the server started.
    int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const LocalHttpServer::RecordedRequest &request : http.requests()) {
            if (QString::fromUtf8(request.target).startsWith(path))
                ++count;
        }
        return count;
    }

    void start() { manager->slotStartQuote(kHost, server.port()); }

    LocalHttpServer http;
    FakeMarketServer server;
    FakeMarketServer outerServer;
    std::unique_ptr<MarketManager> manager;
    std::unique_ptr<QSignalSpy> progress;
    MarketServerAddress savedInner;
    MarketServerAddress savedOuter;
};

} // namespace

TEST_F(MarketManagerReferenceDataTest, FirstInnerLoadReportsEveryStepAndBecomesReady)
{
    Routes::serveInner(http, {QStringLiteral("ra2601"), QStringLiteral("ra2605")});
    // Records the status signal separately, to show that its last value agrees with what getStatus
    // returned.
    QSignalSpy statuses(manager.get(), &MarketManager::signalStatusChanged);

    start();
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));

    EXPECT_EQ(texts(*progress), kInnerSuccess);
    EXPECT_TRUE(listed("ra2601"));
    EXPECT_TRUE(listed("ra2605"));
    EXPECT_TRUE(MarketInstrumentManager::instance()->mainInstruments().contains("ra2601"));
    // The three instrument types; the continuous-main list by the pool task
    // and again by its own step.
    EXPECT_EQ(requestsTo(Routes::innerPrefix() + "instrument/list"), 3);
    EXPECT_EQ(requestsTo(Routes::innerPrefix() + "continuousmaininstrument/list"), 2);
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last().at(0).value<Status>(), MarketManager::MarketManagerStatus_Ready);
}

// A load outlives the connection it began on: the dropped connection is not
// marked ready (the period check would stop reopening it); the next login
// makes it ready without loading again.
TEST_F(MarketManagerReferenceDataTest, LoadThatOutlivesItsConnectionLeavesItToTheReconnection)
{
    Routes::serveInner(http, {QStringLiteral("rj2601")});
    LocalHttpServer::CannedResponse slowProducts;
    slowProducts.body = Routes::answer({{"productList", QJsonArray{QJsonObject{{"productID", "rj"}, {"exchange", "SHFE"}}}}});
    // Holds the load open for more than two check periods (400 ms against 150), so the manager has
    // time to notice the drop and try to reconnect before the load ends.
    slowProducts.delayMs = 400;
    http.route(Routes::innerPrefix() + "product/list", slowProducts);

    // Everything runs on this thread: the drop has to happen inside the load.
    QObject::connect(manager.get(), &MarketManager::signalMarketManagerInit, manager.get(), [this](const QString &text) {
        // This is the third text of a load: the instrument list has arrived and the slow product
        // request is next, so the drop falls in the middle.
        if (text != QStringLiteral("正在获取品种一览"))
            return;
        // Logins are refused before the drop; otherwise a quick reconnection could become ready
        // while the old load is still running.
        server.refuseLogins = true;
        server.dropAll();
    });

    start();
    ASSERT_TRUE(waitForText(QStringLiteral("初始化完毕,正在构建界面")));
    EXPECT_NE(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);

    server.refuseLogins = false;
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    // One product request and one set of texts show that the new login used the finished load and
    // did not start another.
    EXPECT_EQ(requestsTo(Routes::innerPrefix() + "product/list"), 1);
    EXPECT_EQ(texts(*progress), kInnerSuccess);
}

// A failed load leaves the connection logged in but not ready; the period
// check loads again on the same connection until the lists come.
TEST_F(MarketManagerReferenceDataTest, FailedInstrumentListIsLoadedAgainByThePeriodCheck)
{
    Routes::serveInner(http, {QStringLiteral("rc2601")});
    Routes::refuse(http, Routes::innerPrefix() + "instrument/list", QStringLiteral("列表忙"));
    LogCapture log;

    start();
    ASSERT_TRUE(waitForText(QStringLiteral("获取合约一览失败")));

    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Connected);
    // Only the first two texts are compared, because the period check may already have started
    // another load by now.
    EXPECT_EQ(texts(*progress).mid(0, 2),
              (QStringList{QStringLiteral("正在获取合约一览"), QStringLiteral("获取合约一览失败")}));
    EXPECT_FALSE(listed("rc2601"));
    EXPECT_FALSE(hasSlot(*manager, log, "rc2601"));
    EXPECT_GE(log.count(QStringLiteral("获取合约一览失败")), 1);
    // Compared with each other and not with a fixed number, since several failed loads may have
    // run.
    EXPECT_EQ(log.count(QStringLiteral("列表忙")), log.count(QStringLiteral("获取合约一览失败")))
        << "one line with the four messages per load";
    EXPECT_EQ(requestsTo(Routes::innerPrefix() + "product/list"), 0);

    // Waits until a retry has been logged while the list is still refused. Serving the list
    // earlier could hide whether the period check started the reload.
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("重新加载基础数据")) >= 1; }, kLimitMs));
    Routes::serveInner(http, {QStringLiteral("rc2601")});
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    EXPECT_TRUE(listed("rc2601"));
    // A single accepted connection shows that the recovery needed no reconnection.
    EXPECT_EQ(server.connectionsAccepted(), 1);
    EXPECT_EQ(texts(*progress).last(), QStringLiteral("初始化完毕,正在构建界面"));
}

// One step of the domestic load and the traces its failure leaves. The log text and the progress
// text are separate fields because they differ for some steps: the product step logs 获取品种一览失败 but
// reports 获取合约品种一览失败.
struct FailedStep
{
    // Relative to the domestic prefix, as is nextPath.
    const char *path;
    // Followed in the log by a space and the server's message.
    const char *logText;
    const char *failureText;
    // Asked for only after the failed step.
    const char *nextPath;
};

class MarketManagerFailedStepTest : public MarketManagerReferenceDataTest,
                                    public ::testing::WithParamInterface<FailedStep>
{
};

// The step's failure text ends the load, the connection stays at 4 and no
// later step is asked for; the period check starts the load again, which
// makes the connection ready once the step succeeds.
TEST_P(MarketManagerFailedStepTest, EndsTheInnerLoadUntilTheRetrySucceeds)
{
    const FailedStep &step = GetParam();
    const QString failure = QString::fromUtf8(step.failureText);
    Routes::serveInner(http, {QStringLiteral("rd2601")});
    Routes::refuse(http, Routes::innerPrefix() + step.path, QStringLiteral("步骤失败"));
    LogCapture log;

    start();
    ASSERT_TRUE(waitForText(failure));
    const QStringList seen = texts(*progress);
    const int failedAt = seen.indexOf(failure);
    // A retry may already have begun when the texts are copied, so the failure text is either the
    // last one or is followed by the first text of a new load.
    EXPECT_TRUE(failedAt == seen.size() - 1 || seen.at(failedAt + 1) == QStringLiteral("正在获取合约一览"))
        << "nothing of the failed load follows its failure text";
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Connected);
    EXPECT_GE(log.count(QString::fromUtf8(step.logText) + " 步骤失败"), 1);
    // Holds however many retries have run, because each of them stops at the step that is still
    // refused.
    EXPECT_EQ(requestsTo(Routes::innerPrefix() + step.nextPath), 0);

    Routes::serveInner(http, {QStringLiteral("rd2601")});
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    EXPECT_EQ(server.connectionsAccepted(), 1);
}

// Each row's nextPath is the path of the row below it, so keep the rows in load order. The last
// row uses quote/regist, because a pool task also asks for the continuous-main list outside its
// own step. Test names may not contain a slash, hence caseName.
INSTANTIATE_TEST_SUITE_P(
    Steps, MarketManagerFailedStepTest,
    ::testing::Values(
        FailedStep{"product/list", "获取品种一览失败", "获取合约品种一览失败", "optionproduct/list"},
        FailedStep{"optionproduct/list", "获取期权品种一览失败", "获取期权合约品种一览失败", "exchange/list"},
        FailedStep{"exchange/list", "获取交易所一览失败", "获取交易所一览失败", "maininstrument/list"},
        FailedStep{"maininstrument/list", "获取主力/次主力合约一览失败", "获取主力/次主力合约一览失败",
                   "nightinstrument/list"},
        FailedStep{"nightinstrument/list", "获取夜盘合约一览失败", "获取夜盘合约一览失败", "quote/regist"}),
    [](const ::testing::TestParamInfo<FailedStep> &info) { return caseName(info.param.path); });

// An exchange list that does not decode was once a valid list of no
// exchanges; now it fails its step like a refusal, with the reason.
TEST_F(MarketManagerReferenceDataTest, DamagedListEndsTheLoadInsteadOfLoadingNothing)
{
    Routes::serveInner(http, {QStringLiteral("rd2601")});
    // A valid list with one exchange, so the failure can come only from the answer being cut
    // short.
    const QJsonArray exchanges{QJsonObject{{"code", "SHFE"}, {"name", QStringLiteral("上海期货交易所")}}};
    Routes::serveCutShort(http, Routes::innerPrefix() + "exchange/list", {{"exchangeList", exchanges}});
    LogCapture log;

    start();
    ASSERT_TRUE(waitForText(QStringLiteral("获取交易所一览失败")));
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Connected);
    EXPECT_EQ(log.count(QStringLiteral("获取交易所一览失败 服务器返回的压缩数据不完整")), 1);
    EXPECT_EQ(requestsTo(Routes::innerPrefix() + "maininstrument/list"), 0);
}

// Runs both loads against the one shared instrument table and checks that neither displaces the
// other's ids or quote slots. Overseas ids are listed with their exchange added: GE2512 becomes
// GE2512.CME.
TEST_F(MarketManagerReferenceDataTest, BothFirstLoadsTogetherLeaveOneInstrumentSet)
{
    const QStringList inner = {QStringLiteral("re2601"), QStringLiteral("re2605"), QStringLiteral("rf2601")};
    const QStringList outer = {QStringLiteral("GE2512"), QStringLiteral("GE2603")};
    Routes::serveInner(http, inner);
    Routes::serveOuter(http, outer);
    manager->outerMarketEnabled = true;

    start();
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready, true));

    LogCapture log;
    const QStringList all = inner + QStringList{QStringLiteral("GE2512.CME"), QStringLiteral("GE2603.CME")};
    for (const QString &id : all) {
        EXPECT_TRUE(listed(id)) << id.toStdString();
        EXPECT_TRUE(hasSlot(*manager, log, id)) << id.toStdString();
    }
    EXPECT_TRUE(texts(*progress).contains(QStringLiteral("外盘初始化完毕,正在初始化行情")));
    EXPECT_TRUE(texts(*progress).contains(QStringLiteral("初始化完毕,正在构建界面")));
    EXPECT_TRUE(MarketInstrumentManager::instance()->getMainInstruments(true).size() >= 1);
}

TEST_F(MarketManagerReferenceDataTest, FailedOverseasListKeepsTheDomesticInstruments)
{
    Routes::serveInner(http, {QStringLiteral("rg2601")});
    Routes::serveOuter(http, {QStringLiteral("GF2512")});
    // Set after serveOuter so that the refusal replaces the good list. The path has no domestic
    // prefix, so the domestic list is still served.
    Routes::refuse(http, QStringLiteral("/instrument/list"), QStringLiteral("外盘忙"));
    LogCapture log;
    // The overseas connection comes up only after the domestic load.
    currentOuterMarketServer.Port = LocalHttpServer::closedPort();
    manager->outerMarketEnabled = true;

    start();
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    // From here on a connection attempt can reach the overseas server, with the domestic
    // instruments already in the table.
    currentOuterMarketServer.Port = outerServer.port();
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready, true));

    // The failure is logged but not reported as progress, and the overseas connection still
    // becomes ready, because there are instruments to work with.
    EXPECT_EQ(log.count(QStringLiteral("获取OUTER合约一览失败 外盘忙")), 1);
    EXPECT_FALSE(texts(*progress).contains(QStringLiteral("获取外盘合约一览失败")));
    EXPECT_TRUE(listed("rg2601"));
    EXPECT_FALSE(listed("GF2512.CME"));
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);
}

TEST_F(MarketManagerReferenceDataTest, FailedOverseasListWithoutAnyInstrumentsFailsTheOuterLoad)
{
    Routes::refuse(http, QStringLiteral("/instrument/list"), QStringLiteral("外盘忙"));
    // Neither connection has listed anything yet: the domestic one is off.
    currentInnerMarketServer.Port = LocalHttpServer::closedPort();
    manager->outerMarketEnabled = true;

    // Passes a closed port instead of calling start(), so the domestic connection cannot come up
    // and supply instruments.
    manager->slotStartQuote(kHost, LocalHttpServer::closedPort());
    ASSERT_TRUE(waitForText(QStringLiteral("获取外盘合约一览失败")));
    // Logged in but not ready, which is the state from which the period check loads again.
    EXPECT_EQ(manager->getOuterStatus(), MarketManager::MarketManagerStatus_Connected);

    // Loaded again by the period check once the server lists.
    Routes::serveOuter(http, {QStringLiteral("GQ2512")});
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready, true));
    EXPECT_TRUE(listed("GQ2512.CME"));
    EXPECT_EQ(outerServer.connectionsAccepted(), 1);
}

TEST_F(MarketManagerReferenceDataTest, RefreshPushReloadsTheListsOfItsConnection)
{
    Routes::serveInner(http, {QStringLiteral("rh2601")});
    Routes::serveOuter(http, {QStringLiteral("GH2512")});
    manager->outerMarketEnabled = true;
    QSignalSpy refreshed(manager.get(), &MarketManager::signalMarketPushInstrumentRefresh);
    QSignalSpy needRefresh(manager.get(), &MarketManager::signalNeedRefreshQd);
    start();
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready));
    ASSERT_TRUE(waitForStatus(MarketManager::MarketManagerStatus_Ready, true));

    // A listener of the domestic instrument is registered again by the reload.
    QuietListener listener;
    ASSERT_TRUE(manager->registQuote(&listener, QuoteRegistType_Full, false, {QStringLiteral("rh2601")}, {}));
    // Baseline taken after the listener's own registration, so that the reload must add exactly
    // one request.
    const int registrations = requestsTo(Routes::innerPrefix() + "quote/regist");

    Routes::serveInner(http, {QStringLiteral("rh2601"), QStringLiteral("rh2605")});
    // Without this, the wait for the closing text below would be satisfied by the first load.
    progress->clear();
    // The same message is later sent by the overseas server; the connection it arrives on decides
    // which lists are loaded again.
    server.pushToAll(QJsonObject{{"opCode", 200}, {"result", 0}});
    ASSERT_TRUE(waitFor([&] { return listed("rh2605"); }, kLimitMs));
    ASSERT_TRUE(waitForText(QStringLiteral("初始化完毕,正在构建界面")));
    EXPECT_EQ(texts(*progress), kInnerSuccess);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(needRefresh.count(), 1);
    EXPECT_EQ(requestsTo(Routes::innerPrefix() + "quote/regist"), registrations + 1);
    EXPECT_EQ(manager->getStatus(), MarketManager::MarketManagerStatus_Ready);

    Routes::serveOuter(http, {QStringLiteral("GH2512"), QStringLiteral("GH2603")});
    outerServer.pushToAll(QJsonObject{{"opCode", 200}, {"result", 0}});
    // The spy was not cleared, so 2 means one signal from the domestic push and one from the
    // overseas push.
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 2; }, kLimitMs));
    // The overseas reload, like the domestic one, runs to its end after the
    // signal: its lists are asked for on pool tasks.
    ASSERT_TRUE(waitFor([&] { return needRefresh.count() == 2; }, kLimitMs));
    EXPECT_TRUE(listed("GH2603.CME"));
    EXPECT_EQ(manager->getOuterStatus(), MarketManager::MarketManagerStatus_Ready);
    // The listener is a local, so it is deregistered before the test returns; the manager lives on
    // until TearDown.
    manager->registQuote(&listener, QuoteRegistType_DeregistFull, false, {QStringLiteral("rh2601")}, {});
}
