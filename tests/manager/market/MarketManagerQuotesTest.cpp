/*
 * Checks how MarketManager takes quote registrations from listeners, turns them into HTTP requests
 * and hands pushed quotes, bars and deals back to those listeners. The fixture tests run a manager
 * against a local HTTP server and a fake push server, so deliveries arrive on the manager's thread
 * and have to be waited for. The other manager tests need no connection: they call mergeQuotePush
 * or takeQuoteFrame directly, and delivery happens on the calling thread. An id needs a slot
 * before its registration has an effect, and a listener has to deregister before it is destroyed,
 * because the manager calls it through a plain pointer. The server addresses are process-wide
 * globals, which the fixture saves and restores.
 */
#include "manager/market/MarketManager.h"

#include "FakeMarketServer.h"
#include "manager/market/QuoteSlotTable.h"
#include "message/market/MarketMessageBase.h"
#include "message/market/MarketPushInstrumentQuoteMessage.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "message/market/HttpCommUtil.h"
#include "util/MarketServerAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Handed to every manager built here. It is kept short because a lost connection is noticed and
// retried in this rhythm, which the reconnection test waits for.
constexpr int kPeriodCheckMs = 150;
// Guards against a hang only.
constexpr int kLimitMs = 20000;
const char kHost[] = "127.0.0.1";
// Both sides are served by one HTTP server, and this path prefix is what tells a domestic request
// from an overseas one.
const char kPrefix[] = "/vktquote2/";

// Keeps a copy of everything it is handed, under a lock since calls may come from several threads.
// Tests that read the lists directly do so when no other thread is delivering; those that poll
// during delivery use the locked helpers.
class RecordingListener : public MarketManager::IQuoteDataListener
{
public:
    // Called from the manager's thread and from registering threads.
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override
    {
        std::lock_guard<std::mutex> locker(lock);
        quotes.append(quote);
    }
    void onKLinePushed(sinalKlineData bar) override
    {
        std::lock_guard<std::mutex> locker(lock);
        bars.append(bar);
    }
    void onDealDetailPushed(InstrumentDealDetailModel deal) override
    {
        std::lock_guard<std::mutex> locker(lock);
        deals.append(deal);
    }

    // What the manager's thread has delivered so far, read under the lock.
    int quoteCount()
    {
        std::lock_guard<std::mutex> locker(lock);
        return quotes.size();
    }
    // Covers all three kinds of push, so one wait condition fits a quote, a bar and a deal case
    // alike.
    bool heardAnything()
    {
        std::lock_guard<std::mutex> locker(lock);
        return !quotes.isEmpty() || !bars.isEmpty() || !deals.isEmpty();
    }

    // Guards the three lists below.
    std::mutex lock;

    QList<InstrumentQuoteModel> quotes;
    QList<sinalKlineData> bars;
    QList<InstrumentDealDetailModel> deals;
};

// Builds the envelope shared by replies and pushes, with result 0 for success. The "data" key is
// left out when there is no data, as in the plain acceptance of a registration.
QJsonObject answerOf(int opCode, const QJsonObject &data = QJsonObject())
{
    QJsonObject answer{{"opCode", opCode}, {"versionRet", 1}, {"result", 0}, {"message", ""}, {"c", 0}};
    if (!data.isEmpty())
        answer.insert("data", data);
    return answer;
}

// A quote push. The quote's fields are keyed by number; in these tests "5" ends up as the last
// price, "1" as the open price and "11" as the volume. The time "21:05:09" is expected back as the
// integer 210509.
QJsonObject quotePush(const QString &id, const QJsonObject &quote)
{
    return answerOf(50, {{"instrumentID", id}, {"quoteType", "1"}, {"type", "0"}, {"date", "20250102"},
                         {"time", "21:05:09"}, {"quote", quote}});
}

// A deal push. Unlike the quote push, it carries the time as the number 210509, which the listener
// is expected to see as the text "21:05:09".
QJsonObject dealPush(const QString &id)
{
    return answerOf(52, {{"instrumentID", id}, {"type", "1"},
                         {"dealDetail", QJsonObject{{"instrumentID", id}, {"natureDate", 20250102}, {"tradingTime", 210509},
                                                    {"oi", 12}, {"property", 3}, {"tradingPrice", 3561.5}, {"volume", 4}}}});
}

// One push with the given number of bars, which differ in their minute alone, so that a test can
// check their order. The open interest has a fraction on purpose: 1203456.7 must arrive as
// 1203456.
QJsonObject klinePush(const QString &id, int bars)
{
    QJsonArray list;
    for (int i = 0; i < bars; ++i)
        list.append(QJsonObject{{"kLineType", 1}, {"year", 2025}, {"month", 1}, {"day", 2}, {"hour", 21},
                                {"minute", i}, {"high", 3570.5}, {"open", 3560.0}, {"low", 3555.0},
                                {"close", 3561.5}, {"volume", 1520}, {"oi", 1203456.7}});
    return answerOf(51, {{"instrumentID", id}, {"type", "1"}, {"klines", QJsonObject{{"1", list}}}});
}

// "inner 10[a,b] 5[c]": the side, then each list's push type and ids.
QString describeRegistration(const LocalHttpServer::RecordedRequest &request)
{
    // Overseas requests use the bare path, so whatever lacks the domestic prefix counts as
    // overseas.
    const bool outer = !request.target.startsWith(kPrefix);
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    QString text = outer ? QStringLiteral("outer") : QStringLiteral("inner");
    for (const QString &suffix : {QStringLiteral("1"), QStringLiteral("2")}) {
        // A request may carry one list or two. Leaving out the absent one keeps "inner 5[d1]"
        // distinct from a request with a second, empty list.
        if (!body.contains("instrumentList" + suffix))
            continue;
        QStringList ids;
        // An entry is either a plain id or an object with id and exchange. The latter is joined
        // with a dot, so "CL2501" and "NYMEX" read as "CL2501.NYMEX", the form in which listeners
        // register it.
        for (const QJsonValue &key : body.value("instrumentList" + suffix).toArray())
            ids << (key.isObject() ? key["instrumentID"].toString() + "." + key["exchangeID"].toString()
                                   : key.toString());
        text += QStringLiteral(" %1[%2]").arg(body.value("pushType" + suffix).toInt()).arg(ids.join(","));
    }
    return text;
}

// Provides a manager that is built but not yet started, with the servers it will talk to. A test
// calls startAndWaitReady when it needs the connection.
class MarketManagerQuotesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(http.start());
        ASSERT_TRUE(server.start());
        // Saved before the first change, since the addresses are globals that other tests in the
        // process use as well.
        savedInner = currentInnerMarketServer;
        savedOuter = currentOuterMarketServer;
        currentInnerMarketServer.IP = kHost;
        currentInnerMarketServer.HttpPort = http.port();
        currentInnerMarketServer.Url = kPrefix;
        currentInnerMarketServer.Port = server.port();
        currentOuterMarketServer.IP = kHost;
        currentOuterMarketServer.HttpPort = http.port();
        // The overseas side has no push server here, while its HTTP requests are still answered by
        // the common server.
        currentOuterMarketServer.Port = LocalHttpServer::closedPort();
        serveMarket();
        // Built after the addresses are set and the routes are in place, so that it finds both as
        // soon as it starts.
        manager = std::make_unique<MarketManager>(kPeriodCheckMs);
        manager->outerMarketEnabled = false;
    }

    void TearDown() override
    {
        // The manager goes first, while its servers still run and the addresses still point to
        // them. Restoring the globals earlier would let its thread see the foreign addresses.
        manager.reset();
        currentInnerMarketServer = savedInner;
        currentOuterMarketServer = savedOuter;
    }

    void route(const QString &path, const QJsonObject &answer)
    {
        LocalHttpServer::CannedResponse response;
        response.body = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        // The same answer is served under both paths, with the domestic prefix and without it, so
        // the two sides accept the same calls.
        http.route(kPrefix + path, response);
        http.route("/" + path, response);
    }

    // The token and the reference lists of a small market, and registrations
    // that are always accepted.
    void serveMarket()
    {
        // The manager expects the token gzip-compressed and then Base64-encoded, so it is packed
        // the same way here.
        const QByteArray token = HttpCommUtil::gzipCompress("quote-token-1").toBase64();
        route("login/token", {{"result", 0}, {"token", QString::fromLatin1(token)}});
        // This one instrument stands in all the instrument lists below. Loading them gives rb2510
        // its slot, which is why the tests assign slots to other ids but not to this one.
        const QJsonObject instrument{{"instrumentID", "rb2510"}, {"productID", "rb"}, {"exchange", "SHFE"},
                                     {"productClass", "1"}, {"volumeMultiple", 10}, {"priceTick", 1.0}};
        const QJsonObject product{{"productID", "rb"}, {"exchange", "SHFE"}, {"name", "螺纹钢"}, {"tick", 1.0}};
        route("instrument/list", answerOf(107, {{"instrumentList", QJsonArray{instrument}}}));
        route("product/list", answerOf(129, {{"productList", QJsonArray{product}}}));
        route("optionproduct/list", answerOf(130, {{"optionProductList", QJsonArray{product}}}));
        route("exchange/list", answerOf(128, {{"exchangeList", QJsonArray{QJsonObject{{"code", "SHFE"}, {"name", "上期所"}}}}}));
        route("maininstrument/list", answerOf(108, {{"mainInstrument", QJsonArray{instrument}},
                                                    {"submainInstrument", QJsonArray{instrument}}}));
        route("nightinstrument/list", answerOf(109, {{"nightInstrument", QJsonArray{instrument}}}));
        route("continuousmaininstrument/list", answerOf(106, {{"continuousMainInstrument", QJsonArray{instrument}}}));
        route("quote/regist", answerOf(101));
    }

    void startAndWaitReady()
    {
        // Starting only sets things going; the token, the reference lists and the push connection
        // follow on the manager's thread, hence the wait for the ready state.
        manager->slotStartQuote(kHost, server.port());
        ASSERT_TRUE(waitFor([&] { return manager->getStatus() == MarketManager::MarketManagerStatus_Ready; },
                            kLimitMs));
    }

    // Describes the registration requests from the given position on. A caller notes the number of
    // requests before the step under test, so that earlier registrations and the start-up requests
    // stay out.
    QStringList registrationsSince(int first) const
    {
        QStringList found;
        const QList<LocalHttpServer::RecordedRequest> &requests = http.requests();
        for (int i = first; i < requests.size(); ++i) {
            // Compares the end of the path, which matches the domestic and the overseas address
            // alike.
            if (requests.at(i).target.endsWith("quote/regist"))
                found << describeRegistration(requests.at(i));
        }
        return found;
    }

    LocalHttpServer http;
    FakeMarketServer server;
    // Declared after the servers, so it would also be destroyed before them without the reset in
    // TearDown.
    std::unique_ptr<MarketManager> manager;
    MarketServerAddress savedInner;
    MarketServerAddress savedOuter;
};

} // namespace

// A slot number is the position of an id's quote, so it must not move once given: numbers count up
// from 0, a known id gets its old one back, and a full table refuses new ids instead of reusing a
// slot.
TEST(QuoteSlotTableTest, SlotNumbersAreDenseStableAndEndAtTheCapacity)
{
    QuoteSlotTable table;
    EXPECT_EQ(table.assign("rb2510"), 0);
    EXPECT_EQ(table.assign("CL2501.NYMEX"), 1);
    // A later list naming known ids again keeps their numbers.
    EXPECT_EQ(table.assign("ag2512"), 2);
    EXPECT_EQ(table.assign("rb2510"), 0);
    EXPECT_EQ(table.assign("CL2501.NYMEX"), 1);
    EXPECT_EQ(table.indexOf("RB2510"), -1) << "ids are case-sensitive";
    EXPECT_EQ(table.count(), 3);
    // Three slots are taken, so the loop starts at 3 and id "x3" lands in slot 3. The name of each
    // filler therefore equals its slot, which the last check relies on.
    for (int n = table.count(); n < QuoteSlotTable::capacity; ++n)
        table.assign(QStringLiteral("x%1").arg(n));
    // One id beyond the capacity is refused with -1 and leaves no trace, as the lookup below
    // confirms.
    EXPECT_EQ(table.assign("one-too-many"), -1);
    EXPECT_EQ(table.find("one-too-many"), nullptr);
    EXPECT_EQ(table.indexOf(QStringLiteral("x%1").arg(QuoteSlotTable::capacity - 1)), QuoteSlotTable::capacity - 1);
}

// Every case starts from its own ids on one ready manager (or on a manager
// that never connected where `ready` is false).
TEST_F(MarketManagerQuotesTest, RegistrationAndPushEdgeCases)
{
    // One registration made ahead of the case; the number picks one of the three listeners.
    struct Step { int listener; QuoteRegistType type; QStringList ids; };
    // The steps in `before` set the scene. Then either the action runs and its return value,
    // callback and requests are compared, or, with a null action, the push is sent and `check`
    // looks at what the listeners got.
    struct Case {
        const char *name;
        bool ready;
        QList<Step> before;
        // Either a registration (with pushSnapshotNow) or a frame to push.
        std::function<bool(MarketManager &, RecordingListener *, const MarketManager::RegistCallback &)> action;
        // Used when there is no action, and left empty otherwise.
        QJsonObject push;
        QStringList requests;
        int callbackCommand;  // -1: not called
        bool returned;
        // Text expected in the log exactly once; when empty, the log is not looked at.
        QString logged;
        std::function<void(RecordingListener *)> check;
    };
    using L = RecordingListener;
    // Wraps a registration to be run later, when the case has its listeners. The arguments are
    // captured by copy because they are gone by the time the case runs.
    auto regist = [](int listener, QuoteRegistType type, QStringList ids, bool snapshot = false) {
        return [=](MarketManager &m, L *listeners, const MarketManager::RegistCallback &callback) {
            return m.registQuote(&listeners[listener], type, snapshot, ids, callback);
        };
    };
    const QString notRegistered = QStringLiteral("在没有注册信息的情况下收到了交易界面的取消注册命令");

    // In the expected requests, push type 10 carries ids with a full listener, 5 those with simple
    // listeners alone, and 0 those nobody wants any more. When full leaves c1 and c2 but a simple
    // listener stays on c1, the result is "0[c2] 5[c1]". A callback command of 0 means that
    // nothing had to be sent and the manager answered by itself; 101 is the server's reply.
    const Case cases[] = {
        {"full twice adds once, sends once", true, {{0, QuoteRegistType_Full, {"a1"}}},
         regist(0, QuoteRegistType_Full, {"a1"}), {}, {}, 0, true, {},
         nullptr},
        {"simple after full sends nothing for the id", true, {{0, QuoteRegistType_Full, {"b1"}}},
         regist(1, QuoteRegistType_Simple, {"b1"}), {}, {}, 0, true, {},
         nullptr},
        {"last full leaves, simple stays: B in the two-list request", true,
         {{0, QuoteRegistType_Full, {"c1", "c2"}}, {1, QuoteRegistType_Simple, {"c1"}}},
         regist(0, QuoteRegistType_DeregistFull, {"c1", "c2"}), {}, {"inner 0[c2] 5[c1]"}, 101, true, {},
         nullptr},
        {"B alone goes out with push type 5", true,
         {{0, QuoteRegistType_Full, {"d1"}}, {1, QuoteRegistType_Simple, {"d1"}}},
         regist(0, QuoteRegistType_DeregistFull, {"d1"}), {}, {"inner 5[d1]"}, 101, true, {},
         nullptr},
        {"deregistering an unknown listener", true, {{0, QuoteRegistType_Simple, {"e1"}}},
         regist(1, QuoteRegistType_DeregistSimple, {"e1"}), {}, {}, 0, true, notRegistered,
         nullptr},
        {"not ready: false, no callback, lists kept", false, {},
         regist(0, QuoteRegistType_Simple, {"f1"}), {}, {}, -1, false,
         QStringLiteral("当前MarketManager的状态为0,无法进行行情预约操作"), nullptr},
        {"\".\" ids go overseas, the inner reply wins", true, {},
         regist(0, QuoteRegistType_Full, {"g1", "CL2501.NYMEX", "g2"}), {},
         {"inner 10[g1,g2]", "outer 10[CL2501.NYMEX]"}, 101, true, {}, nullptr},
        {"an id without a slot sends nothing", true, {},
         regist(0, QuoteRegistType_Simple, {"unknown"}), {}, {}, 0, true,
         QStringLiteral("未能找到合约的注册管理数据。icode:unknown registType:50"), nullptr},
        {"no snapshot of an id that never had a push", true,
         {{0, QuoteRegistType_Full, {"rb2510"}}},
         regist(1, QuoteRegistType_Simple, {"rb2510"}, true), {}, {}, 0, true, {},
         [](L *l) {
             // Nothing was pushed yet: the stored quote has no id, so nothing goes out.
             EXPECT_TRUE(l[0].quotes.isEmpty());
             EXPECT_TRUE(l[1].quotes.isEmpty());
         }},
        {"a code-5-only push changes the last price, id, time and date", true,
         {{0, QuoteRegistType_Full, {"h1"}}}, nullptr, quotePush("h1", {{"5", 3561.5}}), {}, -1, true, {},
         [](L *l) {
             ASSERT_EQ(l[0].quotes.size(), 1);
             const InstrumentQuoteModel &q = l[0].quotes.first();
             // A default model, to compare with the fields that the push did not name. This way
             // the test does not depend on what the defaults are.
             const InstrumentQuoteModel untouched;
             EXPECT_EQ(q.instrumentID, "h1");
             EXPECT_FLOAT_EQ(q.lastPrice, 3561.5f);
             // 21:05:09 as hour, minute and second in one number: 21 * 10000 + 5 * 100 + 9.
             EXPECT_EQ(q.updateTime, 210509);
             EXPECT_EQ(q.date, "20250102");
             EXPECT_EQ(q.openPrice, untouched.openPrice);
             EXPECT_EQ(q.bidPrice1, untouched.bidPrice1);
             EXPECT_EQ(q.volume, untouched.volume);
             EXPECT_EQ(q.turnover, untouched.turnover);
             EXPECT_EQ(q.askVolume5, untouched.askVolume5);
             EXPECT_EQ(q.clearFlag, untouched.clearFlag);
         }},
        {"the absent marker is stored as sent", true, {{1, QuoteRegistType_Simple, {"i1"}}}, nullptr,
         quotePush("i1", {{"1", 1e8}, {"11", 1520}}), {}, -1, true, {},
         [](L *l) {
             ASSERT_EQ(l[1].quotes.size(), 1);
             // An exact comparison is fine here, as 1e8 has an exact float representation.
             EXPECT_EQ(l[1].quotes.first().openPrice, 1e8f);
             EXPECT_EQ(l[1].quotes.first().volume, 1520);
         }},
        {"bars reach full listeners only, once per bar", true,
         {{0, QuoteRegistType_Full, {"k1"}}, {1, QuoteRegistType_Full, {"k1"}}, {2, QuoteRegistType_Simple, {"k1"}}},
         nullptr, klinePush("k1", 3), {}, -1, true, {},
         [](L *l) {
             // Stops the check if a bar is missing, since the accesses by index below need all
             // three.
             ASSERT_EQ(l[0].bars.size(), 3);
             ASSERT_EQ(l[1].bars.size(), 3);
             EXPECT_TRUE(l[2].bars.isEmpty());
             // Each bar carries the number of bars in its push, and the third one has minute 2, so
             // the order of the push is kept.
             EXPECT_EQ(l[0].bars.at(2).barCount, 3);
             EXPECT_EQ(l[0].bars.at(2).minute, 2);
             EXPECT_EQ(l[1].bars.at(0).oi, 1203456);
         }},
        {"deal details reach full listeners only", true,
         {{0, QuoteRegistType_Full, {"m1"}}, {1, QuoteRegistType_Simple, {"m1"}}}, nullptr, dealPush("m1"), {}, -1, true, {},
         [](L *l) {
             ASSERT_EQ(l[0].deals.size(), 1);
             EXPECT_TRUE(l[1].deals.isEmpty());
             EXPECT_EQ(l[0].deals.first().tradingTimeText, "21:05:09");
             EXPECT_EQ(l[0].deals.first().propertyText, "换手");
         }},
    };

    // Not started at any point, so its status stays 0. It serves the case that expects a
    // registration to be turned down.
    MarketManager idle(kPeriodCheckMs);
    startAndWaitReady();
    // Registrations are ignored for ids without a slot, so the ids of the cases get theirs up
    // front. "unknown" is missing on purpose, and rb2510 already has one from the reference lists.
    for (const char *id : {"a1", "b1", "c1", "c2", "d1", "e1", "f1", "g1", "g2", "CL2501.NYMEX", "h1", "i1", "k1", "m1"})
        manager->assignQuoteSlot(id);
    idle.assignQuoteSlot("f1");

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MarketManager &target = c.ready ? *manager : idle;
        // Fresh listeners for each case, so the counts start at zero. They live on the stack,
        // which is why they have to be deregistered at the end of the loop body.
        RecordingListener listeners[3];
        for (const Step &step : c.before)
            target.registQuote(&listeners[step.listener], step.type, false, step.ids, nullptr);
        // Noted after the preparing steps, so that the requests these caused are not taken for
        // those of the action.
        const int firstRequest = http.requests().size();
        LogCapture log;
        if (c.action) {
            // Stays at -1 if the callback is not called, which is the value that the table uses
            // for such cases.
            int command = -1;
            int calls = 0;
            const bool returned = c.action(target, listeners, [&](MarketMessageBase *reply) {
                ++calls;
                command = reply->command;
                EXPECT_EQ(reply->result, 0);
                // A reply made by the manager itself has to carry the current session, as one from
                // the server would be matched by it.
                if (reply->command == 0) {
                    EXPECT_EQ(reply->session, manager->getSessionId());
                }
            });
            EXPECT_EQ(returned, c.returned);
            // Read directly after the call, without waiting: the callback has to run before the
            // registration returns, and once, even if requests went to both sides.
            EXPECT_EQ(calls, c.callbackCommand < 0 ? 0 : 1);
            EXPECT_EQ(command, c.callbackCommand);
            EXPECT_EQ(registrationsSince(firstRequest).join(" | ").toStdString(), c.requests.join(" | ").toStdString());
        } else {
            server.pushToAll(c.push);
            // The push travels through the socket and the manager's thread, so the first delivery
            // has to be waited for.
            ASSERT_TRUE(waitFor([&] {
                return listeners[0].heardAnything() || listeners[1].heardAnything();
            }, kLimitMs));
            // The condition is never true, so this simply lets 100 ms pass. Deliveries that should
            // not happen, such as a bar for a simple listener, get the time to show up before the
            // checks.
            waitFor([] { return false; }, 100);
        }
        if (!c.logged.isEmpty()) {
            EXPECT_EQ(log.count(c.logged), 1) << c.logged.toStdString();
        }
        if (c.check)
            c.check(listeners);
        // The listeners die with the case: they leave first.
        const QStringList all{"a1", "b1", "c1", "c2", "d1", "e1", "f1", "g1", "g2", "CL2501.NYMEX", "h1", "i1", "k1", "m1", "rb2510"};
        // Removes every listener from all ids for both kinds, whatever the case registered.
        // Otherwise a push in a later case would reach a listener that no longer exists.
        for (RecordingListener &listener : listeners) {
            target.registQuoteDual(&listener, QuoteRegistType_Simple, false, {}, QuoteRegistType_DeregistFull, all, nullptr);
            target.registQuoteDual(&listener, QuoteRegistType_Simple, false, {}, QuoteRegistType_DeregistSimple, all, nullptr);
        }
    }
}

// After a lost connection the server knows nothing of the old registrations, so the manager has to
// send them again by itself, from the listener lists it kept.
TEST_F(MarketManagerQuotesTest, ReregistersEachSideAfterTheConnectionComesBack)
{
    startAndWaitReady();
    for (const char *id : {"rb2510", "ag2512", "CL2501.NYMEX"})
        manager->assignQuoteSlot(id);
    RecordingListener full;
    RecordingListener simple;
    ASSERT_TRUE(manager->registQuote(&full, QuoteRegistType_Full, false, {"rb2510"}, nullptr));
    ASSERT_TRUE(manager->registQuote(&simple, QuoteRegistType_Simple, false, {"ag2512", "CL2501.NYMEX"}, nullptr));

    // Set up after the first start, so the single signal awaited below belongs to the
    // reconnection.
    QSignalSpy refresh(manager.get(), &MarketManager::signalNeedRefreshQd);
    const qint32 firstSession = manager->getSessionId();
    const int firstRequest = http.requests().size();
    LogCapture log;
    server.dropAll();
    // The state alone is not enough: right after the drop it may still read ready from the old
    // connection. The changed session number shows that a new one is up.
    ASSERT_TRUE(waitFor([&] {
        return manager->getStatus() == MarketManager::MarketManagerStatus_Ready && manager->getSessionId() != firstSession;
    }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return refresh.count() == 1; }, kLimitMs));

    // The domestic server hears only of the domestic ids, with the new session.
    EXPECT_EQ(registrationsSince(firstRequest).join(" | ").toStdString(), "inner 10[rb2510] 5[ag2512]");
    // The success is reported once for the whole reconnection and not once per list.
    EXPECT_EQ(log.count(QStringLiteral("断线重连订阅处理成功")), 1);

    // The quotes keep flowing to the same listeners and slots.
    server.pushToAll(quotePush("rb2510", {{"5", 3570.0}}));
    // Nobody registered again in the test, so a quote arriving here proves that the listener
    // survived the reconnection.
    ASSERT_TRUE(waitFor([&] { return full.quoteCount() == 1; }, kLimitMs));
    EXPECT_EQ(manager->quoteSlotOf("rb2510"), 0);

    // Both listeners are local to the test, whereas the manager lives until TearDown, so they must
    // leave before the function ends.
    manager->registQuote(&full, QuoteRegistType_DeregistFull, false, {"rb2510"}, nullptr);
    manager->registQuote(&simple, QuoteRegistType_DeregistSimple, false, {"ag2512", "CL2501.NYMEX"}, nullptr);
}

// A refresh push makes the manager load the reference lists again. Slots given before must keep
// their numbers, as listeners and stored quotes hang on them.
TEST_F(MarketManagerQuotesTest, SlotNumbersStayAcrossAnInstrumentRefreshPush)
{
    startAndWaitReady();
    const int listed = manager->quoteSlotOf("rb2510");
    ASSERT_GE(listed, 0) << "the reference-data load gives listed ids slots";
    // This id is not in the served instrument list, so it shows that a reload also leaves slots
    // alone that the new list does not name.
    const int extra = manager->assignQuoteSlot("ag2512");
    RecordingListener listener;
    ASSERT_TRUE(manager->registQuote(&listener, QuoteRegistType_Simple, false, {"rb2510"}, nullptr));

    // Has to exist before the push goes out, or the signal could pass unnoticed.
    QSignalSpy refreshed(manager.get(), &MarketManager::signalNeedRefreshQd);
    // Operation code 200 is the push that triggers the reload; it needs no data.
    server.pushToAll(answerOf(200));
    ASSERT_TRUE(waitFor([&] { return refreshed.count() == 1; }, kLimitMs));

    EXPECT_EQ(manager->quoteSlotOf("rb2510"), listed);
    EXPECT_EQ(manager->quoteSlotOf("ag2512"), extra);
    // Sent after the reload to see that the listener's registration and its slot still belong
    // together.
    server.pushToAll(quotePush("rb2510", {{"5", 3571.0}}));
    ASSERT_TRUE(waitFor([&] { return listener.quoteCount() == 1; }, kLimitMs));
    EXPECT_EQ(manager->getInstrumentQuoteSnapshot("rb2510").lastPrice, 3571.0f);
    manager->registQuote(&listener, QuoteRegistType_DeregistSimple, false, {"rb2510"}, nullptr);
}

// Without a connection: the stored quote and who receives it on the caller's
// thread.
TEST(MarketManagerSnapshotTest, StoredQuotesGoToEveryListenerOfTheId)
{
    MarketManager manager(kPeriodCheckMs);
    manager.assignQuoteSlot("rb2510");
    manager.assignQuoteSlot("ag2512");
    RecordingListener full;
    RecordingListener simple;
    RecordingListener late;
    // The manager is not connected, so this returns false, yet the listener is entered in the
    // lists. The rest of the test builds on that.
    manager.registQuote(&full, QuoteRegistType_Full, false, {"rb2510"}, nullptr);
    manager.registQuote(&simple, QuoteRegistType_Simple, false, {"rb2510"}, nullptr);

    MarketPushInstrumentQuoteMessage push(0);
    ASSERT_TRUE(push.fromJson(quotePush("rb2510", {{"5", 3561.0}, {"11", 88}})));
    // Stores the quote and calls the listeners before it returns, on this thread, so the lists can
    // be read without the lock and without waiting.
    manager.mergeQuotePush(push);
    ASSERT_EQ(full.quotes.size(), 1);
    ASSERT_EQ(simple.quotes.size(), 1);

    // A registration asking for the snapshot hands it to every listener.
    manager.registQuote(&late, QuoteRegistType_Simple, true, {"rb2510"}, nullptr);
    // One quote from the merge and one from the snapshot that the late registration asked for.
    // Listeners already present receive that snapshot again.
    EXPECT_EQ(full.quotes.size(), 2);
    EXPECT_EQ(simple.quotes.size(), 2);
    ASSERT_EQ(late.quotes.size(), 1);
    EXPECT_EQ(late.quotes.first().lastPrice, 3561.0f);
    EXPECT_EQ(late.quotes.first().volume, 88);

    // ag2512 has a slot but no stored quote and is passed over, so the counts go up by one and not
    // by two.
    manager.notifyQuoteSnapshot({"rb2510", "ag2512"});
    EXPECT_EQ(full.quotes.size(), 3);
    EXPECT_EQ(late.quotes.size(), 2);

    LogCapture log;
    EXPECT_EQ(manager.getInstrumentQuoteSnapshot("rb2510").volume, 88);
    // Two kinds of miss both give an empty quote, but only the id without a slot is worth a log
    // line. A listed id that had no push yet is a normal state.
    EXPECT_TRUE(manager.getInstrumentQuoteSnapshot("ag2512").instrumentID.isEmpty()) << "listed, never pushed";
    EXPECT_TRUE(manager.getInstrumentQuoteSnapshot("unlisted").instrumentID.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("无法在MarketManager中找到合约[unlisted]的对应index")), 1);
    EXPECT_EQ(log.count(QStringLiteral("ag2512")), 0);

    // A deregistered listener hears nothing more.
    manager.registQuote(&late, QuoteRegistType_DeregistSimple, false, {"rb2510"}, nullptr);
    // The full listener goes from 3 to 4 while the departed one stays at 2.
    manager.mergeQuotePush(push);
    EXPECT_EQ(late.quotes.size(), 2);
    EXPECT_EQ(full.quotes.size(), 4);

    // Stopping the quotes lets every listener go.
    manager.slotStopQuote();
    // The merge still works after the stop, but there is nobody left to call.
    manager.mergeQuotePush(push);
    EXPECT_EQ(full.quotes.size(), 4);
    EXPECT_EQ(simple.quotes.size(), 4);

    // The views, as they go after the exit stopped the quotes, deregister
    // what the stop released: nothing to undo, nothing to report.
    LogCapture exit;
    int answered = 0;
    // Counts the callbacks whose reply was made by the manager itself, command 0, and leaves out a
    // missing reply.
    const MarketManager::RegistCallback heard = [&answered](MarketMessageBase *reply) {
        answered += reply && reply->command == 0;
    };
    // Returns true although the manager is not connected: after a stop there is nothing to tell
    // the server, so leaving counts as done, unlike the new registrations above.
    EXPECT_TRUE(manager.registQuote(&full, QuoteRegistType_DeregistFull, false, {"rb2510"}, heard));
    EXPECT_TRUE(manager.registQuote(&simple, QuoteRegistType_DeregistSimple, false, {"rb2510", "ag2512"}, heard));
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(exit.countAt(QStringLiteral("在没有注册信息的情况下收到了交易界面的取消注册命令"), LogCapture::Error), 0);
    EXPECT_EQ(exit.countAt(QStringLiteral("无法进行行情预约操作"), LogCapture::Error), 0);
}

// Registrations on another thread while pushes are merged and fanned out:
// the steady listener hears every push, the one coming and going never
// blocks the merge.
TEST(MarketManagerSnapshotTest, RegistrationsOnAnotherThreadDuringPushes)
{
    constexpr int kPushes = 20000;
    MarketManager manager(kPeriodCheckMs);
    manager.assignQuoteSlot("rb2510");
    // Registered before the second thread starts and removed after it has ended, so no push of the
    // loop can miss it.
    RecordingListener steady;
    manager.registQuote(&steady, QuoteRegistType_Simple, false, {"rb2510"}, nullptr);
    MarketPushInstrumentQuoteMessage push(0);
    ASSERT_TRUE(push.fromJson(quotePush("rb2510", {{"5", 3561.0}})));

    std::atomic<bool> done{false};
    std::thread registrar([&] {
        RecordingListener passing;
        while (!done.load()) {
            // Asking for the snapshot makes this thread call the listeners as well, so the steady
            // one is called from two threads at once and needs its lock.
            manager.registQuote(&passing, QuoteRegistType_Full, true, {"rb2510"}, nullptr);
            // Stands in the same round as the registration, so the listener has always left by the
            // time the loop ends and it is destroyed.
            manager.registQuote(&passing, QuoteRegistType_DeregistFull, false, {"rb2510"}, nullptr);
        }
    });
    for (int n = 0; n < kPushes; ++n)
        manager.mergeQuotePush(push);
    done = true;
    registrar.join();

    // Snapshots pushed by the registrations reach the steady listener too.
    EXPECT_GE(steady.quotes.size(), kPushes);
    // The snapshots repeat the stored quote and do not alter it.
    EXPECT_EQ(manager.getInstrumentQuoteSnapshot("rb2510").lastPrice, 3561.0f);
    manager.registQuote(&steady, QuoteRegistType_DeregistSimple, false, {"rb2510"}, nullptr);
}

namespace {

// Holds the call of the push until the test has had the chance to see the
// deregistration return, or until the window closes.
class BlockingListener : public MarketManager::IQuoteDataListener
{
public:
    void onSimpleQuotePushed(const InstrumentQuoteModel &) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Tells the test that the call is under way, which is the moment to deregister.
        entered = true;
        changed.notify_all();
        // Waiting releases the mutex, so the test can set the flag meanwhile. If the
        // deregistration blocks as it should, nobody sets it and the 300 ms run out.
        changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return deregistered; });
        // True only if the deregistration returned while this call was still running.
        calledAfterDeregistration = deregistered;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool deregistered = false;
    bool calledAfterDeregistration = false;
};

// Leaves in the middle of being called, as a view may do that closes on a quote. A deregistration
// that waited for all running calls, its own included, would never come back.
class SelfDeregisteringListener : public MarketManager::IQuoteDataListener
{
public:
    explicit SelfDeregisteringListener(MarketManager &manager)
        : manager(manager)
    {
    }

    void onSimpleQuotePushed(const InstrumentQuoteModel &) override
    {
        ++calls;
        manager.registQuote(this, QuoteRegistType_DeregistSimple, false, {"rb2510"}, nullptr);
    }

    MarketManager &manager;
    int calls = 0;
};

// Writes to its own memory in the call, so that a call after its destruction is a real access to
// freed memory that a sanitizer can report.
class TouchingListener : public MarketManager::IQuoteDataListener
{
public:
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override
    {
        lastPrice = quote.lastPrice;
        // Set after the price. The atomic store makes the earlier write visible to the thread that
        // reads the flag.
        heard.store(true);
    }

    float lastPrice = 0.0f;
    std::atomic<bool> heard{false};
};

} // namespace

// Once a deregistration has returned, its caller may destroy the listener, so it must not return
// while another thread is still inside that listener's call.
TEST(MarketManagerListenerLifetimeTest, DeregistrationWaitsForTheCallInFlight)
{
    MarketManager manager(kPeriodCheckMs);
    manager.assignQuoteSlot("rb2510");
    MarketPushInstrumentQuoteMessage push(0);
    ASSERT_TRUE(push.fromJson(quotePush("rb2510", {{"5", 3561.0}})));
    BlockingListener listener;
    manager.registQuote(&listener, QuoteRegistType_Simple, false, {"rb2510"}, nullptr);

    // Plays the part of the manager's own thread, which delivers the pushes.
    std::thread market([&] { manager.mergeQuotePush(push); });
    {
        std::unique_lock<std::mutex> lock(listener.mutex);
        ASSERT_TRUE(listener.changed.wait_for(lock, std::chrono::milliseconds(kLimitMs), [&] { return listener.entered; }));
    }
    // Expected to block here until the listener's 300 ms window has closed and its call has ended.
    // If it came back early, the flag set below would reach the listener inside its wait.
    manager.registQuote(&listener, QuoteRegistType_DeregistSimple, false, {"rb2510"}, nullptr);
    {
        // The mutex must not be held during the deregistration above, or the listener could not
        // finish its wait and both threads would hang.
        std::lock_guard<std::mutex> lock(listener.mutex);
        listener.deregistered = true;
        listener.changed.notify_all();
    }
    market.join();
    EXPECT_FALSE(listener.calledAfterDeregistration) << "the call ran on after its deregistration had returned";
}

TEST(MarketManagerListenerLifetimeTest, AListenerMayDeregisterFromItsOwnCall)
{
    MarketManager manager(kPeriodCheckMs);
    manager.assignQuoteSlot("rb2510");
    MarketPushInstrumentQuoteMessage push(0);
    ASSERT_TRUE(push.fromJson(quotePush("rb2510", {{"5", 3561.0}})));
    SelfDeregisteringListener listener(manager);
    RecordingListener other;
    manager.registQuote(&listener, QuoteRegistType_Simple, false, {"rb2510"}, nullptr);
    manager.registQuote(&other, QuoteRegistType_Simple, false, {"rb2510"}, nullptr);
    // The first merge removes the listener while the manager is going through the id's listeners.
    // The other one must still get both quotes, so the removal may not disturb the round in
    // progress.
    manager.mergeQuotePush(push);
    manager.mergeQuotePush(push);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(other.quotes.size(), 2);
    manager.registQuote(&other, QuoteRegistType_DeregistSimple, false, {"rb2510"}, nullptr);
}

// Listeners come and go on this thread, each destroyed right after it left,
// while another thread merges and fans out pushes without pause. Run it under
// the address and the thread sanitizer: a call reaching a destroyed listener
// is a use after free.
TEST(MarketManagerListenerLifetimeTest, ListenersDestroyedWhilePushesFanOut)
{
    constexpr int kRounds = 300;
    MarketManager manager(kPeriodCheckMs);
    manager.assignQuoteSlot("rb2510");
    MarketPushInstrumentQuoteMessage push(0);
    ASSERT_TRUE(push.fromJson(quotePush("rb2510", {{"5", 3561.0}})));

    std::atomic<bool> done{false};
    std::thread market([&] {
        while (!done.load())
            manager.mergeQuotePush(push);
    });
    // Even rounds register for simple quotes and odd ones for full, so both listener lists are
    // changed during the fan-out.
    for (int round = 0; round < kRounds; ++round) {
        auto listener = std::make_unique<TouchingListener>();
        const QuoteRegistType type = round % 2 ? QuoteRegistType_Full : QuoteRegistType_Simple;
        manager.registQuote(listener.get(), type, false, {"rb2510"}, nullptr);
        // Makes sure that the pushing thread really reaches this listener before it leaves.
        // Without the wait, a round could be over before a single call, and would test nothing.
        ASSERT_TRUE(waitFor([&] { return listener->heard.load(); }, kLimitMs));
        manager.registQuote(listener.get(),
                            round % 2 ? QuoteRegistType_DeregistFull : QuoteRegistType_DeregistSimple, false,
                            {"rb2510"}, nullptr);
        // Destroyed at once, which leaves no time for a late call to go unnoticed.
        listener.reset();
    }
    done = true;
    market.join();
}

namespace {

// Notes the address of each quote it is handed. The addresses serve for comparison and are not
// followed later, since the quote is lent for the length of the call.
class AddressListener : public MarketManager::IQuoteDataListener
{
public:
    void onSimpleQuotePushed(const InstrumentQuoteModel &quote) override
    {
        seen.append(&quote);
        lastPrice = quote.lastPrice;
    }

    QList<const InstrumentQuoteModel *> seen;
    float lastPrice = 0.0f;
};

} // namespace

// Quote frames go from their bytes into the slot; every listener of a push
// is handed the same quote.
TEST(MarketManagerQuoteFrameTest, QuoteFramesGoStraightIntoTheSlot)
{
    MarketManager manager(kPeriodCheckMs);
    manager.assignQuoteSlot("rb2510");
    AddressListener first;
    AddressListener second;
    manager.registQuote(&first, QuoteRegistType_Full, false, {"rb2510"}, nullptr);
    manager.registQuote(&second, QuoteRegistType_Simple, false, {"rb2510"}, nullptr);
    // Assembles the frame as raw bytes rather than through QJsonObject, which could not hold the
    // repeated key that one of the cases needs.
    const auto frame = [](const QByteArray &data, int opCode = 50) {
        return "{\"opCode\":" + QByteArray::number(opCode) + ",\"c\":0,\"data\":" + data + "}";
    };
    const struct
    {
        const char *name;
        QByteArray frame;
        // Whether the frame was recognised as a quote push. It is true also when the quote is then
        // dropped, for want of a slot or for a repeated key; a K-line push or broken JSON gives
        // false, so the caller can treat the frame otherwise.
        bool taken;
        int pushes;
        QString logged;
    } cases[] = {
        {"a quote push", frame("{\"instrumentID\":\"rb2510\",\"time\":\"21:05:09\",\"quote\":{\"5\":3561.5}}"), true, 1, {}},
        {"an instrument without a slot", frame("{\"instrumentID\":\"zz9999\",\"quote\":{\"5\":1}}"), true, 0, {}},
        {"a repeated key", frame("{\"instrumentID\":\"rb2510\",\"quote\":{\"5\":1,\"5\":2}}"), true, 0,
         QStringLiteral("行情推送帧无法解析，已丢弃。原因:repeated key")},
        {"a K-line push", frame("{\"instrumentID\":\"rb2510\"}", 51), false, 0, {}},
        {"not JSON", "{\"opCode\":", false, 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The listeners stay for the whole table, so the pushes of a case are counted as a
        // difference.
        const int before = first.seen.size();
        LogCapture log;
        EXPECT_EQ(manager.takeQuoteFrame(c.frame, false), c.taken);
        EXPECT_EQ(first.seen.size() - before, c.pushes);
        if (!c.logged.isEmpty()) {
            EXPECT_EQ(log.count(c.logged), 1);
        }
    }
    // One of the five frames led to a delivery, so the second listener has seen exactly one quote.
    ASSERT_EQ(second.seen.size(), 1);
    // Equal addresses show that the quote is copied once per push and not once per listener.
    EXPECT_EQ(first.seen.first(), second.seen.first()) << "one copy for all listeners";
    EXPECT_EQ(second.lastPrice, 3561.5f);
    // The value comes from the first frame; the dropped frames after it left the stored time as it
    // was.
    EXPECT_EQ(manager.getInstrumentQuoteSnapshot("rb2510").updateTime, 210509);
    manager.registQuote(&first, QuoteRegistType_DeregistFull, false, {"rb2510"}, nullptr);
    manager.registQuote(&second, QuoteRegistType_DeregistSimple, false, {"rb2510"}, nullptr);
}
