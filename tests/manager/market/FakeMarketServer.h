#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// The market-data server's TCP side for the manager's tests, on 127.0.0.1 and
// the thread that made it: answers logins and heartbeats, records what the
// client sent, and pushes, drops or garbles on command.
class FakeMarketServer : public QObject
{
    Q_OBJECT
public:
    explicit FakeMarketServer(QObject *parent = nullptr);
    // Closes the open connections before the lists their handlers use go.
    ~FakeMarketServer() override;

    bool start();
    quint16 port() const { return m_server.serverPort(); }

    // A 4-byte big-endian length and the bytes.
    static QByteArray frame(const QByteArray &payload);
    static QByteArray frame(const QJsonObject &object);

    // Raw bytes to every open connection.
    void sendToAll(const QByteArray &bytes);
    void pushToAll(const QJsonObject &object) { sendToAll(frame(object)); }
    void dropAll();

    int openConnections() const { return m_connections.size(); }
    int connectionsAccepted() const { return m_accepted; }
    QList<QJsonObject> requests() const { return m_requests; }
    int requestCount(int command) const;

    // Login answers: refused with result 1 while set.
    bool refuseLogins = false;
    qint32 sessionTimeoutCount = 30;
    qint32 sessionTimeoutUnit = 1000;
    // Session id of the next accepted login; each login takes the next one.
    qint32 nextSessionId = 81234;
    qint32 lastSessionId = 0;
    // While set nothing is answered: a server that went silent, as behind a
    // half-open connection.
    bool silent = false;
    // Heartbeat answers.
    QString tradingDay = QStringLiteral("20250103");
    qint32 period = 2;

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QJsonObject &request);

    QTcpServer m_server;
    QList<QTcpSocket *> m_connections;
    QList<QJsonObject> m_requests;
    int m_accepted = 0;
};
