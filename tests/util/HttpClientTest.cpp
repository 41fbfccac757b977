#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/HttpService.h"

#include "support/HostileHttpServer.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Tulvane::Http;

namespace {

class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }

    std::unique_ptr<HttpResponse> send(const QString &method, const QUrl &url,
                                       const QByteArray &body = QByteArray())
    {
        HttpRequest request;
        request.method = method;
        request.url = url;
        request.body()->data = body;
        return std::unique_ptr<HttpResponse>(client.send(&request));
    }

    LocalHttpServer server;
    HttpClient client;
};

TEST_F(HttpClientTest, ReturnsStatusBodyAndHeadersOfEachMethod)
{
    LocalHttpServer::CannedResponse notFound;
    notFound.status = 404;
    notFound.body = "{\"error\":\"no such list\"}";
    notFound.headers.insert("X-Trace", "abc");
    server.route("/missing", notFound);
    LocalHttpServer::CannedResponse ok;
    ok.body = "行情";
    ok.headers.insert("Content-Type", "text/plain;charset=UTF-8");
    server.route("/ok", ok);
    LocalHttpServer::CannedResponse redirect;
    redirect.status = 302;
    redirect.headers.insert("Location", "/ok");
    server.route("/moved", redirect);

    struct Case
    {
        QString method;
        QString path;
        QByteArray body;
        int status;
        QByteArray answer;
    };
    const Case cases[] = {
        {"GET", "/missing?x=1", {}, 404, notFound.body},
        {"POST", "/ok", "{\"a\":1}", 200, ok.body},
        {"PUT", "/ok", "payload", 200, ok.body},
        {"DELETE", "/ok", "ignored", 200, ok.body},
        // Redirects are handed back as they came.
        {"GET", "/moved", {}, 302, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.path.toStdString());
        const int before = server.requests().size();
        const auto response = send(c.method, server.url(c.path), c.body);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body()->data, c.answer);
        EXPECT_TRUE(response->ownsBody());
        ASSERT_EQ(server.requests().size(), before + 1);
        const LocalHttpServer::RecordedRequest recorded = server.requests().last();
        EXPECT_EQ(recorded.method, c.method.toUtf8());
        EXPECT_EQ(recorded.target, c.path.toUtf8());
        const bool sendsBody = c.method == "POST" || c.method == "PUT";
        EXPECT_EQ(recorded.body, sendsBody ? c.body : QByteArray());
    }

    const auto response = send("GET", server.url("/missing"));
    EXPECT_EQ(response->headers.value("X-Trace"), "abc");
    EXPECT_EQ(response->headers.value("Content-Length"), QString::number(notFound.body.size()));
}

TEST_F(HttpClientTest, SendsRequestHeadersAsUtf8)
{
    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/api");
    request.headers.insert("Content-type", "application/json;charset=UTF-8");
    request.headers.insert("X-Segment", "期货");
    request.body()->data = "{}";
    std::unique_ptr<HttpResponse> response(client.send(&request));

    ASSERT_EQ(server.requests().size(), 1);
    const LocalHttpServer::RecordedRequest recorded = server.requests().first();
    EXPECT_EQ(recorded.headers.value("content-type"), "application/json;charset=UTF-8");
    EXPECT_EQ(QString::fromUtf8(recorded.headers.value("x-segment")), QString("期货"));
    EXPECT_EQ(recorded.body, "{}");
}

// Only http and https: an address of any other scheme is no request, never
// a file read or a connection of another protocol.
TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile secret(folder.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly) && secret.write("secret") == 6);
    secret.close();
    const QString local = QStringLiteral("127.0.0.1:%1").arg(server.port());
    client.setTimeoutMs(5000);
    for (const QUrl &url : {QUrl::fromLocalFile(secret.fileName()), QUrl(QStringLiteral("ftp://%1/x").arg(local)),
                            QUrl(QStringLiteral("dict://%1/x").arg(local)), QUrl(QStringLiteral("gopher://%1/x").arg(local))}) {
        SCOPED_TRACE(url.toString().toStdString());
        const LogCapture log;
        const auto response = send("GET", url);
        EXPECT_EQ(response->status, 0);
        EXPECT_TRUE(response->body()->data.isEmpty());
        EXPECT_EQ(log.countAt(url.toString() + QStringLiteral("的传输失败"), LogCapture::Error), 1);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// The proxies the environment names are not the client's: every exchange
// goes to the address it names, as Qt's access manager did.
TEST_F(HttpClientTest, NoProxyIsTakenFromTheEnvironment)
{
    const QByteArray closed = QStringLiteral("http://127.0.0.1:%1").arg(LocalHttpServer::closedPort()).toUtf8();
    const char *const names[] = {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};
    for (const char *name : names)
        qputenv(name, closed);
    server.route("/direct", LocalHttpServer::CannedResponse());
    const auto response = send("GET", server.url("/direct"));
    for (const char *name : names)
        qunsetenv(name);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HttpClientTest, RefusedConnectionGivesStatusZero)
{
    const quint16 port = LocalHttpServer::closedPort();
    const auto response = send("GET", QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
    EXPECT_EQ(response->status, 0);
    EXPECT_TRUE(response->body()->data.isEmpty());
}

// https to a peer that writes a plain answer at once: the handshake fails,
// and a failed transfer is no answer, whatever the peer wrote in the clear.
TEST_F(HttpClientTest, FailedTlsHandshakeIsNoAnswer)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    std::thread peer([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
        (void)!::write(connection, answer, sizeof answer - 1);
        char request[4096];
        while (::read(connection, request, sizeof request) > 0) {
        }
        ::close(connection);
    });
    const QUrl url(QStringLiteral("https://127.0.0.1:%1/x").arg(ntohs(address.sin_port)));
    const LogCapture log;
    const auto response = send("GET", url);
    peer.join();
    ::close(listener);
    EXPECT_EQ(response->status, 0);
    EXPECT_TRUE(response->body()->data.isEmpty());
    EXPECT_TRUE(response->headers.isEmpty());
    EXPECT_EQ(log.countAt(url.toString() + QStringLiteral("的传输失败"), LogCapture::Error), 1)
        << log.messages().join('\n').toStdString();
}

TEST_F(HttpClientTest, SilentServerTimesOutWithStatus500)
{
    LocalHttpServer::CannedResponse silent;
    silent.silent = true;
    server.route("/silent", silent);
    LocalHttpServer::CannedResponse late;
    late.body = "late";
    late.delayMs = 2000;
    server.route("/late", late);
    client.setTimeoutMs(200);

    for (const char *path : {"/silent", "/late"}) {
        SCOPED_TRACE(path);
        const auto response = send("GET", server.url(path));
        EXPECT_EQ(response->status, HttpClient::timeoutStatus);
        EXPECT_TRUE(response->timedOut);
        EXPECT_TRUE(response->body()->data.isEmpty());
        EXPECT_TRUE(response->headers.isEmpty());
    }

    // The client stays usable after a time-out; an answer is no time-out,
    // whatever its status.
    client.setTimeoutMs(HttpClient::defaultTimeoutMs);
    server.route("/ok", LocalHttpServer::CannedResponse());
    const auto ok = send("GET", server.url("/ok"));
    EXPECT_EQ(ok->status, 200);
    EXPECT_FALSE(ok->timedOut);
}

TEST_F(HttpClientTest, BodiesAreCappedWhileTheyArrive)
{
    constexpr qint64 cap = 64 * 1024;
    struct Case
    {
        const char *name;
        QByteArray body;
        QByteArray contentLength;
        // Never finished by the server: only an abort while it arrives ends it.
        bool endless;
        bool tooLarge;
    };
    const Case cases[] = {
        {"announced beyond the cap", "x", "1073741824", true, true},
        {"streamed past the cap without a length", QByteArray(4 * cap, 'a'), {}, true, true},
        {"complete body beyond the cap", QByteArray(cap + 1, 'b'), {}, false, true},
        {"body of exactly the cap", QByteArray(cap, 'c'), {}, false, false},
    };
    client.setMaxBodyBytes(cap);
    client.setTimeoutMs(30000);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer::CannedResponse response;
        response.body = c.body;
        response.endless = c.endless;
        if (!c.contentLength.isEmpty())
            response.headers.insert("Content-Length", c.contentLength);
        server.route("/big", response);
        const auto answer = send("GET", server.url("/big"));
        EXPECT_EQ(answer->bodyTooLarge, c.tooLarge);
        if (c.tooLarge) {
            EXPECT_EQ(answer->status, HttpResponse::refusedStatus);
            EXPECT_TRUE(answer->body()->data.isEmpty());
        } else {
            EXPECT_EQ(answer->status, 200);
            EXPECT_EQ(answer->body()->data, c.body);
        }
    }
}

// The answer is asked for unencoded, whatever the caller set; one marked
// with any coding but identity is refused at its headers (an endless body
// ends only so), one unmarked or marked identity is taken as it came.
TEST_F(HttpClientTest, EncodedAnswersAreRefusedAtTheirHeaders)
{
    struct Case
    {
        const char *coding;
        bool endless;
        bool refused;
    };
    const Case cases[] = {
        {"gzip", true, true},
        {"GZip", false, true},
        {"deflate", true, true},
        {"br", false, true},
        {"identity, gzip", false, true},
        {"identity", false, false},
        {" IDENTITY ", false, false},
        {nullptr, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.coding ? c.coding : "no Content-Encoding");
        LocalHttpServer::CannedResponse response;
        response.body = "{\"raw\":1}";
        response.endless = c.endless;
        if (c.coding)
            response.headers.insert("Content-Encoding", c.coding);
        server.route("/coded", response);
        const int before = server.requests().size();
        HttpRequest request;
        request.method = "GET";
        request.url = server.url("/coded");
        request.headers.insert("Accept-Encoding", "gzip");
        const std::unique_ptr<HttpResponse> answer(client.send(&request));
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().last().headers.value("accept-encoding"), "identity");
        EXPECT_EQ(answer->encodingRefused, c.refused);
        EXPECT_FALSE(answer->bodyTooLarge);
        EXPECT_EQ(answer->status, c.refused ? HttpResponse::refusedStatus : 200);
        EXPECT_EQ(answer->body()->data, c.refused ? QByteArray() : response.body);
    }
}

// An answer of the server at the path, through a client of its own.
std::unique_ptr<HttpResponse> exchange(const HostileHttpServer &server, const char *method, const char *path)
{
    HttpClient client;
    HttpRequest request;
    request.method = method;
    request.url = server.url(QString::fromLatin1(path));
    return std::unique_ptr<HttpResponse>(client.send(&request));
}

// A send waits for its answer without running any event of its thread, on
// the main thread, on a QThread and on a thread Qt did not start: a timer
// of the thread does not tick inside it, so no slot of the caller runs
// re-entrantly and nothing started inside a send can hold its answer back.
// The timer ticks once the send returned.
TEST(HttpClientThreadTest, ASendRunsNoEventOfItsThread)
{
    HostileHttpServer server;
    ASSERT_TRUE(server.start());
    HostileHttpServer::Answer late = HostileHttpServer::plain("late");
    late.delayMs = 300;
    server.route(QStringLiteral("/late"), late);

    const auto sendOnThisThread = [&server](int *ticksDuring, int *ticksAfter, int *status) {
        // A thread Qt did not start gets its event dispatcher here.
        const QEventLoop dispatcher;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(10);
        *status = exchange(server, "GET", "/late")->status;
        *ticksDuring = ticks;
        QElapsedTimer after;
        after.start();
        while (ticks == *ticksDuring && after.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        *ticksAfter = ticks;
    };
    struct Case
    {
        const char *name;
        std::function<void(std::function<void()>)> run;
    };
    const Case cases[] = {
        {"main thread", [](std::function<void()> work) { work(); }},
        {"QThread", [](std::function<void()> work) {
             std::unique_ptr<QThread> thread(QThread::create(work));
             thread->start();
             ASSERT_TRUE(thread->wait(30000));
         }},
        {"plain thread", [](std::function<void()> work) { std::thread(work).join(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> during{-1};
        std::atomic<int> after{-1};
        std::atomic<int> status{0};
        c.run([&] {
            int d = 0, a = 0, s = 0;
            sendOnThisThread(&d, &a, &s);
            during = d;
            after = a;
            status = s;
        });
        EXPECT_EQ(status.load(), 200);
        EXPECT_EQ(during.load(), 0);
        EXPECT_GT(after.load(), 0);
    }
}

// Sends of several threads run at once on the HTTP thread: a quick answer
// is handed over while a slow one on another thread still waits.
TEST(HttpClientThreadTest, AQuickAnswerIsNotHeldBehindASlowOne)
{
    HostileHttpServer server;
    ASSERT_TRUE(server.start());
    HostileHttpServer::Answer slow = HostileHttpServer::plain("slow");
    slow.delayMs = 3000;
    server.route(QStringLiteral("/slow"), slow);
    server.route(QStringLiteral("/quick"), HostileHttpServer::plain("quick"));
    const auto get = [&server](const char *path) { return exchange(server, "GET", path)->body()->data; };
    std::atomic<bool> slowDone{false};
    std::thread waiting([&] {
        EXPECT_EQ(get("/slow"), "slow");
        slowDone = true;
    });
    ASSERT_TRUE(waitFor([&] { return server.requestCount(QStringLiteral("/slow")) == 1; }));
    EXPECT_EQ(get("/quick"), "quick");
    EXPECT_FALSE(slowDone.load());
    waiting.join();
}

// A server that keeps its connections open serves the next read on the same
// connection; a request sent once (a POST not marked repeatable) goes on a
// new one each time, and so does every request to a server that closes its
// connections.
TEST(HttpClientThreadTest, AConnectionKeptOpenIsUsedAgain)
{
    struct Case
    {
        const char *method;
        bool keepOpen;
        int connections;
    };
    const Case cases[] = {{"GET", true, 1}, {"POST", true, 3}, {"GET", false, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + (c.keepOpen ? ", kept open" : ", closed"));
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        HostileHttpServer::Answer answer = HostileHttpServer::plain("{}");
        answer.keepOpen = c.keepOpen;
        server.route(QStringLiteral("/small"), answer);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(exchange(server, c.method, "/small")->status, 200);
        EXPECT_EQ(server.requestCount(QStringLiteral("/small")), 3);
        EXPECT_EQ(server.connectionCount(), c.connections);
    }
}

// A service that has closed (the program's exit) ends every exchange at
// once, the one waiting and those asked for after, without a request.
TEST(HttpServiceTest, AClosedServiceEndsEveryExchangeAtOnce)
{
    HostileHttpServer server;
    ASSERT_TRUE(server.start());
    server.route(QStringLiteral("/silent"), HostileHttpServer::shaped(HostileHttpServer::Shape::Silent));
    HttpService service;
    HttpTransfer::Request request;
    request.url = server.url("/silent");
    HttpTransfer::Limits limits;
    limits.deadlineMs = 60000;
    std::atomic<int> ended{0};
    HttpTransfer::Answer waited;
    std::thread waiting([&] {
        waited = service.exchange(request, limits);
        ended = 1;
    });
    ASSERT_TRUE(waitFor([&] { return server.requestCount(QStringLiteral("/silent")) == 1; }));
    service.close();
    waiting.join();
    EXPECT_EQ(waited.end, HttpTransfer::End::Failed);
    EXPECT_TRUE(waited.reason.contains(QStringLiteral("程序正在退出"))) << waited.reason.toStdString();
    const HttpTransfer::Answer after = service.exchange(request, limits);
    EXPECT_EQ(after.end, HttpTransfer::End::Failed);
    EXPECT_TRUE(after.reason.contains(QStringLiteral("程序正在退出"))) << after.reason.toStdString();
    EXPECT_EQ(server.requestCount(QStringLiteral("/silent")), 1);
}

TEST_F(HttpClientTest, MisuseThrows)
{
    EXPECT_EQ(HttpClient().timeoutMs(), 40000);
    try {
        client.send(nullptr);
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "request is null");
    }

    for (const char *method : {"get", "PATCH", ""}) {
        HttpRequest request;
        request.method = method;
        request.url = server.url("/x");
        try {
            delete client.send(&request);
            FAIL() << "no exception for '" << method << "'";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unknown or unimplemented HTTP method '" + std::string(method) + "'");
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// An address libcurl will not take (longer than its input limit) is a
// failed exchange like any other: status 0, nothing sent, nothing thrown
// into the pool task that sent it.
TEST_F(HttpClientTest, AnAddressTheTransportRefusesIsAFailedExchange)
{
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.url = server.url(QStringLiteral("/") + QString(8 * 1000 * 1000, QLatin1Char('a')));
    const LogCapture log;
    std::unique_ptr<HttpResponse> answer;
    EXPECT_NO_THROW(answer.reset(client.send(&request)));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->status, HttpResponse::refusedStatus);
    EXPECT_FALSE(answer->timedOut);
    EXPECT_TRUE(server.requests().isEmpty());
    // Named by its start and its length, not by its megabytes.
    const QString address = request.url.toString();
    ASSERT_EQ(log.countAt(QStringLiteral("%1…（共%2字符）的传输无法设置").arg(address.left(512)).arg(address.size()),
                          LogCapture::Error),
              1)
        << log.messages().join('\n').left(2000).toStdString();
    for (const QString &line : log.messages())
        EXPECT_LT(line.size(), 1024);
}

TEST(HttpRequestTest, DeletesOnlyTheBodyItOwns)
{
    auto request = std::make_unique<HttpRequest>();
    QPointer<HttpBody> ownBody(request->body());
    EXPECT_TRUE(request->ownsBody());

    HttpBody callerBody("caller");
    request->setBody(&callerBody);
    EXPECT_TRUE(ownBody.isNull());
    EXPECT_FALSE(request->ownsBody());
    EXPECT_EQ(request->body(), &callerBody);

    request.reset();
    EXPECT_EQ(callerBody.data, "caller");
}

} // namespace
