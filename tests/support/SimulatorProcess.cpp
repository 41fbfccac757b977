#include "support/SimulatorProcess.h"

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

constexpr int kStartLimitMs = 15000;

// The system interpreter starts in a tenth of the time a version manager's
// shim takes; the simulator needs nothing but the standard library.
QString pythonProgram()
{
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"),
                                                          {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStringLiteral("python3") : system;
}

} // namespace

SimulatorProcess::~SimulatorProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool SimulatorProcess::start(const QStringList &extraArguments)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    m_requestLog = m_dir.filePath(QStringLiteral("requests.jsonl"));
    QStringList arguments{QStringLiteral(VK_SOURCE_DIR "/sim/vorbek_sim.py"),
                          QStringLiteral("--upgrade-port"), QStringLiteral("0"),
                          QStringLiteral("--iplookup-port"), QStringLiteral("0"),
                          QStringLiteral("--request-log"), m_requestLog};
    arguments += extraArguments;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(pythonProgram(), arguments);
    if (!m_process.waitForStarted(kStartLimitMs)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }

    static const QRegularExpression ready(QStringLiteral("^READY upgrade=(\\d+) iplookup=(\\d+)"));
    QDeadlineTimer deadline(kStartLimitMs);
    while (!deadline.hasExpired()) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(deadline.remainingTime()))
            break;
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QRegularExpressionMatch match = ready.match(line);
            if (match.hasMatch()) {
                m_upgradePort = match.captured(1).toUShort();
                m_ipLookupPort = match.captured(2).toUShort();
                return true;
            }
        }
    }
    m_error = QStringLiteral("simulator did not report READY: ")
            + QString::fromUtf8(m_process.readAll());
    return false;
}

QUrl SimulatorProcess::upgradeServiceUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/deduroradize/").arg(m_upgradePort));
}

bool SimulatorProcess::setScenario(const QString &scenario, const QJsonObject &changes)
{
    QJsonObject body = changes;
    body.insert(QStringLiteral("scenario"), scenario);
    Tulvane::Http::HttpClient client;
    Tulvane::Http::HttpRequest request;
    request.method = QStringLiteral("POST");
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/control/scenario").arg(m_upgradePort));
    request.headers.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    Tulvane::Http::HttpBody payload(QJsonDocument(body).toJson(QJsonDocument::Compact));
    request.setBody(&payload);
    std::unique_ptr<Tulvane::Http::HttpResponse> response(client.send(&request));
    return response->status == 200;
}

QList<QJsonObject> SimulatorProcess::requests() const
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

QStringList SimulatorProcess::requestPaths(const QString &service) const
{
    QStringList paths;
    for (const QJsonObject &request : requests()) {
        const QString path = request.value(QStringLiteral("path")).toString();
        if (request.value(QStringLiteral("service")).toString() == service
                && !path.startsWith(QLatin1String("/control/")))
            paths.append(path);
    }
    return paths;
}
