/*
 * Runs a simulator script as a child process and talks to it over local ports. start launches the
 * script, waits for its READY line and fills the port map from it, so port and controlCommand are
 * of use only after start has returned true. The request log travels through a file: the script is
 * given its path, and requests reads it afresh on each call. postJson needs no object, only a port
 * number.
 */
#include "support/PythonSimulatorProcess.h"

#include "support/TestPaths.h"

#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace {

// Only a guard against a hang: a loaded machine may take seconds to start
// an interpreter.
constexpr int startLimitMs = 60000;

} // namespace

QString PythonSimulatorProcess::program()
{
    // The system interpreter starts far faster than a version manager's shim
    // (which under load took over ten seconds); the simulator and the tests'
    // reference readings need the standard library only.
    const QString system
        = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

PythonSimulatorProcess::~PythonSimulatorProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The script gets five seconds to end by itself before it is killed; the last wait lets the
    // process be reaped.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool PythonSimulatorProcess::pythonAvailable()
{
    return !program().isEmpty();
}

bool PythonSimulatorProcess::start(const QString &script, const QStringList &arguments)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    if (!pythonAvailable()) {
        m_error = QStringLiteral("python3 not found");
        return false;
    }
    m_requestLog = m_dir.filePath(QStringLiteral("requests.jsonl"));
    QStringList all{TestPaths::sourceDir() + QStringLiteral("/sim/") + script};
    all += arguments;
    all << QStringLiteral("--request-log") << m_requestLog;
    // Error output goes straight to the test's own, so only standard output has to be read here.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program(), all);
    if (!m_process.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }

    // One deadline covers all the waiting for READY: each wait below gets only the time that
    // remains, however many other lines arrive.
    QDeadlineTimer deadline(startLimitMs);
    while (!deadline.hasExpired()) {
        // Lines already buffered are taken first, since waitForReadyRead waits for new data and
        // would not report them.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (!line.startsWith(QLatin1String("READY ")))
                continue;
            // For "READY broker_control=5001", mid(6) leaves "broker_control=5001"; the equals
            // sign is at 14, so the key is "broker_control" and the port 5001. A pair with no name
            // or no equals sign is skipped.
            for (const QString &pair : line.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const int equals = pair.indexOf(QLatin1Char('='));
                if (equals > 0)
                    m_ports.insert(pair.left(equals), pair.mid(equals + 1).toUShort());
            }
            // Connected only now, because it would otherwise swallow the READY line before the
            // loop above could read it.
            QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                             [this] { m_process.readAllStandardOutput(); });
            return true;
        }
    }
    m_error = QStringLiteral("simulator did not report READY: ")
            + QString::fromUtf8(m_process.readAll());
    return false;
}

QList<QJsonObject> PythonSimulatorProcess::requests() const
{
    QList<QJsonObject> result;
    QFile file(m_requestLog);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        // A line that is not a whole JSON object, such as one still being written, is left out.
        const QJsonDocument line = QJsonDocument::fromJson(file.readLine());
        if (line.isObject())
            result.append(line.object());
    }
    return result;
}

bool PythonSimulatorProcess::postJson(quint16 port, const QString &path, const QJsonObject &body)
{
    Tulvane::Http::HttpClient client;
    Tulvane::Http::HttpRequest request;
    request.method = QStringLiteral("POST");
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path));
    request.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    Tulvane::Http::HttpBody payload(QJsonDocument(body).toJson(QJsonDocument::Compact));
    request.setBody(&payload);
    std::unique_ptr<Tulvane::Http::HttpResponse> response(client.send(&request));
    // Without a response the answer is false, just as for any status other than 200.
    return response && response->status == 200;
}

QString PythonSimulatorProcess::controlCommand(const QString &service, const QString &command) const
{
    // The limits only guard against a hang: a loaded machine may keep the
    // simulator's control thread waiting for seconds.
    constexpr int limitMs = 30000;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port(service));
    if (!socket.waitForConnected(limitMs))
        return QString();
    socket.write(command.toUtf8() + '\n');
    socket.flush();
    // An answer may come in pieces, so this waits for a full line; the limit applies to each wait,
    // not to the sum.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(limitMs))
            return QString();
    }
    return QString::fromUtf8(socket.readLine()).trimmed();
}
