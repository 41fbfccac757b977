#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <future>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;
class QTcpServer;
class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for tests: serves canned answers by path and
// records every request it receives. It runs on a thread of its own, so a
// client that blocks the test's thread while it waits is served all the
// same. Each answer closes its connection.
//
// Threads: the functions from the thread that made the server; routes and
// the recorded requests cross under a lock; requestReceived is emitted on
// the server's thread (a receiver on another one gets it queued).
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct CannedResponse
    {
        int status = 200;
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
        // Wait this long before answering.
        int delayMs = 0;
        // Read the request, keep the connection open and never answer.
        bool silent = false;
        // Send the status, the headers given (no Content-Length of its own)
        // and the body, then keep the connection open: a body that never ends.
        bool endless = false;
    };

    struct RecordedRequest
    {
        QByteArray method;
        // Path with the query, as on the request line.
        QByteArray target;
        // Names in lower case.
        QMap<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    explicit LocalHttpServer(QObject *parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on a free port; false when no port could be had.
    bool start();
    quint16 port() const;
    QUrl url(const QString &pathAndQuery) const;

    // Answer for every method on this path (query ignored). Paths without a
    // route get 404 with the body "not found".
    void route(const QString &path, const CannedResponse &response);

    QList<RecordedRequest> requests() const;

    // A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
    static quint16 closedPort();

signals:
    void requestReceived();

private:
    // Lives on the server's thread.
    class Worker;

    void serve(std::promise<QEventLoop *> &listening);
    CannedResponse routeFor(const QString &path) const;
    void record(const RecordedRequest &request);

    mutable std::mutex m_mutex;
    QHash<QString, CannedResponse> m_routes;
    QList<RecordedRequest> m_requests;
    quint16 m_port = 0;
    std::thread m_thread;
    // The server thread's loop; null when it could not listen.
    QEventLoop *m_loop = nullptr;
};
