#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/HttpTransfer.h"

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
// Content-Length (in the room it announced), chunked, or ended by a close
// (in room that grows as it comes, never twice the answer); an answer of
// exactly the cap is taken, one byte more refused.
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
            EXPECT_LE(response->body()->data.capacity(), form.shape == Shape::Plain ? size : 2 * size);
        }
    }
}

// The room a body takes: the length it announced, at once; without one,
// room that doubles as it comes, never more than twice what came and never
// beyond the cap (the cap at once had cost every answer without a length
// its whole cap of address space, 64 MiB for 5 MB).
TEST(HttpLargeAnswerTest, ABodyWithoutALengthNeverTakesTwiceWhatCame)
{
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kDefaultCap = 64 * kMiB;
    struct Case
    {
        const char *name;
        qint64 needed;
        qint64 capacity;
        qint64 announced;
        qint64 room;
    };
    const Case cases[] = {
        {"the first piece", 16 * kKiB, 0, -1, 16 * kKiB},
        {"room enough", 16 * kKiB, 20 * kKiB, -1, 20 * kKiB},
        {"doubled", 32 * kKiB, 16 * kKiB, -1, 32 * kKiB},
        {"doubled past the piece", 48 * kKiB, 32 * kKiB, -1, 64 * kKiB},
        {"a piece larger than the room", 200 * kKiB, 64 * kKiB, -1, 200 * kKiB},
        {"past 4 MiB", 4 * kMiB + 16 * kKiB, 4 * kMiB, -1, 8 * kMiB},
        {"near the cap", 40 * kMiB, 32 * kMiB, -1, kDefaultCap},
        {"announced, at once", 16 * kKiB, 0, 5 * 1000 * 1000, 5 * 1000 * 1000},
        {"announced, room kept", 32 * kKiB, 5 * 1000 * 1000, 5 * 1000 * 1000, 5 * 1000 * 1000},
        {"announced at the cap", 16 * kKiB, 0, kDefaultCap, kDefaultCap},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HttpTransfer::bodyRoom(c.needed, c.capacity, c.announced, kDefaultCap), c.room);
    }
    // 5 MB in the pieces libcurl hands over: each step within twice what
    // came, few steps in all.
    qint64 capacity = 0;
    int steps = 0;
    for (qint64 needed = 16 * kKiB; needed <= 5 * 1000 * 1000; needed += 16 * kKiB) {
        const qint64 room = HttpTransfer::bodyRoom(needed, capacity, -1, kDefaultCap);
        ASSERT_LE(room, 2 * needed) << needed;
        ASSERT_GE(room, needed) << needed;
        steps += room != capacity ? 1 : 0;
        capacity = room;
    }
    EXPECT_LE(steps, 10);
}
