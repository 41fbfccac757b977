#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for tests: serves canned answers by path and
// records every request it receives. It runs on the thread that created it, so
// a client that waits in a local event loop on the same thread is served while
// it waits. Each answer closes its connection.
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

    const QList<RecordedRequest> &requests() const { return m_requests; }

    // A port on 127.0.0.1 on which nothing listens (it was free a moment ago).
    static quint16 closedPort();

signals:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);

    QTcpServer m_server;
    QHash<QString, CannedResponse> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<RecordedRequest> m_requests;
};
