#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/HttpService.h"
#include "util/HttpTransfer.h"

#include "support/HostileHttpServer.h"
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace Tulvane::Http;
using Shape = HostileHttpServer::Shape;

namespace {

std::unique_ptr<HttpResponse> send(HttpClient &client, const QString &method, const QUrl &url, bool repeatable = false)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.repeatable = repeatable;
    request.body()->data = "{\"segment\":\"vorbek\"}";
    return std::unique_ptr<HttpResponse>(client.send(&request));
}

// `count` GETs at once, each from a thread of its own as pool tasks send,
// each to its own query (?n=first..); how many were answered 200.
int concurrentGets(const HostileHttpServer &server, const QString &path, int first, int count)
{
    std::vector<std::thread> threads;
    std::vector<int> statuses(std::size_t(count), 0);
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&server, &path, &statuses, first, i] {
            HttpClient client;
            statuses[std::size_t(i)] = send(client, QStringLiteral("GET"),
                                            server.url(QStringLiteral("%1?n=%2").arg(path).arg(first + i)))
                                           ->status;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return int(std::count(statuses.cbegin(), statuses.cend(), 200));
}

// The most times one request line reached the server.
int mostReceived(const HostileHttpServer &server)
{
    QMap<QByteArray, int> received;
    int most = 0;
    for (const HostileHttpServer::Request &request : server.requests())
        most = qMax(most, ++received[request.target]);
    return most;
}

} // namespace

// A request sent once (a POST, PUT or DELETE not marked repeatable) goes on a
// new connection of its own, so a server ending a kept connection is never
// under it: a read, then such a request at once, five times over, against a
// server that ends each kept connection either way, and each is answered
// and reached the server once, as a new connection's first request (the
// server reads nothing on a kept connection after its answer, or drops
// what it reads: a request at once meets the end a request 50 ms later
// meets). A GET, or any request marked repeatable, takes the read's kept
// connection and is sent once more, on a new one, when the server ended it.
TEST(HttpKeptConnectionTest, ARequestSentOnceGoesOnANewConnection)
{
    struct Case
    {
        const char *method;
        bool repeatable;
    };
    const Case cases[] = {{"POST", false}, {"PUT", false}, {"DELETE", false},
                          {"GET", false},  {"POST", true},  {"PUT", true}};
    const QByteArray body = "{\"token\":\"once\"}";
    for (const HostileHttpServer::Ending &ending : HostileHttpServer::keptConnectionEndings(body)) {
        for (const Case &c : cases) {
            const bool sentOnce = !c.repeatable && qstrcmp(c.method, "GET") != 0;
            const int rounds = sentOnce ? 5 : 1;
            SCOPED_TRACE(std::string(ending.name) + ", " + c.method + (c.repeatable ? ", repeatable" : ""));
            HostileHttpServer server;
            ASSERT_TRUE(server.start());
            server.route(QStringLiteral("/list"), ending.answer);
            server.route(QStringLiteral("/login"), ending.answer);
            const QUrl url = server.url(QStringLiteral("/login"));
            HttpClient client;
            const LogCapture log;
            int answered = 0;
            for (int round = 0; round < rounds; ++round) {
                ASSERT_EQ(send(client, QStringLiteral("GET"), server.url(QStringLiteral("/list")))->status, 200);
                const auto response = send(client, c.method, url, c.repeatable);
                answered += response->status == 200 && response->body()->data == body ? 1 : 0;
            }
            EXPECT_EQ(answered, rounds);
            EXPECT_EQ(log.countAt(QStringLiteral("的"), LogCapture::Error), 0) << log.messages().join('\n').toStdString();
            int received = 0;
            for (const HostileHttpServer::Request &request : server.requests()) {
                if (request.target != "/login")
                    continue;
                ++received;
                EXPECT_EQ(request.method, QByteArray(c.method));
                if (sentOnce) {
                    EXPECT_EQ(request.placeOnConnection, 0) << "connection " << request.connection;
                }
            }
            if (sentOnce)
                EXPECT_EQ(received, rounds);
            else
                EXPECT_EQ(received, ending.readsIt ? 2 * rounds : rounds);
        }
    }
}

// The bound beside it: a server that reads a request sent once and closes
// its connection without an answer got it once, and the sender is told of
// a failure, never of an answer; a repeatable one is sent once more on a new
// connection and fails as well when that one is dropped too.
TEST(HttpKeptConnectionTest, ARequestSentOnceThatTheServerDropsFails)
{
    struct Case
    {
        const char *method;
        bool repeatable;
        int received;
    };
    const Case cases[] = {{"POST", false, 1}, {"PUT", false, 1}, {"DELETE", false, 1},
                          {"GET", false, 2},  {"POST", true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.repeatable ? ", repeatable" : ""));
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        HostileHttpServer::Answer kept = HostileHttpServer::plain("{}");
        kept.keepOpen = true;
        server.route(QStringLiteral("/list"), kept);
        server.route(QStringLiteral("/login"), HostileHttpServer::shaped(Shape::DropsEveryRequest));
        const QUrl url = server.url(QStringLiteral("/login"));
        HttpClient client;
        // A kept connection the request could take.
        ASSERT_EQ(send(client, QStringLiteral("GET"), server.url(QStringLiteral("/list")))->status, 200);
        const LogCapture log;
        const auto response = send(client, c.method, url, c.repeatable);
        EXPECT_EQ(response->status, 0);
        EXPECT_FALSE(response->timedOut);
        EXPECT_TRUE(response->body()->data.isEmpty());
        EXPECT_EQ(server.requestCount(QStringLiteral("/login")), c.received);
        EXPECT_EQ(log.countAt(url.toString() + QStringLiteral("的传输失败（"), LogCapture::Error), 1)
            << log.messages().join('\n').toStdString();
        EXPECT_EQ(log.countAt(QStringLiteral("的"), LogCapture::Error), 1);
    }
}

// The second send of a repeatable request goes on a new connection: with
// kept connections the server closes on reuse, curl's own second send took
// another one and the GET failed (three of them: whichever two are taken
// first, the second send must not take the third). Against many such
// connections and 50 GETs at once, every GET is answered and none reaches
// the server more than twice.
TEST(HttpKeptConnectionTest, ASecondSendNeverMeetsAnotherDeadConnection)
{
    HostileHttpServer server;
    ASSERT_TRUE(server.start());
    HostileHttpServer::Answer answer = HostileHttpServer::shaped(Shape::AnswersOnceThenDrops);
    answer.body = "{}";
    // Long enough for the GETs of a round to be out together, each on a
    // connection of its own.
    answer.newConnectionDelayMs = 100;
    server.route(QStringLiteral("/list"), answer);
    ASSERT_EQ(concurrentGets(server, QStringLiteral("/list"), 0, 3), 3);
    ASSERT_EQ(server.connectionCount(), 3);
    {
        const LogCapture log;
        EXPECT_EQ(concurrentGets(server, QStringLiteral("/list"), 3, 1), 1) << log.messages().join('\n').toStdString();
        EXPECT_LE(server.requestCount(QStringLiteral("/list")), 3 + 2);
    }

    // As many kept connections as the client keeps, then rounds of 50.
    answer.newConnectionDelayMs = 0;
    server.route(QStringLiteral("/list"), answer);
    ASSERT_EQ(concurrentGets(server, QStringLiteral("/list"), 100, 8), 8);
    const LogCapture log;
    for (int round = 1; round <= 3; ++round)
        EXPECT_EQ(concurrentGets(server, QStringLiteral("/list"), 1000 * round, 50), 50) << "round " << round;
    EXPECT_EQ(log.countAt(QStringLiteral("的"), LogCapture::Error), 0) << log.messages().join('\n').toStdString();
    EXPECT_LE(mostReceived(server), 2);
}

// A kept connection idle past the client's limit is never used again: a
// server that closes an idle connection as a request arrives on it gets a
// read once, not once on that connection and once more on a new one. One
// used sooner is kept. Libcurl counts whole seconds: a limit of 1 keeps a connection idle
// up to 2 s.
TEST(HttpKeptConnectionTest, AConnectionIdleBeyondItsLimitIsNotUsedAgain)
{
    struct Case
    {
        const char *name;
        int idleMs;
        int connections;
    };
    const Case cases[] = {
        {"idle a tenth of a second", 100, 1},
        {"idle within the limit's second", 1500, 1},
        {"idle beyond the limit", 2300, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        HostileHttpServer::Answer answer = HostileHttpServer::plain("{}");
        answer.keepOpen = true;
        answer.keptIdleLimitMs = 2000;
        server.route(QStringLiteral("/list"), answer);
        HttpTransfer::Limits limits;
        limits.deadlineMs = 5000;
        limits.keptIdleSeconds = 1;
        HttpTransfer::Request request;
        request.url = server.url(QStringLiteral("/list"));
        ASSERT_EQ(HttpService::instance().exchange(request, limits).status, 200);
        // The idle time is what is tested: nothing else to wait for.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.idleMs));
        const HttpTransfer::Answer second = HttpService::instance().exchange(request, limits);
        EXPECT_EQ(second.end, HttpTransfer::End::Completed) << second.reason.toStdString();
        EXPECT_EQ(second.status, 200);
        EXPECT_EQ(server.connectionCount(), c.connections);
        EXPECT_EQ(server.requestCount(QStringLiteral("/list")), 2);
    }
}

// The second send gets what is left of the exchange's one deadline, not a
// deadline of its own.
TEST(HttpKeptConnectionTest, ASecondSendEndsWithinTheFirstOnesDeadline)
{
    HostileHttpServer server;
    ASSERT_TRUE(server.start());
    HostileHttpServer::Answer answer = HostileHttpServer::plain("{}");
    answer.keepOpen = true;
    answer.closeKeptAfterMs = 1000;
    server.route(QStringLiteral("/list"), answer);
    HttpClient client;
    ASSERT_EQ(send(client, QStringLiteral("GET"), server.url(QStringLiteral("/list")))->status, 200);
    // The request goes out on the kept connection, the server closes it a
    // second later; the new connection is silent for longer than is left.
    answer.newConnectionDelayMs = 5000;
    server.route(QStringLiteral("/list"), answer);
    client.setTimeoutMs(1500);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto response = send(client, QStringLiteral("GET"), server.url(QStringLiteral("/list")));
    EXPECT_TRUE(response->timedOut);
    // 1.5 s, and scheduling: a second send with a deadline of its own would
    // end after 2.5 s.
    EXPECT_LT(elapsed.elapsed(), 2200);
}

// A time-out on a connection that was kept open names the answer it waited
// for, not a connection it never had: the connection is there (the request
// went out on it), the server is silent.
TEST(HttpKeptConnectionTest, ATimeOutOnAKeptConnectionNamesTheAnswer)
{
    HostileHttpServer server;
    ASSERT_TRUE(server.start());
    HostileHttpServer::Answer kept = HostileHttpServer::plain("{}");
    kept.keepOpen = true;
    server.route(QStringLiteral("/kept"), kept);
    server.route(QStringLiteral("/silent"), HostileHttpServer::shaped(Shape::Silent));
    HttpClient client;
    ASSERT_EQ(send(client, QStringLiteral("GET"), server.url(QStringLiteral("/kept")))->status, 200);
    // Short for the silent answer only: the first exchange took over 300 ms
    // under the race detector on a busy machine.
    client.setTimeoutMs(300);
    const LogCapture log;
    const QUrl silent = server.url(QStringLiteral("/silent"));
    const auto response = send(client, QStringLiteral("GET"), silent);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(response->status, HttpClient::timeoutStatus);
    EXPECT_TRUE(response->timedOut);
    EXPECT_EQ(log.countAt(silent.toString() + QStringLiteral("的应答超时：300毫秒内未完成"), LogCapture::Error), 1)
        << log.messages().join('\n').toStdString();
    EXPECT_EQ(log.countAt(QStringLiteral("连接超时"), LogCapture::Error), 0);
}
