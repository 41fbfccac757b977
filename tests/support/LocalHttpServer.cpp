/*
 * Answers HTTP requests on the loopback address from one extra thread. start() launches that
 * thread and blocks until serve() has tried to listen; from then on a Worker living there gathers
 * each socket's bytes until parseRequest() finds a whole request, records it, looks up its path
 * and writes the answer. Routes, recorded requests and the port are shared by both threads behind
 * one mutex, while sockets and their partial requests stay on the server's thread. The destructor
 * ends the loop and joins, so the worker is gone before the members it reaches through its owner
 * pointer.
 */
#include "support/LocalHttpServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// A whole request in `pending`: its request line, headers and body.
bool parseRequest(QByteArray *pending, LocalHttpServer::RecordedRequest *request)
{
    // A false return leaves pending untouched, so the caller can append more bytes and parse again
    // from the start; request may be partly filled by then, so each try needs a fresh one.
    const int headerEnd = pending->indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = pending->left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request->method = requestLine.value(0);
    request->target = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Splitting at the line feed leaves a carriage return on each value, which trimmed()
        // removes. A name that comes twice keeps its last value.
        if (colon > 0)
            request->headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0, so such a request is whole at its blank line.
    // With headerEnd at 50 and a length of 10, 64 bytes must have come.
    const int bodyLength = request->headers.value("content-length").toInt();
    if (pending->size() < headerEnd + 4 + bodyLength)
        return false;
    request->body = pending->mid(headerEnd + 4, bodyLength);
    return true;
}

QByteArray answerText(const LocalHttpServer::CannedResponse &response)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (auto it = response.headers.constBegin(); it != response.headers.constEnd(); ++it)
        text += it.key() + ": " + it.value() + "\r\n";
    // Without a length only a close could end the body, and answer() does not close an endless
    // one.
    if (!response.endless)
        text += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    return text + response.body;
}

} // namespace

class LocalHttpServer::Worker : public QObject
{
public:
    explicit Worker(LocalHttpServer *owner)
        : m_owner(owner)
    {
    }

    // On the server's thread: listens and returns the port (0: none).
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &Worker::onNewConnection);
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

private:
    void onNewConnection()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            m_pending.insert(socket, QByteArray());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            // The entry must go with the socket, or the map would keep a dangling key. The socket
            // is still emitting this signal, hence the deferred delete.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void onReadyRead(QTcpSocket *socket)
    {
        auto pending = m_pending.find(socket);
        // The entry is erased once a request is whole, so later bytes on that connection are
        // ignored.
        if (pending == m_pending.end())
            return;
        pending->append(socket->readAll());
        RecordedRequest request;
        if (!parseRequest(&*pending, &request))
            return;
        m_pending.erase(pending);
        // Recorded before it is answered, so a client that has its answer finds its request in
        // requests().
        m_owner->record(request);
        answer(socket, m_owner->routeFor(QString::fromUtf8(request.target.split('?').value(0))));
    }

    void answer(QTcpSocket *socket, const CannedResponse &response)
    {
        if (response.silent)
            return;
        // The client may leave during the delay and its socket be deleted; the guarded pointer is
        // then null and the write is skipped.
        QPointer<QTcpSocket> target(socket);
        const QByteArray text = answerText(response);
        const bool close = !response.endless;
        auto write = [target, text, close] {
            if (!target)
                return;
            target->write(text);
            // Closes only after the bytes just queued have been written out.
            if (close)
                target->disconnectFromHost();
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, this, write);
        else
            write();
    }

    LocalHttpServer *m_owner;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
}

// The loop's quit is queued by name, so no functor of this thread is read on
// the server's; the join is what the race detector sees ordering the
// server's last work before the members go.
LocalHttpServer::~LocalHttpServer()
{
    if (!m_thread.joinable())
        return;
    // The loop is null when listening failed; serve() then returns by itself and only the join is
    // left. A quit queued before exec() begins still takes effect once it runs.
    if (m_loop)
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
    m_thread.join();
}

bool LocalHttpServer::start()
{
    if (m_thread.joinable())
        return port() != 0;
    std::promise<QEventLoop *> listening;
    std::future<QEventLoop *> loop = listening.get_future();
    m_thread = std::thread([this, &listening] { serve(listening); });
    // Blocks until serve() has stored the port, so port() below already tells the outcome.
    m_loop = loop.get();
    return port() != 0;
}

// On the server's thread: the worker is made, listens, serves and goes there,
// and the port and the loop reach the starting thread through the promise.
void LocalHttpServer::serve(std::promise<QEventLoop *> &listening)
{
    QEventLoop loop;
    Worker worker(this);
    const quint16 listened = worker.listen();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_port = listened;
    }
    listening.set_value(listened != 0 ? &loop : nullptr);
    // On return the worker is destroyed before the loop, both on this thread, and the listening
    // server goes with it as its child.
    if (listened != 0)
        loop.exec();
}

quint16 LocalHttpServer::port() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

QUrl LocalHttpServer::url(const QString &pathAndQuery) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(pathAndQuery));
}

void LocalHttpServer::route(const QString &path, const CannedResponse &response)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes.insert(path, response);
}

QList<LocalHttpServer::RecordedRequest> LocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

LocalHttpServer::CannedResponse LocalHttpServer::routeFor(const QString &path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_routes.constFind(path);
    // Returns a copy, so route() may replace the entry while the answer is being sent.
    if (found != m_routes.constEnd())
        return *found;
    CannedResponse notFound;
    notFound.status = 404;
    notFound.body = "not found";
    return notFound;
}

void LocalHttpServer::record(const RecordedRequest &request)
{
    {
        // The lock ends before the signal: a directly connected receiver that calls requests()
        // would otherwise deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(request);
    }
    emit requestReceived();
}

quint16 LocalHttpServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
