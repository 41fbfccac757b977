/*
 * Starts the shared Python simulator with its market-data port and sends it control commands.
 * start() comes first, since the ports are looked up through the base class.
 */
#include "MarketTcpSimulatorProcess.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr int controlLimitMs = 30000;
}

bool MarketTcpSimulatorProcess::start(const QStringList &extraArguments)
{
    // Port 0 leaves the choice to the system; extra arguments follow the fixed ones.
    return PythonSimulatorProcess::start(QStringLiteral("vorbek_sim.py"),
                                         QStringList{QStringLiteral("--market-tcp-port"), QStringLiteral("0")}
                                             + extraArguments);
}

QString MarketTcpSimulatorProcess::control(const QString &command)
{
    return controlAt(controlPort(), command);
}

QString MarketTcpSimulatorProcess::brokerControl(const QString &command)
{
    return controlAt(PythonSimulatorProcess::port(QStringLiteral("broker_control")), command);
}

QString MarketTcpSimulatorProcess::controlAt(quint16 port, const QString &command)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(controlLimitMs))
        return QString();
    socket.write(command.toUtf8() + '\n');
    // The answer gets its own limit after the connection's, so one call may block for about 60
    // seconds.
    QDeadlineTimer deadline(controlLimitMs);
    while (!socket.canReadLine() && !deadline.hasExpired())
        socket.waitForReadyRead(int(deadline.remainingTime()));
    return QString::fromUtf8(socket.readLine()).trimmed();
}
