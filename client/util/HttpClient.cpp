#include "util/HttpClient.h"

#include "util/HttpBody.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>
#include <QTimer>

#include <stdexcept>

namespace Tulvane {
namespace Http {

namespace {

QByteArray bodyBytes(const HttpRequest &request)
{
    return request.body() ? request.body()->data : QByteArray();
}

// Qt deletes each thread's manager when the thread finishes (the main
// thread's with the application object).
QThreadStorage<QNetworkAccessManager *> &managers()
{
    static QThreadStorage<QNetworkAccessManager *> storage;
    return storage;
}

bool announcesMoreThan(const QNetworkReply *reply, qint64 maxBytes)
{
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && length > maxBytes;
}

} // namespace

HttpClient::HttpClient()
    : manager(threadManager())
{
}

QNetworkAccessManager *HttpClient::threadManager()
{
    QThreadStorage<QNetworkAccessManager *> &storage = managers();
    if (!storage.hasLocalData())
        storage.setLocalData(new QNetworkAccessManager);
    return storage.localData();
}

HttpResponse *HttpClient::send(HttpRequest *request)
{
    if (!request)
        throw std::invalid_argument("request is null");

    // The loop first: on a thread Qt did not start (a broker API's callback
    // thread) it provides the event dispatcher the rest needs.
    QEventLoop loop;
    QNetworkRequest networkRequest(request->url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    for (auto it = request->headers.constBegin(); it != request->headers.constEnd(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());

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

    // Checked as the headers and each piece of the body arrive, so an
    // oversized answer costs no more than the cap in memory and time.
    bool tooLarge = false;
    const qint64 maxBytes = m_maxBodyBytes;
    auto checkSize = [&] {
        if (!tooLarge
            && (announcesMoreThan(reply, maxBytes) || reply->bytesAvailable() > maxBytes)) {
            tooLarge = true;
            loop.quit();
        }
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, checkSize);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, checkSize);
    timer.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    checkSize();

    HttpResponse *response = nullptr;
    if (tooLarge || !timer.isActive()) {
        reply->disconnect(&loop);
        reply->abort();
        if (!reply->isFinished()) {
            QEventLoop abortLoop;
            QObject::connect(reply, &QNetworkReply::finished, &abortLoop, &QEventLoop::quit);
            abortLoop.exec();
        }
        response = new HttpResponse(tooLarge ? HttpResponse::bodyTooLargeStatus : timeoutStatus);
        response->bodyTooLarge = tooLarge;
    } else {
        timer.stop();
        response = new HttpResponse(reply);
    }

    reply->disconnect(&loop);
    delete reply;
    return response;
}

} // namespace Http
} // namespace Tulvane
