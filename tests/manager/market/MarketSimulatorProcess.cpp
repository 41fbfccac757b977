/*
 * Runs the market simulator as a child process and talks to its control port. start() has to
 * succeed first, because it reads both port numbers from the child's output and they are 0 until
 * then; control() then opens a new connection for each command. The destructor ends the child.
 */
#include "MarketSimulatorProcess.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>

namespace {

constexpr int kStartLimitMs = 15000;
constexpr int kControlLimitMs = 5000;

QString pythonProgram()
{
    // /usr/bin is tried first; otherwise the bare name is left to the search path.
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStringLiteral("python3") : system;
}

} // namespace

MarketSimulatorProcess::~MarketSimulatorProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Asks politely for up to 5 seconds, then kills; the waits let the child finish before
    // QProcess is destroyed.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool MarketSimulatorProcess::start(const QStringList &extraArguments)
{
    // Port 0 lets the system choose, which is why the ports must be read back.
    QStringList arguments{QStringLiteral(VK_SOURCE_DIR "/sim/market_tcp.py"), QStringLiteral("--port"),
                          QStringLiteral("0")};
    arguments += extraArguments;
    // The simulator prints every request; only its READY line matters here,
    // the rest is read into the process object's buffer as events run.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Discarded, so errorText() can quote standard output only.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(pythonProgram(), arguments);
    if (!m_process.waitForStarted(kStartLimitMs)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }
    static const QRegularExpression ready(QStringLiteral("^READY market_tcp=(\\d+) market_control=(\\d+)"));
    QDeadlineTimer deadline(kStartLimitMs);
    while (!deadline.hasExpired()) {
        // Lines already buffered are checked first, since waiting reports only new data.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process.canReadLine()) {
            const QRegularExpressionMatch match = ready.match(QString::fromUtf8(m_process.readLine()).trimmed());
            if (match.hasMatch()) {
                m_port = match.captured(1).toUShort();
                m_controlPort = match.captured(2).toUShort();
                return true;
            }
        }
    }
    m_error = QStringLiteral("simulator did not report READY: ") + QString::fromUtf8(m_process.readAll());
    return false;
}

QString MarketSimulatorProcess::control(const QString &command)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_controlPort);
    if (!socket.waitForConnected(kControlLimitMs))
        return QString();
    // The newline ends the command.
    socket.write(command.toUtf8() + '\n');
    QDeadlineTimer deadline(kControlLimitMs);
    while (!socket.canReadLine() && !deadline.hasExpired())
        socket.waitForReadyRead(int(deadline.remainingTime()));
    return QString::fromUtf8(socket.readLine()).trimmed();
}
