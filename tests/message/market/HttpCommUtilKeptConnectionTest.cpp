#include "message/market/HttpCommUtil.h"

#include "message/market/MarketGetInstrumentMessage.h"
#include "message/market/MarketGetLoginTokenMessage.h"
#include "message/market/MarketSenderCases.h"

#include "support/HostileHttpServer.h"
#include "support/LogCapture.h"
#include "support/MarketServerRedirect.h"

#include <gtest/gtest.h>

#include <functional>

using Shape = HostileHttpServer::Shape;

namespace {

const QString kPrefix = QStringLiteral("/vktquote2/");
const QByteArray kListAnswer = R"({"opCode":7,"result":0,"message":"ok","data":{"instrumentList":[{"instrumentID":"x"}]}})";
const char *const kNotSentAgain = "的连接在应答之前断开；POST请求可能已被服务器收到，不再重发";

QByteArray tokenAnswer()
{
    return R"({"result":0,"token":")" + HttpCommUtil::gzipCompress("tok-1234567890").toBase64() + "\"}";
}

// The two ways a server ends a kept connection under a request: it reads
// the request and closes without an answer, or its keep-alive time runs out
// 0.3 s after its answer, the request that went out meanwhile unread.
struct Ending
{
    const char *name;
    HostileHttpServer::Answer answer;
};

QList<Ending> endings()
{
    HostileHttpServer::Answer dropped = HostileHttpServer::shaped(Shape::AnswersOnceThenDrops);
    HostileHttpServer::Answer briefly = HostileHttpServer::plain(QByteArray());
    briefly.keepOpen = true;
    briefly.closeKeptAfterMs = 300;
    return {{"a request read on a kept connection, then a close", dropped},
            {"each kept connection closed 0.3 s after its answer", briefly}};
}

} // namespace

// Each market-data read asks the server again, on a new connection, when the
// server ended the kept connection it went out on: eight instrument-list
// reads in a row are all answered and nothing is logged as failed. The login
// token does something each time it arrives: it never reaches the server a
// second time and fails instead.
TEST(HttpCommUtilKeptConnectionTest, ReadsAreAnsweredWhereAServerEndsItsKeptConnections)
{
    for (const Ending &ending : endings()) {
        SCOPED_TRACE(ending.name);
        {
            HostileHttpServer server;
            ASSERT_TRUE(server.start());
            const MarketServerRedirect market(server.port(), kPrefix);
            HostileHttpServer::Answer list = ending.answer;
            list.body = kListAnswer;
            server.route(kPrefix + QStringLiteral("instrument/list"), list);
            const LogCapture log;
            int answered = 0;
            for (int read = 0; read < 8; ++read)
                answered += HttpCommUtil::getInstrumentList(1, 1)->result == 0 ? 1 : 0;
            EXPECT_EQ(answered, 8);
            EXPECT_EQ(log.countAt(QStringLiteral("的"), LogCapture::Error), 0) << log.messages().join('\n').toStdString();
            // Each at most twice: once on the connection that ended, once on
            // a new one.
            EXPECT_LE(server.requestCount(kPrefix + QStringLiteral("instrument/list")), 16);
        }
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        const MarketServerRedirect market(server.port(), kPrefix);
        HostileHttpServer::Answer token = ending.answer;
        token.body = tokenAnswer();
        server.route(kPrefix + QStringLiteral("login/token"), token);
        ASSERT_EQ(HttpCommUtil::requestMarketToken(QStringLiteral("vorbek"))->result, 0);
        const LogCapture log;
        const auto second = HttpCommUtil::requestMarketToken(QStringLiteral("vorbek"));
        EXPECT_EQ(second->result, -1);
        EXPECT_TRUE(second->token.isEmpty());
        // The first, and the second once at most (the server may never
        // read it).
        EXPECT_LE(server.requestCount(kPrefix + QStringLiteral("login/token")), 2);
        EXPECT_EQ(log.countAt(QString::fromUtf8(kNotSentAgain), LogCapture::Error), 1)
            << log.messages().join('\n').toStdString();
    }
}

// Every read is marked so, whatever endpoint it posts to; a quote
// registration is sent once: the server took it and its effect stands.
TEST(HttpCommUtilKeptConnectionTest, EverySenderSaysWhetherItMaySendAgain)
{
    HostileHttpServer::Answer answer = HostileHttpServer::shaped(Shape::AnswersOnceThenDrops);
    answer.body = kListAnswer;
    for (const MarketSenderCase &c : marketSenderCases()) {
        SCOPED_TRACE(c.name);
        // A server of its own: the first request goes on a new connection.
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        const MarketServerRedirect market(server.port(), kPrefix);
        const QString path = QString::fromLatin1(c.path);
        server.route(path, answer);
        ASSERT_EQ(c.send()->result, 0);
        const int before = server.requestCount(path);
        const LogCapture log;
        EXPECT_EQ(c.send()->result, c.repeatable ? 0 : -1);
        EXPECT_EQ(server.requestCount(path) - before, c.repeatable ? 2 : 1);
        EXPECT_EQ(log.countAt(QString::fromUtf8(kNotSentAgain), LogCapture::Error), c.repeatable ? 0 : 1);
    }
}
