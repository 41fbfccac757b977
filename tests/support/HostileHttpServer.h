#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// An HTTP/1.1 server on 127.0.0.1 that answers as an attacker's server
// would: endless or oversized bodies, lengths that lie, headers without end,
// silence, a trickle. It runs on threads of its own with blocking sockets,
// so it sends at full speed whatever the client's thread is doing, and a
// client that waits in a local event loop is served as well as one that
// blocks. Every answer ends its connection, but a plain one asked to keep it
// open; an endless one ends when the client lets go of it (or the server
// goes).
class HostileHttpServer
{
public:
    enum class Shape {
        // Status, the headers given, Content-Length and the body.
        Plain,
        // The status (302 unless given) and "Location: <location>".
        Redirect,
        // The body given, marked "Content-Encoding: gzip".
        Encoded,
        // Chunks for ever.
        EndlessChunkedBody,
        // Bytes for ever without a length: a body only a close would end.
        EndlessBodyWithoutLength,
        // An honest Content-Length of `size` bytes, all of them sent.
        OversizedBody,
        // Content-Length: `size`, then bytes for ever.
        AnnouncedBeyondCap,
        // Content-Length 252, then 126 bytes (an object of JSON) and a close.
        LengthLongerThanBody,
        // Content-Length 5 and Content-Length 126, then 126 bytes.
        TwoContentLengths,
        // One chunk holding an object of JSON, then a close without the last
        // chunk.
        ChunkedWithoutLastChunk,
        // 100,000 header lines, then a small body.
        ManyHeaders,
        // One header line of 100 MB.
        HugeHeaderLine,
        // Header lines for ever.
        EndlessHeaders,
        // 100,000 "HTTP/1.1 100 Continue" before the answer.
        ManyContinues,
        // A chunk-size line of 100 MB of hexadecimal digits.
        HugeChunkSizeLine,
        // A chunk-size line carrying a chunk extension of 100 MB.
        HugeChunkExtension,
        // Reads the request and never answers.
        Silent,
        // A plain answer without a length, trickleBytes (one unless given)
        // every trickleIntervalMs, for ever; with trickleChunked each piece
        // a chunk of a chunked body.
        Trickling,
        // The same announcing a length (Content-Length) and sending that
        // many bytes at that pace: the body given, or `size` bytes of filler
        // without one.
        TricklingWithLength,
        // The same bytes at that pace without a length: ended by a close, or
        // with trickleChunked each piece a chunk and then the last chunk.
        TricklingWithoutLength,
        // The body given, or `size` bytes of filler without one, at full
        // speed: in chunks of 64 KiB and the last chunk.
        Chunked,
        // The same without a length, ended by closing the connection.
        UntilClose,
        // A plain answer that keeps its connection open; the next request
        // on that connection is read and the connection closed without an
        // answer, as a server that took a request and went away. A new
        // connection is answered again.
        AnswersOnceThenDrops,
        // Every request read and its connection closed without an answer,
        // a new connection's first one as well: a server that took it and
        // went away.
        DropsEveryRequest,
        // "101 Switching Protocols" to a request that asked no upgrade, then
        // silence until the client closes.
        SwitchingProtocols,
        // "102 Processing" every trickleIntervalMs, for ever: interim
        // answers and never a final one.
        Processing,
    };

    struct Answer
    {
        Shape shape = Shape::Plain;
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray location;
        qint64 size = 0;
        int trickleIntervalMs = 100;
        int trickleBytes = 1;
        bool trickleChunked = false;
        // Wait this long after the request before answering.
        int delayMs = 0;
        // A plain answer that keeps its connection open for the next request
        // (HTTP/1.1 keep-alive), and waits this long first when it is the
        // first answer of its connection: the round trips a new connection
        // costs on a real line. The next request on the connection gets the
        // answer of its own path.
        bool keepOpen = false;
        int newConnectionDelayMs = 0;
        // A kept connection closed this long after its answer, whatever came
        // on it meanwhile left unread (a request that went out on it is
        // never answered): a server whose keep-alive time ran out as the
        // request arrived. 0: kept until the client closes it.
        int closeKeptAfterMs = 0;
        // A request that comes on a kept connection more than this long
        // after its last answer is read and the connection closed without an
        // answer: the server's keep-alive time ran out just as the request
        // arrived. 0: any request is answered.
        int keptIdleLimitMs = 0;
    };

    struct Request
    {
        QByteArray method;
        // Path with the query, as on the request line.
        QByteArray target;
        // Names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
        // The connection it came on, numbered from 1 as accepted, and its
        // place there: 0 for the first request of a connection.
        int connection = 0;
        int placeOnConnection = 0;
    };

    // The two ways a server ends a kept connection under the next request,
    // each a plain answer with this body that keeps its connection open.
    struct Ending
    {
        const char *name;
        Answer answer;
        // The request that went out on the kept connection reached the
        // server (and was dropped), or was left unread.
        bool readsIt;
    };
    static QList<Ending> keptConnectionEndings(const QByteArray &body);

    HostileHttpServer();
    ~HostileHttpServer();
    HostileHttpServer(const HostileHttpServer &) = delete;
    HostileHttpServer &operator=(const HostileHttpServer &) = delete;

    // Listens on a free port; false when none could be had.
    bool start();
    quint16 port() const { return m_port; }
    QUrl url(const QString &pathAndQuery) const;

    // The answer for every method on this path (query ignored); other paths
    // get 404. Any thread.
    void route(const QString &path, const Answer &answer);
    static Answer plain(const QByteArray &body);
    static Answer shaped(Shape shape);

    QList<Request> requests() const;
    int requestCount(const QString &path) const;
    // The bytes every trickle has sent so far (a Processing stream's
    // interim answers included): no more than trickleBytes (one interim
    // answer) a trickleIntervalMs from the request on, so a count bounds
    // how long the client listened.
    qint64 trickledBytes() const { return m_trickled; }
    // The trickles still sending (each ends as its client closes, or as the
    // server stops): a count read while none runs is its clients' alone.
    int tricklesRunning() const { return m_trickling; }
    // The connections accepted so far.
    int connectionCount() const { return m_connectionCount; }

    // Every shape a client must refuse or end, with its name.
    static QList<Shape> hostileShapes();
    static const char *shapeName(Shape shape);
    // The object of JSON the cut and doubled answers carry: whole on its own,
    // so that a client taking the part that came would read it.
    static QByteArray cutJson();

private:
    void acceptLoop();
    void serve(int socket);
    bool readRequest(int socket, Request &request);
    void answer(int socket, const Answer &answer);
    bool sendAll(int socket, const QByteArray &bytes);
    bool sendRepeated(int socket, const QByteArray &block, qint64 total);
    bool sendFillerLines(int socket, qint64 count);
    // The body given, or `size` bytes of filler; chunked or not.
    bool sendBody(int socket, const Answer &answer, bool chunked);
    void trickle(int socket, const Answer &answer);
    void trickleChunks(int socket, const Answer &answer, qint64 total);
    void sendInterimAnswers(int socket, const Answer &answer);
    // False when the server stops meanwhile, or the client closes `socket`.
    bool pause(int ms, int socket = -1);
    void waitForClose(int socket);

    int m_listener = -1;
    int m_stopPipe[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<qint64> m_trickled{0};
    std::atomic<int> m_trickling{0};
    std::atomic<int> m_connectionCount{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::map<QString, Answer> m_routes;
    QList<Request> m_requests;
    std::vector<std::thread> m_connections;
    std::vector<int> m_openSockets;
};
