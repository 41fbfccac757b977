/*
 * Listens on a loopback port and serves a single client on a thread of its own. The constructor
 * has the socket listening before the thread starts, so a client may connect as soon as the object
 * exists. Frames are read and dropped so that the client's writes do not stall on a full socket
 * buffer.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Accepts one library connection, answers its Hello and reads every later
// frame away: a front for benchmarks, so that the figures are the client's
// cost, not the simulator's.
class SinkFront
{
public:
    SinkFront()
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, so the system picks a free one; getsockname reads it back.
        bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(listener, 1);
        socklen_t length = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        reader = std::thread([this] { serve(); });
    }

    ~SinkFront()
    {
        // Wakes a thread still waiting in accept. An accepted connection is not touched, so the
        // client must close its end first or join keeps waiting.
        shutdown(listener, SHUT_RDWR);
        close(listener);
        reader.join();
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    std::atomic<int> frames{0};

private:
    bool readAll(int fd, char *to, size_t n)
    {
        // One read may return only part of a frame. End of stream and errors both give false.
        while (n > 0) {
            const ssize_t got = read(fd, to, n);
            if (got <= 0)
                return false;
            to += got;
            n -= static_cast<size_t>(got);
        }
        return true;
    }

    void serve()
    {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        QByteArray frame;
        char header[4];
        while (readAll(fd, header, 4)) {
            // A frame is a four-byte big-endian length and then its body: 00 00 00 0C announces 12
            // bytes.
            frame.resize(static_cast<int>(qFromBigEndian<quint32>(header)));
            if (!readAll(fd, frame.data(), static_cast<size_t>(frame.size())))
                break;
            if (frames++ == 0) {
                const QByteArray ack = QJsonDocument(QJsonObject{{"type", "HelloAck"}, {"tradingDay", "20240105"}})
                                           .toJson(QJsonDocument::Compact);
                char length[4];
                qToBigEndian<quint32>(static_cast<quint32>(ack.size()), length);
                if (write(fd, length, 4) != 4 || write(fd, ack.constData(), ack.size()) != ack.size())
                    break;
            }
        }
        close(fd);
    }

    int listener = -1;
    quint16 port = 0;
    std::thread reader;
};

