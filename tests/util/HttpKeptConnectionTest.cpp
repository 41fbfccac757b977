#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include "support/HostileHttpServer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tulvane::Http;
using Shape = HostileHttpServer::Shape;

namespace {

std::unique_ptr<HttpResponse> send(HttpClient &client, const QString &method, const QUrl &url)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.body()->data = "{\"segment\":\"vorbek\"}";
    return std::unique_ptr<HttpResponse>(client.send(&request));
}

} // namespace

// A server that takes a request on a kept connection and closes it without
// an answer: a POST (or a PUT or DELETE) is never sent again behind the
// sender's back, the exchange is a failed one and the log says why; a GET,
// which asks and changes nothing, is sent once more on a new connection and
// answered there.
TEST(HttpKeptConnectionTest, ARequestTheServerTookIsNeverSentAgainUnlessItIsAGet)
{
    struct Case
    {
        const char *method;
        bool sentAgain;
    };
    const Case cases[] = {{"POST", false}, {"PUT", false}, {"DELETE", false}, {"GET", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        HostileHttpServer::Answer answer = HostileHttpServer::shaped(Shape::AnswersOnceThenDrops);
        answer.body = "{\"token\":\"once\"}";
        server.route(QStringLiteral("/login"), answer);
        const QUrl url = server.url(QStringLiteral("/login"));
        HttpClient client;
        ASSERT_EQ(send(client, c.method, url)->status, 200);
        const LogCapture log;
        const auto second = send(client, c.method, url);
        EXPECT_EQ(server.requestCount(QStringLiteral("/login")), c.sentAgain ? 3 : 2);
        if (c.sentAgain) {
            EXPECT_EQ(second->status, 200);
            EXPECT_EQ(second->body()->data, answer.body);
        } else {
            EXPECT_EQ(second->status, 0);
            EXPECT_FALSE(second->timedOut);
            EXPECT_TRUE(second->body()->data.isEmpty());
            EXPECT_EQ(log.countAt(QStringLiteral("%1的连接在应答之前断开；%2请求可能已被服务器收到，不再重发")
                                      .arg(url.toString(), QString::fromLatin1(c.method)),
                                  LogCapture::Error),
                      1)
                << log.messages().join('\n').toStdString();
        }
        for (const HostileHttpServer::Request &request : server.requests())
            EXPECT_EQ(request.method, QByteArray(c.method));
    }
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
    client.setTimeoutMs(300);
    ASSERT_EQ(send(client, QStringLiteral("POST"), server.url(QStringLiteral("/kept")))->status, 200);
    const LogCapture log;
    const QUrl silent = server.url(QStringLiteral("/silent"));
    const auto response = send(client, QStringLiteral("POST"), silent);
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(response->status, HttpClient::timeoutStatus);
    EXPECT_TRUE(response->timedOut);
    EXPECT_EQ(log.countAt(silent.toString() + QStringLiteral("的应答超时：300毫秒内未完成"), LogCapture::Error), 1)
        << log.messages().join('\n').toStdString();
    EXPECT_EQ(log.countAt(QStringLiteral("连接超时"), LogCapture::Error), 0);
}
