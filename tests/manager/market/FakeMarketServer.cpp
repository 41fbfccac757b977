/*
 * Plays a market server over local TCP inside the test process. Accepted sockets go into a shared
 * list; their bytes are cut into JSON requests, which are recorded and then answered according to
 * the public switches. Requests arrive unframed, while answers leave behind a length header. All
 * of it runs from socket signals, so the owning thread's event loop must turn before a test sees
 * any effect.
 */
#include "FakeMarketServer.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QtEndian>

FakeMarketServer::FakeMarketServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_accepted;
            m_connections.append(socket);
            socket->setProperty("pending", QByteArray());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            // The socket is the sender of this signal, so it is only scheduled for deletion;
            // deleting it here would destroy it during its own emission.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_connections.removeAll(socket);
                socket->deleteLater();
            });
        }
    });
}

FakeMarketServer::~FakeMarketServer()
{
    for (QTcpSocket *socket : qAsConst(m_connections)) {
        // Deleting a connected socket can emit disconnected, whose handler would remove entries
        // from the list this loop is walking.
        socket->disconnect(this);
        delete socket;
    }
    m_connections.clear();
}

bool FakeMarketServer::start()
{
    // Port 0 lets the system pick a free port, so port() is meaningful only after this succeeds.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray FakeMarketServer::frame(const QByteArray &payload)
{
    QByteArray bytes(4, '\0');
    // The length leaves out the header itself: a 24-byte payload gets 00 00 00 18 and makes 28
    // bytes.
    qToBigEndian<quint32>(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

QByteArray FakeMarketServer::frame(const QJsonObject &object)
{
    return frame(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void FakeMarketServer::sendToAll(const QByteArray &bytes)
{
    for (QTcpSocket *socket : qAsConst(m_connections))
        socket->write(bytes);
}

void FakeMarketServer::dropAll()
{
    // Iterates over a copy because a socket with nothing left to write may disconnect at once and
    // drop out of m_connections.
    const QList<QTcpSocket *> connections = m_connections;
    for (QTcpSocket *socket : connections)
        socket->disconnectFromHost();
}

int FakeMarketServer::requestCount(int command) const
{
    int count = 0;
    for (const QJsonObject &request : m_requests) {
        if (request.value(QStringLiteral("command")).toInt() == command)
            ++count;
    }
    return count;
}

// The client writes bare JSON objects one after another; each ends where its
// outermost brace closes.
void FakeMarketServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray pending = socket->property("pending").toByteArray() + socket->readAll();
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    int start = -1;
    int consumed = 0;
    for (int i = 0; i < pending.size(); ++i) {
        const char c = pending.at(i);
        // Braces inside a string must not change the depth, and an escaped quote must not end the
        // string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (depth++ == 0)
                start = i;
        } else if (c == '}' && depth > 0 && --depth == 0) {
            const QJsonObject request = QJsonDocument::fromJson(pending.mid(start, i - start + 1)).object();
            m_requests.append(request);
            // With {"command":120}{"com the first object ends at index 14, so consumed is 15 and
            // the last five bytes wait for the next read.
            consumed = i + 1;
            answer(socket, request);
        }
    }
    socket->setProperty("pending", pending.mid(consumed));
}

void FakeMarketServer::answer(QTcpSocket *socket, const QJsonObject &request)
{
    // The request is already recorded, so requestCount() keeps growing while silent.
    if (silent)
        return;
    const int command = request.value(QStringLiteral("command")).toInt();
    if (command == 100) {
        if (refuseLogins) {
            socket->write(frame(QJsonObject{{"opCode", 100}, {"result", 1}, {"message", QStringLiteral("拒绝登录")}}));
            return;
        }
        lastSessionId = nextSessionId++;
        const QJsonObject data{{"sessionId", lastSessionId},
                               {"port", 0},
                               {"loadBalanceInterval", 60},
                               {"sessionTimeoutCount", sessionTimeoutCount},
                               {"sessionTimeoutUnit", sessionTimeoutUnit}};
        socket->write(frame(QJsonObject{{"opCode", 100}, {"result", 0}, {"message", ""}, {"data", data}}));
    } else if (command == 120) {
        const QJsonObject data{{"timestamp", QStringLiteral("2025-01-02-21-05-09-123")},
                               {"period", period},
                               {"tradingDay", tradingDay}};
        socket->write(frame(QJsonObject{{"opCode", 120}, {"result", 0}, {"message", ""}, {"data", data}}));
    }
}
