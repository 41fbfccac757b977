#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include "support/HostileHttpServer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tulvane::Http;
using Shape = HostileHttpServer::Shape;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kCap = 12 * kMiB;

// Bytes that differ from one position to the next, so that a piece copied to
// the wrong place, twice or not at all shows.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    char *data = bytes.data();
    for (qint64 i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 4093) & 0xFF);
    return bytes;
}

} // namespace

// A large answer comes whole and exact, however it is framed: with a
// Content-Length, chunked, or ended by a close (whose room is taken in a
// few large steps, the last up to the cap); an answer of exactly the cap is
// taken, one byte more refused.
TEST(HttpLargeAnswerTest, ComesWholeInEveryFramingUpToItsCap)
{
    struct Form
    {
        const char *name;
        Shape shape;
    };
    const Form forms[] = {{"with a length", Shape::Plain}, {"chunked", Shape::Chunked}, {"ended by a close", Shape::UntilClose}};
    const qint64 sizes[] = {kMiB, 4 * kMiB - 1, 4 * kMiB + 1, 9 * kMiB + 17, kCap, kCap + 1};
    const QByteArray bytes = pattern(kCap + 1);
    HostileHttpServer server;
    ASSERT_TRUE(server.start());
    for (const Form &form : forms) {
        for (const qint64 size : sizes) {
            SCOPED_TRACE(std::string(form.name) + ", " + std::to_string(size) + " bytes");
            HostileHttpServer::Answer answer = HostileHttpServer::shaped(form.shape);
            answer.body = bytes.left(int(size));
            server.route(QStringLiteral("/large"), answer);
            HttpClient client;
            client.setMaxBodyBytes(kCap);
            HttpRequest request;
            request.method = QStringLiteral("GET");
            request.url = server.url(QStringLiteral("/large"));
            const std::unique_ptr<HttpResponse> response(client.send(&request));
            if (size > kCap) {
                EXPECT_TRUE(response->bodyTooLarge);
                EXPECT_EQ(response->status, HttpResponse::refusedStatus);
                EXPECT_TRUE(response->body()->data.isEmpty());
                continue;
            }
            EXPECT_EQ(response->status, 200);
            ASSERT_EQ(response->body()->data.size(), size);
            EXPECT_TRUE(response->body()->data == answer.body);
        }
    }
}
