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

QByteArray tokenAnswer()
{
    return R"({"result":0,"token":")" + HttpCommUtil::gzipCompress("tok-1234567890").toBase64() + "\"}";
}

// How often each of a sender's requests reached the server, and whether each
// came as the first request of a new connection.
struct Received
{
    int count = 0;
    bool eachOnANewConnection = true;
};

Received received(const HostileHttpServer &server, const QString &path)
{
    Received seen;
    for (const HostileHttpServer::Request &request : server.requests()) {
        if (request.target != path.toUtf8())
            continue;
        ++seen.count;
        seen.eachOnANewConnection = seen.eachOnANewConnection && request.placeOnConnection == 0;
    }
    return seen;
}

} // namespace

// Each market-data read asks the server again, on a new connection, when the
// server ended the kept connection it went out on: eight instrument-list
// reads in a row are all answered and nothing is logged as failed.
TEST(HttpCommUtilKeptConnectionTest, ReadsAreAnsweredWhereAServerEndsItsKeptConnections)
{
    for (const HostileHttpServer::Ending &ending : HostileHttpServer::keptConnectionEndings(kListAnswer)) {
        SCOPED_TRACE(ending.name);
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        const MarketServerRedirect market(server.port(), kPrefix);
        server.route(kPrefix + QStringLiteral("instrument/list"), ending.answer);
        const LogCapture log;
        int answered = 0;
        for (int read = 0; read < 8; ++read)
            answered += HttpCommUtil::getInstrumentList(1, 1)->result == 0 ? 1 : 0;
        EXPECT_EQ(answered, 8);
        EXPECT_EQ(log.countAt(QStringLiteral("的"), LogCapture::Error), 0) << log.messages().join('\n').toStdString();
        // Each at most twice: once on the connection that ended, once on a
        // new one.
        EXPECT_LE(server.requestCount(kPrefix + QStringLiteral("instrument/list")), 16);
    }
}

// A login token and a quote registration do something each time they
// arrive, so each goes on a new connection of its own and no ending of a
// kept one is ever under it: a read, then a token and a registration at
// once, five times over, and each is answered and reached the server once.
TEST(HttpCommUtilKeptConnectionTest, ATokenOrARegistrationAfterAReadIsAnsweredOnce)
{
    const QString listPath = kPrefix + QStringLiteral("instrument/list");
    const QString tokenPath = kPrefix + QStringLiteral("login/token");
    const QString registPath = kPrefix + QStringLiteral("quote/regist");
    constexpr int rounds = 5;
    for (const HostileHttpServer::Ending &ending : HostileHttpServer::keptConnectionEndings(kListAnswer)) {
        SCOPED_TRACE(ending.name);
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        const MarketServerRedirect market(server.port(), kPrefix);
        HostileHttpServer::Answer token = ending.answer;
        token.body = tokenAnswer();
        server.route(listPath, ending.answer);
        server.route(tokenPath, token);
        server.route(registPath, ending.answer);
        const LogCapture log;
        int tokens = 0;
        int registrations = 0;
        for (int round = 0; round < rounds; ++round) {
            ASSERT_EQ(HttpCommUtil::getInstrumentList(1, 1)->result, 0);
            const auto answer = HttpCommUtil::requestMarketToken(QStringLiteral("vorbek"));
            tokens += answer->result == 0 && answer->token == QStringLiteral("tok-1234567890") ? 1 : 0;
            ASSERT_EQ(HttpCommUtil::getInstrumentList(1, 1)->result, 0);
            registrations += HttpCommUtil::registQuote(1, 10, true, {QStringLiteral("rb2405")})->result == 0 ? 1 : 0;
        }
        EXPECT_EQ(tokens, rounds);
        EXPECT_EQ(registrations, rounds);
        EXPECT_EQ(log.countAt(QStringLiteral("的"), LogCapture::Error), 0) << log.messages().join('\n').toStdString();
        for (const QString &path : {tokenPath, registPath}) {
            const Received seen = received(server, path);
            EXPECT_EQ(seen.count, rounds) << path.toStdString();
            EXPECT_TRUE(seen.eachOnANewConnection) << path.toStdString();
        }
    }
}

// The bound beside it: a server that reads the token request or the
// registration and closes without an answer got it once, and the sender
// reports the failure.
TEST(HttpCommUtilKeptConnectionTest, ATokenOrARegistrationTheServerDropsFailsOnce)
{
    struct Case
    {
        const char *name;
        const char *path;
        std::function<int()> send;
    };
    const Case cases[] = {
        {"token", "login/token", [] { return HttpCommUtil::requestMarketToken(QStringLiteral("vorbek"))->result; }},
        {"registration", "quote/regist",
         [] { return HttpCommUtil::registQuote(1, 10, true, {QStringLiteral("rb2405")})->result; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostileHttpServer server;
        ASSERT_TRUE(server.start());
        const MarketServerRedirect market(server.port(), kPrefix);
        HostileHttpServer::Answer list = HostileHttpServer::plain(kListAnswer);
        list.keepOpen = true;
        server.route(kPrefix + QStringLiteral("instrument/list"), list);
        const QString path = kPrefix + QString::fromLatin1(c.path);
        server.route(path, HostileHttpServer::shaped(Shape::DropsEveryRequest));
        // A kept connection the request could take.
        ASSERT_EQ(HttpCommUtil::getInstrumentList(1, 1)->result, 0);
        const LogCapture log;
        EXPECT_EQ(c.send(), -1);
        EXPECT_EQ(server.requestCount(path), 1);
        EXPECT_EQ(log.countAt(QStringLiteral("的传输失败（"), LogCapture::Error), 1)
            << log.messages().join('\n').toStdString();
    }
}

// Every read is marked so, whatever endpoint it posts to: it takes the kept
// connection and is sent once more on a new one when the server drops it
// there. A quote registration is sent once, on a new connection.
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
        const LogCapture log;
        EXPECT_EQ(c.send()->result, 0);
        const Received seen = received(server, path);
        EXPECT_EQ(seen.count, c.repeatable ? 3 : 2);
        EXPECT_EQ(seen.eachOnANewConnection, !c.repeatable);
        EXPECT_EQ(log.countAt(QStringLiteral("的"), LogCapture::Error), 0) << log.messages().join('\n').toStdString();
    }
}
