#include "util/HttpClient.h"

#include "util/HttpBody.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"
#include "util/HttpTransfer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <easylogging++.h>

#include <stdexcept>

namespace Tulvane {
namespace Http {

namespace {

QByteArray bodyBytes(const HttpRequest &request)
{
    return request.body() ? request.body()->data : QByteArray();
}

// Owns one thread's access manager.
//
// Aborting a reply queues a clean-up call to the manager's internal HTTP
// thread. Deleting the manager stops that thread without running the call, and
// the connection objects it would have freed are lost. A request queued behind
// the abort runs after it, so one that fails at once (a connection to port 0
// is refused without any traffic) proves the clean-up has run.
class ThreadManager
{
public:
    ~ThreadManager()
    {
        // Without an event dispatcher the failure could never arrive.
        if (abortPending && QAbstractEventDispatcher::instance())
            flushAbort();
        delete manager;
    }

    QNetworkAccessManager *const manager = new QNetworkAccessManager;
    // An abort since the last request that finished through the manager.
    bool abortPending = false;

private:
    void flushAbort()
    {
        // Not QEventLoop::exec(): it returns at once on a thread told to quit.
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:0/")));
        HttpTransfer::prepare(request);
        QNetworkReply *reply = manager->get(request);
        const QDeadlineTimer deadline(5000);
        QTimer wakeUp;
        wakeUp.start(deadline.remainingTime());
        while (!reply->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        delete reply;
    }
};

// Qt deletes each thread's manager when the thread finishes. The main thread's
// would go only after the application object stopped running events, too late
// to wait for anything, so it goes as that object's destruction starts.
QThreadStorage<ThreadManager *> &managers()
{
    static QThreadStorage<ThreadManager *> storage;
    return storage;
}

void setAbortPending(const QNetworkAccessManager *manager, bool pending)
{
    QThreadStorage<ThreadManager *> &storage = managers();
    if (storage.hasLocalData() && storage.localData()->manager == manager)
        storage.localData()->abortPending = pending;
}

void releaseMainThreadManager()
{
    managers().setLocalData(nullptr);
}

} // namespace

HttpClient::HttpClient()
    : manager(threadManager())
{
}

QNetworkAccessManager *HttpClient::threadManager()
{
    QThreadStorage<ThreadManager *> &storage = managers();
    if (!storage.hasLocalData()) {
        storage.setLocalData(new ThreadManager);
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            qAddPostRoutine(releaseMainThreadManager);
    }
    return storage.localData()->manager;
}

HttpResponse *HttpClient::send(HttpRequest *request)
{
    if (!request)
        throw std::invalid_argument("request is null");

    // The loop first: on a thread Qt did not start (a broker API's callback
    // thread) it provides the event dispatcher the rest needs.
    QEventLoop loop;
    QNetworkRequest networkRequest(request->url);
    for (auto it = request->headers.constBegin(); it != request->headers.constEnd(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    HttpTransfer::prepare(networkRequest);

    QNetworkReply *reply = nullptr;
    if (request->method == QLatin1String("GET"))
        reply = manager->get(networkRequest);
    else if (request->method == QLatin1String("POST"))
        reply = manager->post(networkRequest, bodyBytes(*request));
    else if (request->method == QLatin1String("PUT"))
        reply = manager->put(networkRequest, bodyBytes(*request));
    else if (request->method == QLatin1String("DELETE"))
        reply = manager->deleteResource(networkRequest);
    else
        throw std::runtime_error(QStringLiteral("Unknown or unimplemented HTTP method '%1'")
                                         .arg(request->method)
                                         .toStdString());
    if (!reply)
        throw std::runtime_error("failed to create network reply");

    // Judged as the headers and each piece of the body arrive, so an
    // oversized or encoded answer costs no more than the cap in memory and
    // time.
    HttpTransfer::Refusal refusal = HttpTransfer::Refusal::None;
    const qint64 maxBytes = m_maxBodyBytes;
    HttpTransfer::watch(reply, maxBytes, &loop, [&](HttpTransfer::Refusal broken) {
        refusal = broken;
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (refusal == HttpTransfer::Refusal::None)
        refusal = HttpTransfer::judge(reply, maxBytes);

    HttpResponse *response = nullptr;
    const bool refused = refusal != HttpTransfer::Refusal::None;
    if (refused || !timer.isActive()) {
        // The callers see only a failed exchange; the reason is told here.
        if (refusal == HttpTransfer::Refusal::Encoded)
            LOG(ERROR) << QStringLiteral("%1的应答已拒绝：%2")
                              .arg(request->url.toString(), HttpTransfer::refusalText(refusal, reply, maxBytes));
        reply->disconnect(&loop);
        reply->abort();
        setAbortPending(manager, true);
        if (!reply->isFinished()) {
            QEventLoop abortLoop;
            QObject::connect(reply, &QNetworkReply::finished, &abortLoop, &QEventLoop::quit);
            abortLoop.exec();
        }
        response = new HttpResponse(refused ? HttpResponse::refusedStatus : timeoutStatus);
        response->bodyTooLarge = refusal == HttpTransfer::Refusal::TooLarge;
        response->encodingRefused = refusal == HttpTransfer::Refusal::Encoded;
    } else {
        timer.stop();
        // A status came back from the HTTP thread, so every call queued
        // there before this request has run.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            setAbortPending(manager, false);
        response = new HttpResponse(reply);
    }

    reply->disconnect(&loop);
    delete reply;
    return response;
}

} // namespace Http
} // namespace Tulvane
