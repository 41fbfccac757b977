/*
 * Sends GETs from HttpClient to a local server that misbehaves in one chosen way, then checks the
 * response, the logged error and what the server received. Each row of a table pairs a server
 * shape with its expected outcome; the parameterised test routes that shape, sends under a small
 * cap and a short deadline, and compares. Log capture has to begin before the send. A separate
 * test covers redirects with two servers, so that following one to either would show up as a
 * request there.
 */
#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include "support/GzipSamples.h"
#include "support/HostileHttpServer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <string>

using namespace Tulvane::Http;
using Shape = HostileHttpServer::Shape;

namespace {

// Also written out in the expected log texts: 1024 * 1024 is the 1048576 there, so the two change
// together.
constexpr qint64 kCap = 1024 * 1024;
// The time-out texts repeat this number, and the trickle bound is computed from it.
constexpr int kDeadlineMs = 1500;

struct Expected
{
    Shape shape;
    int status;
    // True only where the body passes the byte cap; refusals over header lines or chunk overhead
    // leave it false.
    bool bodyTooLarge;
    bool encodingRefused;
    // What the one log line of the exchange says after "<address>的".
    const char *logged;
};

// What the client makes of each shape: a refusal (status 0) or a time-out
// (500), never an answer, and one log line that says why.
const Expected kExpected[] = {
    {Shape::Encoded, 0, false, true, "应答已拒绝：经过编码（Content-Encoding: gzip），只接受未编码的数据"},
    {Shape::EndlessChunkedBody, 0, true, false, "应答已拒绝：超过1048576字节"},
    {Shape::EndlessBodyWithoutLength, 0, true, false, "应答已拒绝：超过1048576字节"},
    {Shape::OversizedBody, 0, true, false, "应答已拒绝：超过1048576字节"},
    {Shape::AnnouncedBeyondCap, 0, true, false, "应答已拒绝：超过1048576字节"},
    {Shape::LengthLongerThanBody, 0, false, false, "应答不完整，连接已在应答结束前关闭"},
    {Shape::TwoContentLengths, 0, false, false, "应答已拒绝：Content-Length无效或前后不一（5, 126）"},
    {Shape::ChunkedWithoutLastChunk, 0, false, false, "应答不完整，连接已在应答结束前关闭"},
    {Shape::ManyHeaders, 0, false, false, "应答已拒绝：应答头超过256行"},
    {Shape::HugeHeaderLine, 0, false, false, "应答已拒绝：应答头的一行超过102400字节"},
    {Shape::EndlessHeaders, 0, false, false, "应答已拒绝：应答头超过256行"},
    {Shape::ManyContinues, 0, false, false, "应答已拒绝：应答头超过256行"},
    // Refused by the transport's reading of chunks, in its words.
    {Shape::HugeChunkSizeLine, 0, false, false, "传输失败（Too long hexadecimal number in chunked-encoding"},
    {Shape::HugeChunkExtension, 0, false, false, "应答已拒绝：分块编码的块长度行、扩展和尾部比正文多出65536字节以上"},
    {Shape::Silent, HttpClient::timeoutStatus, false, false, "应答超时：1500毫秒内未完成"},
    {Shape::Trickling, HttpClient::timeoutStatus, false, false, "应答超时：1500毫秒内未完成"},
    {Shape::SwitchingProtocols, 0, false, false, "应答已拒绝：请求未要求切换协议，应答却是101 Switching Protocols"},
    // Interim answers are no answer: held to the deadline as silence is.
    {Shape::Processing, HttpClient::timeoutStatus, false, false, "应答超时：1500毫秒内未完成"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Expected; without it a failure prints the raw bytes of the row.
void PrintTo(const Expected &expected, std::ostream *out)
{
    *out << HostileHttpServer::shapeName(expected.shape);
}

class HttpHostileAnswerTest : public ::testing::TestWithParam<Expected>
{
protected:
    // A fatal failure here keeps the test body from running without a server.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    HostileHttpServer server;
};

// GoogleTest takes only letters, digits and underscores in these names and needs them unique, so
// two shapes must not differ in punctuation alone.
std::string shapeName(const ::testing::TestParamInfo<Expected> &info)
{
    std::string name;
    for (const char c : std::string(HostileHttpServer::shapeName(info.param.shape)))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace

TEST_P(HttpHostileAnswerTest, IsNoAnswerAndItsReasonIsLogged)
{
    const Expected &expected = GetParam();
    HostileHttpServer::Answer answer = HostileHttpServer::shaped(expected.shape);
    // 2097152 bytes, twice what the client accepts.
    answer.size = 2 * kCap;
    answer.body = GzipSamples::zerosMember(64 * kCap);
    server.route(QStringLiteral("/hostile"), answer);

    HttpClient client;
    client.setMaxBodyBytes(kCap);
    client.setTimeoutMs(kDeadlineMs);
    HttpRequest request;
    request.method = QStringLiteral("GET");
    request.url = server.url(QStringLiteral("/hostile"));
    const LogCapture log;
    const std::unique_ptr<HttpResponse> response(client.send(&request));

    EXPECT_EQ(response->status, expected.status);
    // Whatever arrived before the refusal or time-out is withheld, headers included.
    EXPECT_TRUE(response->body()->data.isEmpty());
    EXPECT_TRUE(response->headers.isEmpty());
    EXPECT_EQ(response->bodyTooLarge, expected.bodyTooLarge);
    EXPECT_EQ(response->encodingRefused, expected.encodingRefused);
    // Matched as part of a message: the HugeChunkSizeLine text stops inside its bracket.
    const QString line = request.url.toString() + QStringLiteral("的") + QString::fromUtf8(expected.logged);
    EXPECT_EQ(log.countAt(line, LogCapture::Error), 1) << log.messages().join('\n').toStdString();
    // Fatal because first() below needs a non-empty list; one request also shows that the failed
    // GET was not repeated.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("accept-encoding"), "identity");
    // A byte a trickleIntervalMs at most: the client let go at its deadline
    // (a byte may still go out as the connection closes).
    if (expected.shape == Shape::Trickling) {
        // At an interval of 100 ms, for example, the bound is 1500 / 100 + 2 = 17 bytes.
        EXPECT_LE(server.trickledBytes(), kDeadlineMs / answer.trickleIntervalMs + 2);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, HttpHostileAnswerTest, ::testing::ValuesIn(kExpected), shapeName);

// A redirect is handed back as it came, whatever it points at, and said so.
TEST(HttpRedirectAnswerTest, IsNeverFollowed)
{
    HostileHttpServer server;
    HostileHttpServer elsewhere;
    ASSERT_TRUE(server.start() && elsewhere.start());
    struct Case
    {
        const char *location;
        int status;
    };
    // Has to outlive the cases, since the first one points into its buffer.
    const QByteArray other = elsewhere.url(QStringLiteral("/there")).toEncoded();
    const Case cases[] = {{other.constData(), 302}, {"/again", 301}, {"file:///etc/passwd", 307}, {"ftp://127.0.0.1/x", 308}};
    server.route(QStringLiteral("/again"), HostileHttpServer::plain("followed"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        HostileHttpServer::Answer moved = HostileHttpServer::shaped(Shape::Redirect);
        moved.status = c.status;
        moved.location = c.location;
        server.route(QStringLiteral("/moved"), moved);
        HttpClient client;
        HttpRequest request;
        request.method = QStringLiteral("GET");
        request.url = server.url(QStringLiteral("/moved"));
        const LogCapture log;
        const std::unique_ptr<HttpResponse> response(client.send(&request));
        EXPECT_EQ(response->status, c.status);
        // Compared unresolved: "/again" must not come back as a full URL.
        EXPECT_EQ(response->headers.value(QStringLiteral("Location")), QString::fromLatin1(c.location));
        EXPECT_EQ(log.countAt(QStringLiteral("的应答是重定向（%1").arg(c.status), LogCapture::Error), 1);
    }
    // Checked after the loop, so it covers every case; file and ftp targets reach neither server
    // and rest on the checks above.
    EXPECT_EQ(server.requestCount(QStringLiteral("/again")), 0);
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}
