#include "util/HttpClient.h"

#include "util/HttpBody.h"
#include "util/HttpRequest.h"
#include "util/HttpResponse.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <stdexcept>

namespace Tulvane {
namespace Http {

namespace {

QByteArray bodyBytes(const HttpRequest &request)
{
    return request.body() ? request.body()->data : QByteArray();
}

} // namespace

HttpClient::HttpClient()
    : manager(new QNetworkAccessManager(this))
{
}

HttpResponse *HttpClient::send(HttpRequest *request)
{
    if (!request)
        throw std::invalid_argument("request is null");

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

    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    HttpResponse *response = nullptr;
    if (!timer.isActive()) {
        reply->abort();
        if (!reply->isFinished()) {
            QEventLoop abortLoop;
            QObject::connect(reply, &QNetworkReply::finished, &abortLoop, &QEventLoop::quit);
            abortLoop.exec();
        }
        response = new HttpResponse(timeoutStatus);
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
