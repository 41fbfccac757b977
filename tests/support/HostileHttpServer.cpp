/*
 * Serves HTTP on a loopback port with answers that are well formed, broken, endless or slow, as
 * the route of the requested path says. One thread accepts, and each connection gets a thread that
 * reads a request, records it, picks its answer and sends it, until the connection is to end. The
 * routes, the recorded requests and the lists of sockets and threads are shared under m_mutex.
 * Shutdown rests on m_stopping, a pipe that the waiting polls watch, and a shutdown of the open
 * sockets, which ends blocked sends and receives. Call start() before url(), which needs the port
 * chosen there.
 */
#include "support/HostileHttpServer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Decimal megabytes: sent in blocks of 65,536 bytes, this is 1,525 whole blocks and a last piece
// of 57,600.
constexpr qint64 kHundredMegabytes = 100LL * 1000 * 1000;
constexpr int kManyLines = 100000;
// Lines of a stream of many made and sent at a time: the first go out at
// once, whatever the rest would cost to make.
constexpr int kLinesABlock = 2048;
constexpr int kBlockBytes = 64 * 1024;
// Limits on what readRequest() collects: a head that has not ended within the first limit ends the
// connection, and a longer announced body is read only up to the second.
constexpr int kMaxRequestHeadBytes = 64 * 1024;
constexpr int kMaxRequestBodyBytes = 16 * 1024 * 1024;

// Gives the status line and headers without the blank line that ends them, so that a caller can go
// on with further header lines or close the head with its own "\r\n".
QByteArray head(int status, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\n";
    for (const auto &header : headers)
        text += header.first + ": " + header.second + "\r\n";
    return text;
}

// Header lines "X-Filler-<n>: v" from `first`, `count` of them, made without
// an allocation a line: a sanitizer build makes 100,000 in milliseconds.
QByteArray fillerLines(qint64 first, int count)
{
    QByteArray lines;
    lines.reserve(count * 32);
    // Room enough for the largest number: 9 characters before it, up to 19 digits and 5 after it
    // make 33.
    char line[48];
    for (qint64 n = first; n < first + count; ++n)
        lines.append(line, std::snprintf(line, sizeof line, "X-Filler-%lld: v\r\n", static_cast<long long>(n)));
    return lines;
}

// Whether the connection stays open for the next request after the answer.
bool keepsConnection(const HostileHttpServer::Answer &answer)
{
    using Shape = HostileHttpServer::Shape;
    return answer.shape == Shape::AnswersOnceThenDrops || (answer.keepOpen && answer.shape == Shape::Plain);
}

// The size goes in hexadecimal: 126 bytes are framed as "7e", 65,536 as "10000". Empty data would
// come out as the last chunk and end the body, so the senders pass at least one byte.
QByteArray chunk(const QByteArray &data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

// Counts a trickle while it sends (tricklesRunning).
struct Trickle
{
    explicit Trickle(std::atomic<int> &running)
        : running(running)
    {
        ++running;
    }
    // Lowers the count on whichever return the trickle takes; copying is deleted so that one
    // trickle is counted off once.
    ~Trickle() { --running; }
    Trickle(const Trickle &) = delete;
    Trickle &operator=(const Trickle &) = delete;
    std::atomic<int> &running;
};

} // namespace

HostileHttpServer::HostileHttpServer() = default;

HostileHttpServer::~HostileHttpServer()
{
    // Set before the threads are woken, so that a loop that wakes finds it set and ends instead of
    // waiting again.
    m_stopping = true;
    // Every wait of the server's threads also waits on the pipe.
    if (m_stopPipe[1] >= 0 && ::write(m_stopPipe[1], "x", 1) != 1) {
        ::close(m_stopPipe[1]);
        m_stopPipe[1] = -1;
    }
    // The acceptor goes first: once it is joined, no further socket or thread can join the lists
    // taken below.
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Wakes every connection blocked in a send or a receive.
        for (const int socket : m_openSockets)
            ::shutdown(socket, SHUT_RDWR);
        // The threads are moved out and joined without the lock, because serve() takes m_mutex at
        // its end; joining under it would wait for ever.
        connections.swap(m_connections);
    }
    for (std::thread &connection : connections)
        connection.join();
    // Closed only after the joins, since the threads poll these descriptors until they end.
    for (const int fd : {m_listener, m_stopPipe[0], m_stopPipe[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool HostileHttpServer::start()
{
    // The pipe exists before the acceptor starts, which polls it from its first turn. After a
    // failure further down, the destructor closes what was opened so far.
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0)
        return false;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    // The port stays 0, so the system picks a free one, and getsockname() reads it back. Servers
    // of several tests can thus run side by side.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

QUrl HostileHttpServer::url(const QString &pathAndQuery) const
{
    // The path must begin with a slash. It is filled in last, so that a percent sign in it ("%20")
    // is not taken for a place marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
}

void HostileHttpServer::route(const QString &path, const Answer &answer)
{
    // May be called while the server runs: a second call for the path replaces its answer for
    // later requests, while an answer already chosen goes on from its own copy.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = answer;
}

HostileHttpServer::Answer HostileHttpServer::plain(const QByteArray &body)
{
    Answer answer;
    answer.body = body;
    return answer;
}

HostileHttpServer::Answer HostileHttpServer::shaped(Shape shape)
{
    Answer answer;
    answer.shape = shape;
    return answer;
}

QList<HostileHttpServer::Ending> HostileHttpServer::keptConnectionEndings(const QByteArray &body)
{
    // The first ending reads the second request and closes without a word; the second closes by
    // the clock, whether or not a request has come by then.
    Answer dropped = shaped(Shape::AnswersOnceThenDrops);
    dropped.body = body;
    Answer briefly = plain(body);
    briefly.keepOpen = true;
    briefly.closeKeptAfterMs = 300;
    return {{"a request read on a kept connection, then a close", dropped, true},
            {"each kept connection closed 0.3 s after its answer", briefly, false}};
}

QList<HostileHttpServer::Request> HostileHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int HostileHttpServer::requestCount(const QString &path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QByteArray wanted = path.toUtf8();
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [&wanted](const Request &request) {
        // Compares only what stands before the question mark, as bytes and without decoding:
        // "/a?x=1" counts for "/a", while "/a%20b" does not count for "/a b".
        return request.target.split('?').value(0) == wanted;
    }));
}

QList<HostileHttpServer::Shape> HostileHttpServer::hostileShapes()
{
    // Kept by hand: a new shape is not covered by the tests that go through this list until it is
    // added here. Left out are the plain, redirect, chunked and close-ended answers, the two
    // trickles with a finite body, and the two that drop requests.
    return {Shape::Encoded,       Shape::EndlessChunkedBody,      Shape::EndlessBodyWithoutLength, Shape::OversizedBody,
            Shape::AnnouncedBeyondCap, Shape::LengthLongerThanBody, Shape::TwoContentLengths,
            Shape::ChunkedWithoutLastChunk, Shape::ManyHeaders,  Shape::HugeHeaderLine,
            Shape::EndlessHeaders, Shape::ManyContinues,          Shape::HugeChunkSizeLine,
            Shape::HugeChunkExtension, Shape::Silent,             Shape::Trickling,
            Shape::SwitchingProtocols, Shape::Processing};
}

const char *HostileHttpServer::shapeName(Shape shape)
{
    // Without a default case, a compiler can warn of a shape that has no name here.
    switch (shape) {
    case Shape::Plain: return "plain";
    case Shape::Redirect: return "redirect";
    case Shape::Encoded: return "encoded body";
    case Shape::EndlessChunkedBody: return "endless chunked body";
    case Shape::EndlessBodyWithoutLength: return "endless body without a length";
    case Shape::OversizedBody: return "oversized body";
    case Shape::AnnouncedBeyondCap: return "length announced beyond the cap";
    case Shape::LengthLongerThanBody: return "Content-Length 252 with 126 bytes";
    case Shape::TwoContentLengths: return "two Content-Length headers";
    case Shape::ChunkedWithoutLastChunk: return "chunked without its last chunk";
    case Shape::ManyHeaders: return "100,000 headers";
    case Shape::HugeHeaderLine: return "100 MB header line";
    case Shape::EndlessHeaders: return "endless headers";
    case Shape::ManyContinues: return "100,000 100 Continue";
    case Shape::HugeChunkSizeLine: return "100 MB chunk-size line";
    case Shape::HugeChunkExtension: return "100 MB chunk extension";
    case Shape::Silent: return "silent server";
    case Shape::Trickling: return "trickling server";
    case Shape::TricklingWithLength: return "trickling server announcing its length";
    case Shape::TricklingWithoutLength: return "trickling server without a length";
    case Shape::Chunked: return "chunked body";
    case Shape::UntilClose: return "body ended by a close";
    case Shape::AnswersOnceThenDrops: return "server that drops the second request of a connection";
    case Shape::DropsEveryRequest: return "server that drops every request";
    case Shape::SwitchingProtocols: return "101 Switching Protocols unasked";
    case Shape::Processing: return "102 Processing stream";
    }
    return "?";
}

QByteArray HostileHttpServer::cutJson()
{
    QByteArray json = R"({"result":0,"message":"","status":1,"pcurl":"https://127.0.0.1/report","ip":"203.0.113.9"})";
    // Pads with spaces, which JSON allows after the value, to the 126 bytes that
    // LengthLongerThanBody and TwoContentLengths count on. A longer text would not be cut, so
    // those numbers must change with it.
    return json.leftJustified(126, ' ');
}

void HostileHttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        // Waits without a time limit for a client or the stop pipe; the stop is looked at first,
        // so a client arriving together with it is not accepted.
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN))
            return;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Socket and thread are listed under one lock, so the destructor finds either both or
        // neither. A finished thread stays in the list until the destructor joins it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_openSockets.push_back(socket);
        m_connections.emplace_back([this, socket] { serve(socket); });
    }
}

void HostileHttpServer::serve(int socket)
{
    // Numbered from 1, in the order in which the connections' threads get here.
    const int connection = ++m_connectionCount;
    Request request;
    QElapsedTimer sinceAnswer;
    for (int place = 0; readRequest(socket, request); ++place) {
        const bool first = place == 0;
        request.connection = connection;
        request.placeOnConnection = place;
        Answer chosen;
        chosen.status = 404;
        chosen.body = "not found";
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Recorded before it is decided whether to answer, so requests() also holds a request
            // that is then dropped. The answer is copied under the lock and sent without it, so a
            // slow one holds up no other connection.
            m_requests.append(request);
            const auto found = m_routes.find(QString::fromUtf8(request.target.split('?').value(0)));
            if (found != m_routes.end())
                chosen = found->second;
        }
        // A connection's first request has no answer before it, and the timer is not running yet,
        // hence the test of first. With a limit of 100 ms, a request that arrives 150 ms after the
        // last answer is read and recorded, and the connection is then closed.
        const bool idleTooLong = !first && chosen.keptIdleLimitMs > 0 && sinceAnswer.elapsed() > chosen.keptIdleLimitMs;
        const bool dropped = (chosen.shape == Shape::AnswersOnceThenDrops && !first) || idleTooLong;
        // The extra delay falls on a connection's first request alone: with 200 and 300 ms, the
        // first answer waits 500 ms and later ones 200 ms.
        const int delayMs = chosen.delayMs + (first ? chosen.newConnectionDelayMs : 0);
        if (dropped || (delayMs > 0 && !pause(delayMs)))
            break;
        answer(socket, chosen);
        sinceAnswer.start();
        if (!keepsConnection(chosen))
            break;
        if (chosen.closeKeptAfterMs > 0) {
            // Closed with a request that came meanwhile unread: the client
            // sees its connection reset, the request never answered.
            pause(chosen.closeKeptAfterMs);
            break;
        }
        // Emptied, so that headers of this request do not show up in the next.
        request = Request();
    }
    // The socket leaves the list and is closed under one lock. Otherwise the destructor could shut
    // down a descriptor number that the system had meanwhile given to something else.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openSockets.erase(std::remove(m_openSockets.begin(), m_openSockets.end(), socket), m_openSockets.end());
    ::close(socket);
}

bool HostileHttpServer::readRequest(int socket, Request &request)
{
    // The buffer lives for one call, so bytes beyond the request's body go with it: a client has
    // to wait for its answer before it sends the next request.
    QByteArray received;
    int headEnd = -1;
    char buffer[8192];
    qint64 bodyLength = 0;
    while (true) {
        if (headEnd < 0) {
            headEnd = received.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QList<QByteArray> lines = received.left(headEnd).split('\n');
                // Splitting at the line feed leaves a carriage return, which trimmed() removes.
                // value() gives an empty string where a part is missing, so a malformed first line
                // yields an empty method or target.
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines[i].indexOf(':');
                    // Names are stored in lower case, so look them up that way; a line without a
                    // colon, or with nothing before it, is passed over.
                    if (colon > 0)
                        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                }
                // A missing or unreadable length counts as 0, and the request then ends with its
                // head.
                bodyLength = qBound<qint64>(0, request.headers.value("content-length").toLongLong(), kMaxRequestBodyBytes);
            } else if (received.size() > kMaxRequestHeadBytes) {
                return false;
            }
        }
        // The 4 is the blank line's "\r\n\r\n": with the head's end at 100 and a body of 20, the
        // request is whole at 124 bytes received.
        if (headEnd >= 0 && received.size() >= headEnd + 4 + bodyLength) {
            request.body = received.mid(headEnd + 4, int(bodyLength));
            return true;
        }
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        received.append(buffer, int(got));
    }
}

bool HostileHttpServer::sendAll(int socket, const QByteArray &bytes)
{
    qint64 sent = 0;
    while (sent < bytes.size() && !m_stopping) {
        // One send may take only part of the bytes, so the loop goes on from there. MSG_NOSIGNAL
        // turns a client's close into an error here; the signal would otherwise end the whole test
        // program.
        const ssize_t now = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (now <= 0)
            return false;
        sent += now;
    }
    // False also when the server stopped halfway, so callers need not look at m_stopping before
    // they send more.
    return sent == bytes.size();
}

// total < 0: for ever.
// count < 0: for ever. Sent a block at a time from the first line on.
bool HostileHttpServer::sendFillerLines(int socket, qint64 count)
{
    for (qint64 sent = 0; count < 0 || sent < count; sent += kLinesABlock) {
        // The last block is shorter: 100,000 lines are 48 blocks of 2,048 and one of 1,696.
        if (!sendAll(socket, fillerLines(sent, int(count < 0 ? kLinesABlock : qMin<qint64>(kLinesABlock, count - sent)))))
            return false;
    }
    return true;
}

bool HostileHttpServer::sendRepeated(int socket, const QByteArray &block, qint64 total)
{
    qint64 sent = 0;
    while (total < 0 || sent < total) {
        // Only the last piece is cut, to meet the total exactly. The block must not be empty, or
        // sent would stand still and the loop not end.
        const QByteArray piece = total < 0 ? block : block.left(int(qMin<qint64>(block.size(), total - sent)));
        if (!sendAll(socket, piece))
            return false;
        sent += piece.size();
    }
    return true;
}

bool HostileHttpServer::sendBody(int socket, const Answer &answer, bool chunked)
{
    const QByteArray filler(kBlockBytes, 'x');
    // The answer's own body wins; size counts only when it is empty, and filler is sent then.
    // 150,000 bytes go out as two pieces of 65,536 and one of 18,928. The last chunk is left to
    // the caller.
    const qint64 total = answer.body.isEmpty() ? answer.size : answer.body.size();
    for (qint64 sent = 0; sent < total;) {
        const int size = int(qMin<qint64>(kBlockBytes, total - sent));
        const QByteArray piece = answer.body.isEmpty() ? filler.left(size) : answer.body.mid(int(sent), size);
        if (!sendAll(socket, chunked ? chunk(piece) : piece))
            return false;
        sent += size;
    }
    return true;
}

void HostileHttpServer::waitForClose(int socket)
{
    char buffer[1024];
    // Discards what the client still sends and holds the connection open until the client closes
    // it or the server stops, so that the client has to end the exchange by its own judgement.
    while (!m_stopping && ::recv(socket, buffer, sizeof buffer, 0) > 0) {
    }
}

// total < 0: for ever.
void HostileHttpServer::trickleChunks(int socket, const Answer &answer, qint64 total)
{
    if (!sendAll(socket, head(200, {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}}) + "\r\n"))
        return;
    const int step = qMax(1, answer.trickleBytes);
    for (qint64 sent = 0; !m_stopping && (total < 0 || sent < total);) {
        const int size = int(total < 0 ? step : qMin<qint64>(step, total - sent));
        // Beyond the end of the body, mid() gives nothing and the padding fills the piece with
        // 'x', so a short body can go on into an endless trickle.
        const QByteArray piece = answer.body.mid(int(sent), size).leftJustified(size, 'x');
        if (!sendAll(socket, chunk(piece)))
            return;
        sent += size;
        // Counts the data alone, not the chunk's framing or the head; trickle() counts its head's
        // bytes too.
        m_trickled += size;
        if (!pause(answer.trickleIntervalMs, socket))
            return;
    }
    sendAll(socket, "0\r\n\r\n");
}

void HostileHttpServer::sendInterimAnswers(int socket, const Answer &answer)
{
    const Trickle running(m_trickling);
    const QByteArray interim = "HTTP/1.1 102 Processing\r\n\r\n";
    // Sends interim answers with no final one after them, until the client closes or the server
    // stops.
    while (!m_stopping && sendAll(socket, interim)) {
        m_trickled += interim.size();
        if (!pause(answer.trickleIntervalMs, socket))
            return;
    }
}

void HostileHttpServer::trickle(int socket, const Answer &answer)
{
    const Trickle running(m_trickling);
    const bool announced = answer.shape == Shape::TricklingWithLength;
    const qint64 length = answer.body.isEmpty() ? answer.size : answer.body.size();
    // Trickling never ends; the others end after their body.
    const qint64 bodyBytes = answer.shape == Shape::Trickling ? -1 : length;
    // A body goes out either in chunks or with a length, so trickleChunked has no effect on the
    // shape that announces one.
    if (answer.trickleChunked && !announced) {
        trickleChunks(socket, answer, bodyBytes);
        return;
    }
    // Without a length the body is whatever comes until the close, so no cap
    // ends it before the deadline does; with one, only the time it would
    // take does.
    QList<QPair<QByteArray, QByteArray>> headers{{"Connection", "close"}};
    if (announced)
        headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(length)));
    const QByteArray start = head(200, headers) + "\r\n";
    // The head trickles as well, so it is part of the total: 38 bytes of head and 10 of body make
    // 48.
    const qint64 total = bodyBytes < 0 ? -1 : start.size() + bodyBytes;
    const int step = qMax(1, answer.trickleBytes);
    for (qint64 sent = 0; !m_stopping && (total < 0 || sent < total);) {
        QByteArray piece;
        for (qint64 at = sent; piece.size() < step && (total < 0 || at < total); ++at) {
            // Negative while still in the head. With 38 bytes of head and steps of 5, the eighth
            // piece holds the head's last 3 bytes and the body's first 2; past the given body come
            // 'x' bytes.
            const qint64 inBody = at - start.size();
            piece.append(inBody < 0 ? start.at(int(at)) : inBody < answer.body.size() ? answer.body.at(int(inBody)) : 'x');
        }
        if (!sendAll(socket, piece))
            return;
        sent += piece.size();
        m_trickled += piece.size();
        if (!pause(answer.trickleIntervalMs, socket))
            return;
    }
    // A body without a length ends with the connection; one with a length
    // is read whole by the client, which then closes.
    if (announced)
        waitForClose(socket);
}

bool HostileHttpServer::pause(int ms, int socket)
{
    // The stop pipe wakes the wait at once, and so does the client's close of
    // `socket`: a trickle sends nothing more once its client stopped
    // listening, so its count bounds how long that client listened.
    pollfd waits[2] = {{m_stopPipe[0], POLLIN, 0}, {socket, POLLRDHUP, 0}};
    // True only when the full time went by; a stop, a close by the client or a failed poll gives
    // false, and the caller ends. Without a socket only the pipe is watched.
    return ::poll(waits, socket >= 0 ? 2 : 1, ms) == 0 && !m_stopping;
}

void HostileHttpServer::answer(int socket, const Answer &answer)
{
    const QByteArray block(kBlockBytes, 'x');
    const QByteArray json = cutJson();
    const QByteArray chunked = head(answer.status, {{"Transfer-Encoding", "chunked"}});
    QList<QPair<QByteArray, QByteArray>> headers = answer.headers;
    switch (answer.shape) {
    case Shape::Plain:
    case Shape::Encoded:
    case Shape::AnswersOnceThenDrops: {
        if (answer.shape == Shape::Encoded)
            headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
        headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(answer.body.size())));
        // A server that ends the connection says so, as a real one does.
        if (!keepsConnection(answer))
            headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        // A large body as it is (a copy of megabytes costs the server more
        // than the client it measures), a small one in the head's segment.
        if (answer.body.size() > kBlockBytes) {
            // The head goes first, and the body only if the head went out.
            if (sendAll(socket, head(answer.status, headers) + "\r\n"))
                sendAll(socket, answer.body);
        } else {
            sendAll(socket, head(answer.status, headers) + "\r\n" + answer.body);
        }
        return;
    }
    case Shape::Chunked:
        if (sendAll(socket, head(answer.status, {{"Transfer-Encoding", "chunked"}, {"Connection", "close"}}) + "\r\n")
            && sendBody(socket, answer, true))
            sendAll(socket, "0\r\n\r\n");
        return;
    case Shape::UntilClose:
        if (sendAll(socket, head(answer.status, {{"Connection", "close"}}) + "\r\n"))
            sendBody(socket, answer, false);
        return;
    case Shape::EndlessBodyWithoutLength:
        if (sendAll(socket, head(200, {{"Connection", "close"}}) + "\r\n"))
            sendRepeated(socket, block, -1);
        return;
    case Shape::Redirect:
        headers.append(qMakePair(QByteArray("Location"), answer.location));
        headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("0")));
        headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
        // A status left at 200 would be no redirect, so 302 is sent in its place.
        sendAll(socket, head(answer.status == 200 ? 302 : answer.status, headers) + "\r\n");
        return;
    case Shape::EndlessChunkedBody:
        if (sendAll(socket, chunked + "\r\n"))
            sendRepeated(socket, chunk(block), -1);
        return;
    case Shape::OversizedBody:
    case Shape::AnnouncedBeyondCap:
        // Both announce answer.size: OversizedBody sends exactly that much, while
        // AnnouncedBeyondCap sends on until the client closes or the server stops.
        if (sendAll(socket, head(200, {{"Content-Length", QByteArray::number(answer.size)}}) + "\r\n"))
            sendRepeated(socket, block, answer.shape == Shape::OversizedBody ? answer.size : -1);
        waitForClose(socket);
        return;
    case Shape::LengthLongerThanBody:
        // Returns at once, so the close comes after 126 of the 252 bytes announced.
        sendAll(socket, head(200, {{"Content-Length", "252"}}) + "\r\n" + json);
        return;
    case Shape::TwoContentLengths:
        // Neither the order nor the values may change lightly: the first length cuts the JSON
        // after 5 bytes, the second fits it. The connection stays open, so no close settles which
        // one holds.
        sendAll(socket, head(200, {{"Content-Length", "5"}, {"Content-Length", "126"}}) + "\r\n" + json);
        waitForClose(socket);
        return;
    case Shape::ChunkedWithoutLastChunk:
        // The one chunk is complete, but the close comes where the "0" chunk should be.
        sendAll(socket, chunked + "\r\n" + chunk(json));
        return;
    case Shape::ManyHeaders:
        // Once through the lines, the client finds a valid answer with the body "{}", so only
        // their number is out of the ordinary.
        if (sendAll(socket, head(200, {})) && sendFillerLines(socket, kManyLines))
            sendAll(socket, "Content-Length: 2\r\n\r\n{}");
        waitForClose(socket);
        return;
    case Shape::HugeHeaderLine:
        if (sendAll(socket, head(200, {}) + "X-Huge: ") && sendRepeated(socket, QByteArray(kBlockBytes, 'a'), kHundredMegabytes))
            sendAll(socket, "\r\nContent-Length: 2\r\n\r\n{}");
        waitForClose(socket);
        return;
    case Shape::EndlessHeaders:
        if (sendAll(socket, head(200, {})))
            sendFillerLines(socket, -1);
        return;
    case Shape::ManyContinues: {
        // A block at a time, as the filler lines: the 2.5 MB of the whole
        // stream made before its first byte had kept the server silent for
        // half a second (over a second on a busy machine), which a client's
        // low-speed limit rightly took for a server that says nothing.
        const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
        if (sendRepeated(socket, interim.repeated(kLinesABlock / 2), qint64(interim.size()) * kManyLines))
            sendAll(socket, head(200, {}) + "Content-Length: 2\r\n\r\n{}");
        waitForClose(socket);
        return;
    }
    case Shape::HugeChunkSizeLine:
    case Shape::HugeChunkExtension: {
        const bool digits = answer.shape == Shape::HugeChunkSizeLine;
        // Both still describe a chunk of 2 bytes: either a hundred million zeros and then the 2,
        // or "2;" with an extension of that many letters. A client that reads to the end gets
        // "{}".
        if (sendAll(socket, chunked + "\r\n" + (digits ? "" : "2;"))
            && sendRepeated(socket, QByteArray(kBlockBytes, digits ? '0' : 'e'), kHundredMegabytes))
            sendAll(socket, QByteArray(digits ? "2" : "") + "\r\n{}\r\n0\r\n\r\n");
        waitForClose(socket);
        return;
    }
    case Shape::DropsEveryRequest:
        // Nothing: the connection ends here, the request unanswered.
        return;
    case Shape::Silent:
        waitForClose(socket);
        return;
    case Shape::SwitchingProtocols:
        sendAll(socket, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n");
        waitForClose(socket);
        return;
    case Shape::Processing:
        sendInterimAnswers(socket, answer);
        return;
    case Shape::Trickling:
    case Shape::TricklingWithLength:
    case Shape::TricklingWithoutLength:
        trickle(socket, answer);
        return;
    }
}
