#include "support/MarketSimulatorProcess.h"

#include "util/HttpBody.h"
#include "util/HttpClient.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

namespace {

constexpr int startLimitMs = 15000;

// The system interpreter starts far faster than a version manager's shim; the
// simulator needs the standard library only.
QString pythonProgram()
{
    const QString system
        = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

} // namespace

MarketSimulatorProcess::~MarketSimulatorProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool MarketSimulatorProcess::pythonAvailable()
{
    return !pythonProgram().isEmpty();
}

bool MarketSimulatorProcess::start(const QStringList &extraArguments)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    m_requestLog = m_dir.filePath(QStringLiteral("market-requests.jsonl"));
    QStringList arguments{QStringLiteral(VK_SOURCE_DIR "/sim/market_http.py"),
                          QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--prefix"),
                          prefix(),
                          QStringLiteral("--request-log"),
                          m_requestLog};
    arguments += extraArguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(pythonProgram(), arguments);
    if (!m_process.waitForStarted(startLimitMs)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }

    static const QRegularExpression ready(QStringLiteral("^READY market=(\\d+) report=(\\d+)"));
    QDeadlineTimer deadline(startLimitMs);
    while (!deadline.hasExpired()) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process.canReadLine()) {
            const QRegularExpressionMatch match
                = ready.match(QString::fromUtf8(m_process.readLine()).trimmed());
            if (match.hasMatch()) {
                m_marketPort = match.captured(1).toUShort();
                m_reportPort = match.captured(2).toUShort();
                // The simulator prints every request; a full pipe would stall it.
                QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                                 [this] { m_process.readAllStandardOutput(); });
                return true;
            }
        }
    }
    m_error = QStringLiteral("simulator did not report READY: ")
              + QString::fromUtf8(m_process.readAll());
    return false;
}

bool MarketSimulatorProcess::control(const QJsonObject &changes)
{
    Tulvane::Http::HttpClient client;
    Tulvane::Http::HttpRequest request;
    request.method = QStringLiteral("POST");
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/control/market").arg(m_marketPort));
    request.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    request.body()->data = QJsonDocument(changes).toJson(QJsonDocument::Compact);
    const std::unique_ptr<Tulvane::Http::HttpResponse> response(client.send(&request));
    return response->status == 200;
}

QList<QJsonObject> MarketSimulatorProcess::requests() const
{
    QList<QJsonObject> result;
    QFile file(m_requestLog);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    while (!file.atEnd()) {
        const QJsonDocument line = QJsonDocument::fromJson(file.readLine());
        if (line.isObject())
            result.append(line.object());
    }
    return result;
}
